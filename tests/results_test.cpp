// The results as a user reads them: every digit with --precise, the hint
// that only a person at a terminal sees, several fronts of one file with
// --sets, and each point's contribution with --contributions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "engine/contributions.h"
#include "messages.h"
#include "run_tool.h"
#include "terminal_run.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

constexpr const char* kHint =
    "Hint: a volume shows fewer than 4 significant digits; --precise (-p) prints every digit\n";

// A point file that reads back to exactly these values.
std::string pointFile(const std::vector<Values>& points) {
  std::string text;
  for (const Values& p : points) {
    for (const double v : p) {
      char word[40];
      std::snprintf(word, sizeof word, "%.17g ", v);
      text += word;
    }
    text += '\n';
  }
  return text;
}

double libraryVolume(const std::vector<Values>& points) {
  const std::size_t objectives = points.front().size();
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  const Values origin(objectives, 0.0);
  return frontVolume(rows.data(), static_cast<std::int32_t>(points.size()), static_cast<std::int32_t>(objectives),
                     origin.data(), Options{1, nullptr});
}

// The value of the line "hv(1) = VALUE" in a run's output.
std::string printedValue(const std::string& out) {
  const std::size_t at = out.find("hv(1) = ");
  if (at == std::string::npos) return "";
  const std::size_t end = out.find('\n', at);
  return out.substr(at + 8, end - at - 8);
}

// Reading the printed number back, as a script would with strtod or
// Python's float(), gives the library's double; the default form of the
// same run stays "%1.10f".
void expectEveryDigit(const std::vector<Values>& points, const std::string& what) {
  const TempFile file(pointFile(points));
  const double expected = libraryVolume(points);
  const ToolResult precise = runTool({"-p", file.path()});
  ASSERT_EQ(precise.status, 0) << what << ": " << precise.err;
  EXPECT_EQ(precise.err, "") << what;
  const std::string value = printedValue(precise.out);
  EXPECT_EQ(precise.out, kOrigin + ("hv(1) = " + value + "\n")) << what;
  EXPECT_EQ(bits(std::strtod(value.c_str(), nullptr)), bits(expected)) << what << ": " << value << " vs " << hex(expected);

  char fixed[400];
  std::snprintf(fixed, sizeof fixed, "hv(1) = %1.10f\n", expected);
  EXPECT_EQ(runTool({file.path()}).out, kOrigin + std::string(fixed)) << what;
}

TEST(Precise, ReadsBackToTheLibrarysDoubleFromTwoToFifteenObjectives) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int objectives = 2; objectives <= 15; ++objectives) {
    const int count = objectives <= 6 ? 30 : objectives <= 10 ? 12 : 7;
    std::vector<Values> points(static_cast<std::size_t>(count), Values(static_cast<std::size_t>(objectives)));
    for (Values& p : points) {
      for (double& v : p) v = unit(random);
    }
    expectEveryDigit(points, std::to_string(objectives) + " objectives");
  }
}

struct ScaleCase {
  const char* name;
  int objectives;
  double scale;  // every value of a unit front times this
};

// name | objectives | scale
const ScaleCase kScales[] = {
    {"tiny volume", 10, 1e-20},
    {"subnormal volume", 2, 1e-160},
    {"huge volume", 8, 1e30},
    {"largest magnitudes", 2, 1e150},
};

TEST(Precise, TinyAndHugeVolumes) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0.5, 1.0);
  for (const ScaleCase& c : kScales) {
    std::vector<Values> points(6, Values(static_cast<std::size_t>(c.objectives)));
    for (Values& p : points) {
      for (double& v : p) v = unit(random) * c.scale;
    }
    expectEveryDigit(points, c.name);
  }
}

struct HintCase {
  const char* name;
  const char* content;
  std::vector<std::string> options;
  ErrorTo errorTo;
  bool hint;
};

// A volume of 1.2e-8 shows 3 digits in ten decimals (0.0000000120), one of
// 1.2e-7 shows 4.
constexpr const char* kSmall = "0.0001 0.0001 1.2\n";
constexpr const char* kLarger = "0.001 0.0001 1.2\n";

