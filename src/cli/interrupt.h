// SIGINT and SIGTERM during a computation: the computation is cancelled
// (Options::cancel), the progress line erased as the stack unwinds, and the
// process then ends by the same signal with its default action, so that the
// shell sees the status it expects of an interrupted command (130, 143) and
// a script's trap runs as usual. Outside the computation the signals keep
// the actions they had: nothing is left to clean up there.
#pragma once

#include <atomic>

namespace hypervolume::cli {

// Catches SIGINT and SIGTERM while it lives, turning them into the flag;
// gives the earlier actions back when it ends.
class Interruption {
 public:
  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // For Options::cancel: set once either signal has arrived.
  const std::atomic<bool>* flag() const;

  // When a signal arrived: ends the process by it, its default action
  // restored (does not return). Otherwise does nothing.
  void endIfCaught();
};

// After an Interruption has ended because the computation was cancelled:
// ends the process by the signal that cancelled it (does not return).
[[noreturn]] void endByCaughtSignal();

}  // namespace hypervolume::cli
