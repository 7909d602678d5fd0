// Runs the built executable on a pseudo-terminal, for what the tool writes
// only when it talks to a person: the progress line, the hint about digits.
#pragma once

#include <string>
#include <vector>

namespace hypervolume::testing {

enum class ErrorTo { kTerminal, kPipe, kFile };

struct TerminalRun {
  std::string terminal;  // all that the terminal received
  std::string error;     // standard error, when not the terminal
  int status = -1;
  double seconds = 0.0;
};

// Runs HYPERVOLUME_EXE with standard input and output on a new
// pseudo-terminal and standard error where `errorTo` says. The terminal
// passes bytes as they are (no line feed becomes carriage return and line
// feed), so the transcript is what the tool wrote.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, ErrorTo errorTo);

// The same, sending the process `signal` once it has run for `after`
// seconds, as a person's Ctrl-C or a kill would; signalSeconds tells when
// it went, from the start, so that run.seconds - signalSeconds is the time
// the process took to end by it.
struct SignalAfter {
  int signal;
  double after;
};
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, ErrorTo errorTo, SignalAfter signal);

}  // namespace hypervolume::testing
