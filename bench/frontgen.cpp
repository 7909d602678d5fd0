// frontgen SHAPE OBJECTIVES POINTS [SEED] > FILE
//
// Writes a generated front (see fronts.h) as a point file for the hypervolume
// tool: one point per line, values "%.17g" separated by one blank. The same
// arguments always give the same file. Exit status 0 on success, 2 on bad
// arguments, 1 when the front cannot be made or written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fronts.h"

namespace hypervolume::bench {
namespace {

constexpr const char* kUsage =
    "Usage: frontgen SHAPE OBJECTIVES POINTS [SEED] > FILE\n"
    "  SHAPE: random, linear, spherical, concave, convex, sagging, plane, curve,\n"
    "         patches, mixed, ridge or sheet (bench/fronts.h describes them)\n"
    "  OBJECTIVES >= 2, POINTS >= 0, SEED an unsigned integer (default 1)\n";

bool parseSeed(const char* text, std::uint64_t& out) {
  if (*text == '-' || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = value;
  return true;
}

}  // namespace
}  // namespace hypervolume::bench

int main(int argc, char** argv) {
  using namespace hypervolume::bench;
  if (argc < 4 || argc > 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto shape = parseShape(argv[1]);
  long long objectives = 0;
  long long points = 0;
  std::uint64_t seed = 1;
  if (!shape) {
    std::fprintf(stderr, "frontgen: unknown shape '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  if (!parseCount(argv[2], 2, 1000, objectives)) {
    std::fprintf(stderr, "frontgen: OBJECTIVES must be a whole number from 2 to 1000, not '%s'\n", argv[2]);
    return 2;
  }
  if (!parseCount(argv[3], 0, INT32_MAX, points)) {
    std::fprintf(stderr, "frontgen: POINTS must be a whole number from 0 to %d, not '%s'\n", INT32_MAX,
                 argv[3]);
    return 2;
  }
  if (argc == 5 && !parseSeed(argv[4], seed)) {
    std::fprintf(stderr, "frontgen: SEED must be an unsigned whole number, not '%s'\n", argv[4]);
    return 2;
  }

  try {
    const auto values =
        generateValues(*shape, static_cast<int>(objectives), static_cast<int>(points), seed);
    if (!writeValues(stdout, values, static_cast<int>(objectives))) {
      std::perror("frontgen: cannot write the front");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "frontgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
