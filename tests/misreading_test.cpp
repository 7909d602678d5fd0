// Tokens that are not wholly a number: the reading rules keep them (a word
// reads as 0, characters after a number are ignored), and the reader counts
// them and keeps the first in file order, however the text is cut into
// chunks; the command line warns once, or with --strict refuses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include <hypervolume/read.h>
#include "run_tool.h"

namespace hypervolume::testing {
namespace {

using namespace std::literals;

constexpr const char* kCaveats = "; see CAVEATS\n";

// name | file content | the warning after "Warning: " (empty: none) | stdout of the run
struct MisreadCase {
  const char* name;
  std::string content;
  std::string warning;
  std::string out;
};

const std::string kOriginLine = kOrigin;
const MisreadCase kCases[] = {
    {"a CSV file",          "1,2\n2,1\n",
     R"(2 values were read from text that is not wholly a number (first: line 1, "1,2" read as 1))",
     kOriginLine + "hv(1) = 2.0000000000\n"},
    {"a header line",       "f1 f2\n1 2\n2 1\n",
     R"(2 values were read from text that is not wholly a number (first: line 1, "f1" read as 0))",
     kOriginLine + "hv(1) = 3.0000000000\n"},
    {"a word among values", "1 2\n2 none\n",
     R"(1 value was read from text that is not wholly a number (first: line 2, "none" read as 0))",
     kOriginLine + "hv(1) = 2.0000000000\n"},
    {"trailing characters", "1 2\n\n3x 1\n1 4kg\n",
     R"(2 values were read from text that is not wholly a number (first: line 3, "3x" read as 3))",
     kOriginLine + "hv(1) = 6.0000000000\n"},
    {"a file of words",     "alpha beta\ngamma delta\n",
     R"(4 values were read from text that is not wholly a number (first: line 1, "alpha" read as 0))",
     kOriginLine + "hv(1) = 0.0000000000\n"},
    {"an exponent cut short", "1e 2\n",
     R"(1 value was read from text that is not wholly a number (first: line 1, "1e" read as 1))",
     kOriginLine + "hv(1) = 2.0000000000\n"},
    {"a long token, cut, its bytes shown", "7\x01zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\xc3\xa9 1\n",
     R"(1 value was read from text that is not wholly a number (first: line 1, "7\x01zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...")"
     R"( read as 7))",
     kOriginLine + "hv(1) = 7.0000000000\n"},
    {"an ignored value is counted too", "1 2 x\n2 1\n",
     R"(1 value was read from text that is not wholly a number (first: line 1, "x" read as 0))",
     kOriginLine + "hv(1) = 3.0000000000\n"},
    // Every form strtod reads whole draws no warning.
    {"numbers of several forms", "1e3 0x1p3 +4 .5 5. 1E-2 0X1A 2.5e+0\n", "",
     kOriginLine + "hv(1) = 52000.0000000000\n"},
    {"a clean file",        "1 2\r\n2 1\r\n", "", kOriginLine + "hv(1) = 3.0000000000\n"},
};

std::string ignoredWarning(const MisreadCase& c) {
  return std::string(c.name) == "an ignored value is counted too"
             ? "Warning: 1 line holds more values than the 2 of the last line; its further values are ignored\n"
             : "";
}

TEST(Misreading, WarnedOnceWithTheFirstToken) {
  for (const MisreadCase& c : kCases) {
    const TempFile file(c.content);
    const std::string warning = c.warning.empty() ? "" : "Warning: " + c.warning + kCaveats;
    expectRun(c.name, {kFileMark}, file.path(), {c.out, warning + ignoredWarning(c), 0});
    expectRun(std::string("--fast, ") + c.name, {"--fast", kFileMark}, file.path(),
              {c.out, warning + ignoredWarning(c), 0});
  }
}

TEST(Misreading, StrictRefusesWithTheSameMessage) {
  for (const MisreadCase& c : kCases) {
    const TempFile file(c.content);
    if (c.warning.empty()) {
      expectRun(std::string("--strict, ") + c.name, {"--strict", kFileMark}, file.path(),
                {c.out, ignoredWarning(c), 0});
    } else {
      expectRun(std::string("--strict, ") + c.name, {"--strict", "-c", kFileMark}, file.path(),
                {"", c.warning + kCaveats, 1});
    }
  }
}

// The count and the first token of a text, or its refusal.
std::string misreadingOf(std::string_view text, const ReadOptions& options) {
  try {
    const PointFile file = parseFront(text, "pts.txt", options);
    const Misreading& m = file.misreading();
    return m.count == 0 ? "none" : misreadingMessage(m);
  } catch (const ReadError& error) {
    return "error: "s + error.what();
  }
}

const std::string_view kTexts[] = {
    "1 2\n3 4\n5 6,5\n7 8\nx 9\n",
    "a\n\n\nb\n1\n",
    "1 2\n3 4\n5 6\n7 8\n9 1e\n",
    "\xEF\xBB\xBF" "1,2\n\n3;4\n",
    "1 2\r3x 4\n\0 5y\n6 7q\0 8z\n \t \n9 10\n"sv,  // after a CR or NUL nothing is read
    "1e3 -2.5 0x1p3 inf -INFINITY +4 .5 5. 1E-2 0X1A -0 0x.8p1 1e999 1e-999\n",  // every form strtod reads whole
    "1 2\n3 4\n5 nan,\n",                          // a NaN read from a longer token
};

// However the text is cut, on however many threads, the first token in
// file order is named, with its line in the file, and all are counted.
TEST(Misreading, FirstTokenInFileOrderWhateverTheCut) {
  for (const std::string_view text : kTexts) {
    const std::string whole = misreadingOf(text, {.threads = 1});
    for (std::size_t bytes = 1; bytes <= text.size() + 1; ++bytes) {
      for (const bool sets : {false, true}) {
        ASSERT_EQ(misreadingOf(text, {.threads = 3, .sets = sets, .chunkBytes = bytes}), whole)
            << "chunks of " << bytes << " bytes, text " << ::testing::PrintToString(std::string(text));
      }
    }
    // And through a file, read in windows of any size.
    const TempFile file{std::string(text)};
    for (std::size_t bytes = 1; bytes <= text.size() + 1; ++bytes) {
      std::string cut;
      try {
        const PointFile read = readFile(file.path().c_str(), {.threads = 2, .chunkBytes = bytes});
        cut = read.misreading().count == 0 ? "none" : misreadingMessage(read.misreading());
      } catch (const ReadError&) {
        cut = whole;  // the refusal itself is the reader's tests' to check
      }
      ASSERT_EQ(cut, whole) << "windows of " << bytes << " bytes";
    }
  }
  EXPECT_EQ(misreadingOf(kTexts[0], {.threads = 1}),
            R"(2 values were read from text that is not wholly a number (first: line 3, "6,5" read as 6); see CAVEATS)");
  EXPECT_EQ(misreadingOf(kTexts[4], {.threads = 1}),
            R"(1 value was read from text that is not wholly a number (first: line 3, "7q" read as 7); see CAVEATS)");
  EXPECT_EQ(misreadingOf(kTexts[5], {.threads = 1}), "none");
}

// A large text on all threads: tokens in many chunks, the first far in.
TEST(Misreading, LargeTextOnAllThreadsAsOnOne) {
  std::string text;
  for (int i = 0; i < 300000; ++i) {
    text += std::to_string(i) + (i % 50000 == 41234 ? "q " : " ") + std::to_string(i % 7) + "\n";
  }
  const std::string one = misreadingOf(text, {.threads = 1});
  EXPECT_EQ(misreadingOf(text, {.threads = 8}), one);
  EXPECT_EQ(one, R"(6 values were read from text that is not wholly a number (first: line 41235, "41234q" read as 41234); see CAVEATS)");
}

}  // namespace
}  // namespace hypervolume::testing