// name | file | options | standard error | hint
const HintCase kHintCases[] = {
    {"few digits on a terminal",         kSmall,  {},     ErrorTo::kTerminal, true},
    {"few digits, standard error a pipe", kSmall,  {},     ErrorTo::kPipe,     false},
    {"few digits, standard error a file", kSmall,  {},     ErrorTo::kFile,     false},
    {"few digits with --precise",        kSmall,  {"-p"}, ErrorTo::kTerminal, false},
    {"four digits",                      kLarger, {},     ErrorTo::kTerminal, false},
    {"a volume of 0",                    "0 1\n", {},     ErrorTo::kTerminal, false},
};

TEST(Precise, HintOnlyForAPersonAtATerminal) {
  for (const HintCase& c : kHintCases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.content);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(file.path());
    const TerminalRun run = runOnTerminal(arguments, c.errorTo);
    EXPECT_EQ(run.status, 0);
    const std::string results = runTool(arguments).out;
    // On the terminal the results come first, then the hint.
    EXPECT_EQ(run.terminal, results + (c.hint ? kHint : ""));
    EXPECT_EQ(run.error, "");
  }
}

// --- Sets ----------------------------------------------------------------------

// A file of several fronts, each a list of lines, and what a run on one
// front alone prints.
struct SetsFile {
  std::vector<std::vector<std::string>> fronts;
  std::vector<std::string> separators;  // before each front after the first, then after the last
  std::string ending = "\n";           // of every point line
};

std::string setsText(const SetsFile& file) {
  std::string text;
  for (std::size_t f = 0; f < file.fronts.size(); ++f) {
    if (f > 0) text += file.separators[f - 1];
    for (const std::string& line : file.fronts[f]) text += line + file.ending;
  }
  return text + file.separators.back();
}

// The number of lines before front f in the file.
std::uint64_t linesBefore(const SetsFile& file, std::size_t f) {
  std::uint64_t lines = 0;
  for (std::size_t k = 0; k < f; ++k) {
    lines += file.fronts[k].size() + static_cast<std::uint64_t>(std::count(file.separators[k].begin(),
                                                                           file.separators[k].end(), '\n'));
  }
  return lines;
}

// text with every "(N)" and "line N" moved on by `offset` lines, and every
// "hv(1)" renumbered: a front's run alone as the file of all fronts
// numbers it.
std::string movedOn(const std::string& text, std::uint64_t offset, std::size_t front) {
  std::string moved;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("hv(1) = ", 0) == 0) {
      line = "hv(" + std::to_string(front + 1) + ")" + line.substr(5);
    } else if (line.rfind("c(", 0) == 0 || line.rfind("least = ", 0) == 0) {
      const bool contribution = line[0] == 'c';
      const std::size_t at = contribution ? 2 : 8;
      const std::size_t end = line.find_first_not_of("0123456789", at);
      const std::uint64_t number = std::stoull(line.substr(at, end - at)) + offset;
      line = line.substr(0, at) + std::to_string(number) + line.substr(end == std::string::npos ? line.size() : end);
    } else if (const std::size_t at = line.find(", line "); at != std::string::npos) {
      const std::size_t begin = at + 7;
      const std::size_t end = line.find_first_not_of("0123456789", begin);
      line = line.substr(0, begin) + std::to_string(std::stoull(line.substr(begin, end - begin)) + offset) +
             line.substr(end);
    }
    moved += line + "\n";
  }
  return moved;
}

// The run of the whole file with --sets against the runs of each front
// alone, front by front: the same lines and the same status, with the
// file's own line numbers. A front whose run fails ends the expected output
// there, with its message.
void expectSetsAsSeparateRuns(const SetsFile& sets, const std::vector<std::string>& options, const std::string& what) {
  const TempFile whole(setsText(sets));
  std::string out = kOrigin;
  ToolResult expected{"", "", 0};
  for (std::size_t f = 0; f < sets.fronts.size(); ++f) {
    std::string alone;
    for (const std::string& line : sets.fronts[f]) alone += line + sets.ending;
    const TempFile file(alone);
    std::vector<std::string> arguments = options;
    arguments.push_back(file.path());
    const ToolResult run = runTool(arguments);
    const std::uint64_t offset = linesBefore(sets, f);
    if (run.status != 0) {
      std::string err = movedOn(run.err, offset, f);
      err.replace(err.find(file.path()), file.path().size(), whole.path());
      expected = ToolResult{"", err, run.status};
      break;
    }
    ASSERT_EQ(run.out.rfind(kOrigin, 0), 0u) << what;
    out += movedOn(run.out.substr(std::string(kOrigin).size()), offset, f);
    expected.out = out;
  }
  for (const char* threads : {"1", "3", "16"}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-s", "-j", threads, whole.path()});
    const ToolResult run = runTool(arguments);
    EXPECT_EQ(run.out, expected.out) << what << ", -j " << threads;
    EXPECT_EQ(run.err, expected.err) << what << ", -j " << threads;
    EXPECT_EQ(run.status, expected.status) << what << ", -j " << threads;
  }
}

