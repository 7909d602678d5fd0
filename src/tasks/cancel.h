// The check of a caller's cancel flag (Options::cancel) inside the engines
// and the task driver. Internal to the library.
//
// An entry makes the flag its thread's for the call (CancelScope); the task
// driver hands it to the helpers it starts. The engines and the driver look
// at a coarse grain only (before a task or subtask, at each point of the
// slicing's top levels), where one relaxed load costs nothing next to the
// work between two looks.
#pragma once

#include <atomic>

namespace hypervolume {

// The flag of the call this thread computes for, or null.
const std::atomic<bool>* currentCancelFlag();

// Makes `flag` this thread's for a scope and gives the earlier one back. A
// null flag keeps the one in force: an entry called from within another
// computation (scoreFronts measuring a front) keeps the outer call's.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* saved_;
};

// Throws Cancelled when this thread's call has been cancelled.
void checkCancelled();

}  // namespace hypervolume
