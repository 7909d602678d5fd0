#include "interrupt.h"

#include <Rcpp.h>
#include <pthread.h>
#include <signal.h>

#include <iterator>
#include <thread>
#include <utility>

#include <hypervolume/watch.h>

namespace hypervolume::r {
namespace {

// Fronts up to this many points (by objectives, at least 1) take a few
// milliseconds at most, even spherical ones, where a thread of their own
// costs about 0.1 ms: they are computed on R's thread, at once, well before
// a person's interrupt would be seen.
constexpr std::int32_t kQuickPoints[] = {50000, 50000, 50000, 500, 200, 100, 40};
constexpr std::int32_t kQuickPointsBeyond = 16;

void checkInterrupt(void*) { R_CheckUserInterrupt(); }

// R_CheckUserInterrupt jumps out when an interrupt is pending; inside
// R_ToplevelExec the jump ends there, and the interrupt is taken.
bool interruptTaken() { return R_ToplevelExec(checkInterrupt, nullptr) == FALSE; }

// The signals that come from outside the process, which R's handlers
// (interrupt, profiling, child processes) expect on R's own thread.
sigset_t outsideSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGCHLD, SIGPIPE, SIGWINCH}) {
    sigaddset(&set, signal);
  }
  return set;
}

// A thread started with the outside signals blocked: it and the helpers it
// starts inherit the mask.
template <typename Body>
std::thread threadWithoutSignals(Body body) {
  const sigset_t blocked = outsideSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};
  return std::thread(std::move(body));
}

}  // namespace

bool mayTakeLong(std::int32_t pointCount, std::int32_t valueCount, bool perPoint) {
  const std::int64_t points = std::int64_t{pointCount} * (perPoint ? 2 : 1);
  const std::size_t objectives = static_cast<std::size_t>(valueCount);
  return points > (objectives < std::size(kQuickPoints) ? kQuickPoints[objectives] : kQuickPointsBeyond);
}

void runInterruptibly(bool interruptible, const std::function<void(const std::atomic<bool>* cancel)>& compute) {
  if (!interruptible) {
    compute(nullptr);
    return;
  }
  const auto startWithoutSignals = [](auto body) { return threadWithoutSignals(std::move(body)); };
  if (runWatched(compute, interruptTaken, startWithoutSignals)) throw Rcpp::internal::InterruptedException();
}

}  // namespace hypervolume::r