// Random real points of `objectives` values, as point lines.
std::vector<std::string> randomLines(std::mt19937_64& random, int objectives, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    Values p(static_cast<std::size_t>(objectives));
    for (double& v : p) v = unit(random);
    std::string text = pointFile({p});
    text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

TEST(Sets, EachFrontAsItsOwnRun) {
  std::mt19937_64 random(41);
  const SetsFile mixed{{randomLines(random, 2, 5), randomLines(random, 4, 6), {"1 2 3", "3 2 1"},
                        randomLines(random, 6, 4), {"7"}},
                       {"\n", "\n\n\n", " \t\n\r\n", "\n", "\n\n\n"}};
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{}, {"-p"}, {"-c"}, {"-c", "-p"}}) {
    const std::string shown = options.empty() ? "default" : options.front() + (options.size() > 1 ? " -p" : "");
    expectSetsAsSeparateRuns(mixed, options, "objective counts 2, 4, 3, 6, 1, " + shown);
    SetsFile crlf = mixed;
    crlf.ending = "\r\n";
    crlf.separators = {"\r\n", "\r\n\r\n", "\r\n", "\r\n", "\r\n\r\n"};
    expectSetsAsSeparateRuns(crlf, options, "CR LF, " + shown);
  }
  const SetsFile badSecond{{{"1 2", "2 1"}, {"1 2 3", "4", "1 1 1"}, {"5 5"}}, {"\n", "\n", "\n"}};
  expectSetsAsSeparateRuns(badSecond, {}, "a line of fewer values in the second front");
  const SetsFile nanThird{{{"1 2"}, {"3 4"}, {"1 nan"}}, {"\n\n", "\n", ""}};
  expectSetsAsSeparateRuns(nanThird, {"-c"}, "a NaN in the last front");
}

struct SetsMessageCase {
  const char* name;
  const char* content;
  std::vector<std::string> arguments;  // after the file
  ToolResult expected;
};

// name | file | arguments | stdout, stderr, status
const SetsMessageCase kSetsMessages[] = {
    {"a reference for every front", "1 2\n\n3 4\n", {"1", "1"}, {"hv(1) = 0.0000000000\nhv(2) = 6.0000000000\n", "", 0}},
    {"the second front is wider", "1 2\n\n\n1 2 3\n", {"0", "0"},
     {"", "Your reference point should have 3 values for front 2, line 4\n", 1}},
    {"no front at all", "\n\n", {}, {kOrigin, "", 0}},
    {"of two fronts refused, the first", "1 2\n\n1 1 -10\n-5 1 -1\n\n1e300 1e300 0\n1e-300 1e-300 1e300\n", {},
     {"", std::string("Warning: 2 points lie") + kBelow +
              "The volume comes out negative: points below the reference point leave no volume defined\n", 1}},
    {"points below the reference, counted over every front", "1 2\n\n0 1\n", {"1", "1"},
     {"hv(1) = 0.0000000000\nhv(2) = 0.0000000000\n", std::string("Warning: 1 point lies") + kBelow, 0}},
};

TEST(Sets, ReferencePointAndMessages) {
  for (const SetsMessageCase& c : kSetsMessages) {
    const TempFile file(c.content);
    std::vector<std::string> arguments{"-s", kFileMark};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    expectRun(c.name, arguments, file.path(), c.expected);
  }
}

// --- Contributions ----------------------------------------------------------------

// Each "c(LINE) = VALUE" of a run's output by its line, and the least's line.
struct ContributionLines {
  std::map<std::uint64_t, std::string> values;
  std::uint64_t least = 0;
};

