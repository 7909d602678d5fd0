// HYPERVOLUME_CHECK(condition): the library's one assertion, for its own
// preconditions and invariants (the engine's are numbered where its state is
// declared, E1 to E5 in engine/engine.h). A broken one stops the process at
// once with the condition and its place, rather than show up far away as a
// wrong volume or an overrun.
//
// On in the sanitizer and fuzzing builds (HYPERVOLUME_CHECKS=1), compiled
// out everywhere else: the condition is then not evaluated at all, so a
// check costs a release build nothing and may be as thorough as it needs.
#pragma once

#if defined(HYPERVOLUME_CHECKS) && HYPERVOLUME_CHECKS
#include <cstdio>
#include <cstdlib>

#define HYPERVOLUME_CHECK(condition)                                                                       \
  ((condition) ? static_cast<void>(0)                                                                      \
               : (std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition),       \
                  std::abort()))
#else
#define HYPERVOLUME_CHECK(condition) static_cast<void>(sizeof(condition))
#endif
