// The progress line: its text, and the executable under a pseudo-terminal on
// a front that takes seconds, with standard error a terminal, a pipe or a
// file. Only the terminal may see the line, and it must be gone before the
// result is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "run_tool.h"
#include "terminal_run.h"

namespace hypervolume::testing {
namespace {

using std::chrono::milliseconds;

struct TextCase {
  std::int64_t done;
  std::int64_t total;
  milliseconds elapsed;
  const char* text;
};

// done | total | time so far | text
const TextCase kTextCases[] = {
    {0,   0,   milliseconds(1000),    "0% done, 0:01 so far"},
    {0,   300, milliseconds(5999),    "0% done, 0:05 so far"},
    {100, 300, milliseconds(12000),   "33% done, 0:12 so far, about 0:24 left"},
    {30,  300, milliseconds(1900),    "10% done, 0:01 so far, about 0:17 left"},
    {300, 300, milliseconds(61000),   "100% done, 1:01 so far, about 0:00 left"},
    {1,   4,   milliseconds(3725000), "25% done, 1:02:05 so far, about 3:06:15 left"},
};

TEST(Progress, Text) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(cli::progressText(c.done, c.total, c.elapsed), c.text) << c.done << " of " << c.total;
  }
}

// --- The executable on a terminal ---------------------------------------------

// Points on the positive part of the unit sphere in ten objectives: no point
// dominates another, so every point is top-level work, and 300 of them take
// a few seconds on one thread.
std::string longFront() {
  constexpr int kObjectives = 10;
  constexpr int kPoints = 300;
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal;
  std::string text;
  for (int p = 0; p < kPoints; ++p) {
    std::vector<double> values(kObjectives);
    double norm = 0.0;
    for (double& v : values) {
      v = std::fabs(normal(random));
      norm += v * v;
    }
    for (const double v : values) {
      char word[32];
      std::snprintf(word, sizeof word, "%.17g ", v / std::sqrt(norm));
      text += word;
    }
    text += '\n';
  }
  return text;
}

constexpr const char* kErase = "\r\033[K";

// The drawings of the line before the final erasure: each "\r", the text,
// "\033[K". False when the transcript's start is not made of them.
bool onlyProgressLines(const std::string& drawn) {
  std::size_t at = 0;
  while (at < drawn.size()) {
    const std::size_t end = drawn.find("\033[K", at);
    if (drawn[at] != '\r' || end == std::string::npos) return false;
    const std::string text = drawn.substr(at + 1, end - at - 1);
    if (text.find("% done, ") == std::string::npos || text.find(" so far") == std::string::npos) return false;
    at = end + 3;
  }
  return true;
}

struct StreamCase {
  const char* name;
  ErrorTo errorTo;
  bool noProgress;
  bool lineExpected;
};

// case | standard error | --no-progress | a progress line
const StreamCase kStreamCases[] = {
    {"standard error a file",     ErrorTo::kFile,     false, false},
    {"standard error a pipe",     ErrorTo::kPipe,     false, false},
    {"--no-progress on a terminal", ErrorTo::kTerminal, true,  false},
    {"standard error a terminal", ErrorTo::kTerminal, false, true},
};

TEST(Progress, OnlyATerminalSeesTheLineAndItIsGoneBeforeTheResult) {
  const TempFile file(longFront());
  std::string result;  // standard output of the first run; every run prints the same
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"-j", "1"};
    if (c.noProgress) arguments.push_back("--no-progress");
    arguments.push_back(file.path());
    const TerminalRun run = runOnTerminal(arguments, c.errorTo);
    ASSERT_EQ(run.status, 0) << run.terminal;
    EXPECT_EQ(run.error, "");
    if (result.empty()) {
      result = run.terminal;
      ASSERT_EQ(result.rfind("No reference point provided: using the origin\nhv(1) = 0.", 0), 0u) << result;
    }
    if (!c.lineExpected) {
      EXPECT_EQ(run.terminal, result);
      continue;
    }
    if (run.terminal == result && run.seconds < 1.5) {
      GTEST_SKIP() << "the front took " << run.seconds << " s here, too short for a progress line";
    }
    const std::string ending = kErase + result;
    ASSERT_GT(run.terminal.size(), ending.size()) << "no progress line in: " << run.terminal;
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - ending.size()), ending) << "not erased before the result";
    EXPECT_TRUE(onlyProgressLines(run.terminal.substr(0, run.terminal.size() - ending.size()))) << run.terminal;
  }
}

}  // namespace
}  // namespace hypervolume::testing
