// A long computation on a thread of its own, while the calling thread
// looks for its interpreter's interrupt (Ctrl-C, Esc): for a binding that
// must let its user stop a call that runs long. The Python and R bindings
// use it, each with its own look for the interrupt. Header-only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace hypervolume {

// Well inside the fraction of a second a person notices.
inline constexpr auto kInterruptPoll = std::chrono::milliseconds(20);

// Runs compute(cancel) on the thread that start(body) starts (a binding
// may set the thread's signal mask there) while this thread calls
// interrupted() every kInterruptPoll until the computation ends. Once
// interrupted() returns true, *cancel is set, the computation joined, and
// true returned: the computation's own outcome (Cancelled, most likely)
// no longer matters. Otherwise returns false, rethrowing what compute
// threw. When no thread can be started, computes on this thread with a
// null cancel, not to be interrupted. Nothing outlives the call.
template <typename Compute, typename Interrupted, typename Start>
bool runWatched(const Compute& compute, const Interrupted& interrupted, const Start& start) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
  std::thread worker;
  try {
    worker = start([&] {
      try {
        compute(&cancel);
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      ended.notify_one();
    });
  } catch (const std::system_error&) {
    compute(nullptr);
    return false;
  }
  bool stopped = false;
  std::unique_lock<std::mutex> lock(mutex);
  while (!ended.wait_for(lock, kInterruptPoll, [&done] { return done; })) {
    lock.unlock();
    stopped = interrupted();
    lock.lock();
    if (stopped) {
      cancel = true;
      ended.wait(lock, [&done] { return done; });
    }
  }
  lock.unlock();
  worker.join();
  if (stopped) return true;
  if (error) std::rethrow_exception(error);
  return false;
}

}  // namespace hypervolume
