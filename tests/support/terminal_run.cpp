#include "terminal_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "run_tool.h"

namespace hypervolume::testing {
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, ErrorTo errorTo) {
  return runOnTerminal(arguments, errorTo, SignalAfter{0, 0.0});
}

TerminalRun runOnTerminal(const std::vector<std::string>& arguments, ErrorTo errorTo, SignalAfter signal) {
  const TempFile errorFile("", "stderr");
  int errorPipe[2] = {-1, -1};
  if (errorTo == ErrorTo::kPipe && pipe(errorPipe) != 0) throw std::runtime_error("pipe failed");
  const ToolArgv argv(arguments);

  termios mode{};
  cfmakeraw(&mode);
  const auto start = std::chrono::steady_clock::now();
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, &mode, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (errorTo == ErrorTo::kPipe) dup2(errorPipe[1], 2);
    if (errorTo == ErrorTo::kFile) {
      const int file = open(errorFile.path().c_str(), O_WRONLY | O_TRUNC);
      if (file < 0) _exit(125);
      dup2(file, 2);
    }
    alarm(300);  // a hang fails the test instead of stalling it
    execv(argv.get()[0], argv.get());
    _exit(126);
  }
  if (errorTo == ErrorTo::kPipe) close(errorPipe[1]);
  // Sent while this thread reads, as a person would press Ctrl-C; the child
  // is not reaped before the thread is joined, so its pid stays its own.
  std::thread sender;
  if (signal.signal != 0) {
    sender = std::thread([child, signal, start] {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(signal.after)));
      kill(child, signal.signal);
    });
  }

  TerminalRun run;
  char buffer[4096];
  // Linux reports EIO once the child's side is closed: the end of the output.
  for (;;) {
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count > 0) run.terminal.append(buffer, static_cast<std::size_t>(count));
    else if (count < 0 && errno == EINTR) continue;
    else break;
  }
  close(terminal);
  if (sender.joinable()) sender.join();
  if (errorTo == ErrorTo::kPipe) {
    for (ssize_t count; (count = read(errorPipe[0], buffer, sizeof buffer)) > 0;) {
      run.error.append(buffer, static_cast<std::size_t>(count));
    }
    close(errorPipe[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (errorTo == ErrorTo::kFile) run.error = fileText(errorFile.path());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace hypervolume::testing