ContributionLines contributionLines(const std::string& out) {
  ContributionLines found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("c(", 0) == 0) {
      const std::size_t close = line.find(')');
      found.values[std::stoull(line.substr(2, close - 2))] = line.substr(close + 4);
    } else if (line.rfind("least = ", 0) == 0) {
      found.least = std::stoull(line.substr(8));
    }
  }
  return found;
}

// On small-integer fronts with repeats, dominated points, ties and values on
// the reference, every printed contribution is the brute-force count of the
// cells that its point alone reaches; the file's blank lines show that
// points are named by their line. The least is the first smallest among the
// points that no other dominates.
TEST(Contributions, EachPointByItsLineAsTheCellsItAloneReaches) {
  std::mt19937_64 random(43);
  for (int objectives = 2; objectives <= 8; ++objectives) {
    const std::vector<Values> points = randomIntegerFront(random, objectives, objectives <= 5 ? 10 : 7, 3);
    std::string text;
    std::vector<std::uint64_t> lineOf;
    for (const Values& p : points) {
      if (random() % 3 == 0) text += "\n";
      text += pointFile({p});
      lineOf.push_back(static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')));
    }
    const TempFile file(text);
    const ToolResult run = runTool({"-c", "-p", file.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const ContributionLines printed = contributionLines(run.out);
    const std::vector<double> expected = bruteForceContributions(points, Values(static_cast<std::size_t>(objectives), 0.0));
    ASSERT_EQ(printed.values.size(), points.size()) << objectives << " objectives:\n" << run.out;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(std::strtod(printed.values.at(lineOf[i]).c_str(), nullptr), expected[i])
          << objectives << " objectives, line " << lineOf[i];
    }
    std::size_t least = points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool dominated = std::any_of(points.begin(), points.end(), [&](const Values& q) {
        return q != points[i] && std::equal(q.begin(), q.end(), points[i].begin(), std::greater_equal<double>());
      });
      if (!dominated && (least == points.size() || expected[i] < expected[least])) least = i;
    }
    EXPECT_EQ(printed.least, lineOf[least]) << objectives << " objectives";
  }
}

// Shuffling the file's lines moves each contribution with its point and
// changes no digit of it, on fronts whose values round.
TEST(Contributions, ShufflingTheFilePermutesTheLines) {
  std::mt19937_64 random(47);
  for (const int objectives : {3, 5, 8}) {
    std::vector<std::string> lines = randomLines(random, objectives, 12);
    lines.push_back(lines[4]);  // a repeated point: 0 for both
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::string original;
    std::string shuffled;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      original += lines[i] + "\n";
      shuffled += lines[order[i]] + "\n";
    }
    const TempFile first(original);
    const TempFile second(shuffled);
    const ContributionLines before = contributionLines(runTool({"-c", "-p", first.path()}).out);
    const ContributionLines after = contributionLines(runTool({"-c", "-p", second.path()}).out);
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(after.values.at(i + 1), before.values.at(order[i] + 1)) << objectives << " objectives, line " << i + 1;
    }
    // The same point is least; of two equal ones, the first in file order.
    EXPECT_EQ(lines[order[after.least - 1]], lines[before.least - 1]) << objectives << " objectives";
  }
}

// The printed contributions read back to the library's doubles, on one
// thread and on many.
TEST(Contributions, EveryDigitIsTheLibrarysOnEveryThreadCount) {
  std::mt19937_64 random(53);
  const std::vector<Values> points = mixedFront(random, 6, 30, false);
  const TempFile file(pointFile(points));
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  std::vector<double> expected(points.size());
  const Values origin(6, 0.0);
  frontContributions(rows.data(), static_cast<std::int32_t>(points.size()), 6, origin.data(), expected.data(),
                     Options{1, nullptr});
  std::string first;
  for (const char* threads : {"1", "2", "7", "32"}) {
    const ToolResult run = runTool({"-c", "-p", "-j", threads, file.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    if (first.empty()) first = run.out;
    EXPECT_EQ(run.out, first) << "-j " << threads;
    const ContributionLines printed = contributionLines(run.out);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(bits(std::strtod(printed.values.at(i + 1).c_str(), nullptr)), bits(expected[i])) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace hypervolume::testing
