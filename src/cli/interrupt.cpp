#include "cli/interrupt.h"

#include <csignal>
#include <cstdlib>

namespace hypervolume::cli {
namespace {

// Lock-free, so a handler may set them.
std::atomic<bool> caught{false};
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void onSignal(int signal) {
  caughtSignal.store(signal);
  caught.store(true);
}

}  // namespace

Interruption::Interruption() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: nothing here waits in a system call worth resuming
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

Interruption::~Interruption() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

const std::atomic<bool>* Interruption::flag() const { return &caught; }

void Interruption::endIfCaught() {
  if (caught.load()) endByCaughtSignal();
}

void endByCaughtSignal() {
  const int signal = caughtSignal.load();
  std::signal(signal, SIG_DFL);
  // Unblocked, as it may not be in a thread that the signal interrupted.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);  // only if the default action did not end the process
}

}  // namespace hypervolume::cli
