// The command line as a user runs it: standard output, standard error and
// the exit status, checked together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace hypervolume::testing {
namespace {

constexpr const char* kOrigin = "No reference point provided: using the origin\n";
constexpr const char* kBelow =
    " below the reference point; the volume assumes the reference point lies at or below every point\n";

constexpr const char* kFile = kFileMark;

struct CliCase {
  const char* name;
  const char* content;  // written to a fresh file, named by @FILE
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// name | file content | arguments | stdout | stderr | status
const CliCase kCases[] = {
    {"origin by default", "1 2\n2 1\n", {kFile}, std::string(kOrigin) + "hv(1) = 3.0000000000\n", "", 0},
    {"reference given", "1 2\n2 1\n", {kFile, "0", "0"}, "hv(1) = 3.0000000000\n", "", 0},
    {"raised reference", "1 2\n2 1\n", {kFile, "0.5", "0.5"}, "hv(1) = 1.2500000000\n", "", 0},
    {"non-numeric reference reads as 0", "1 2\n2 1\n", {kFile, "a", "b"}, "hv(1) = 3.0000000000\n", "", 0},
    {"too few reference values", "1 2\n2 1\n", {kFile, "0"}, "", "Your reference point should have 2 values\n", 1},
    {"too many reference values", "1 2\n2 1\n", {kFile, "0", "0", "0"}, "",
     "Your reference point should have 2 values\n", 1},
    {"three objectives", "1 2 3\n3 1 2\n", {kFile, "0", "0", "0"}, "hv(1) = 10.0000000000\n", "", 0},
    {"empty file", "", {kFile}, std::string(kOrigin) + "hv(1) = 0.0000000000\n", "", 0},
    {"empty file with a reference value", "", {kFile, "1"}, "", "Your reference point should have 0 values\n", 1},
    {"blank lines only", "\n  \t\n\r\n", {kFile}, std::string(kOrigin) + "hv(1) = 0.0000000000\n", "", 0},
    {"dominated point in two objectives", "2 2\n1 1\n", {kFile, "0", "0"}, "hv(1) = 4.0000000000\n", "", 0},
    {"tie in the second value", "7 1\n5 1\n", {kFile, "0", "0"}, "hv(1) = 7.0000000000\n", "", 0},
    {"one objective, several points", "1\n5\n3\n", {kFile, "0"}, "hv(1) = 5.0000000000\n", "", 0},
    {"windows line endings and blank lines", "1 2\r\n\r\n2 1\r\n", {kFile, "0", "0"}, "hv(1) = 3.0000000000\n", "",
     0},
    {"point below the reference", "-2 3\n", {kFile, "0", "0"}, "hv(1) = 6.0000000000\n",
     std::string("Warning: 1 point lies") + kBelow, 0},
    {"points below the reference", "1 1\n2 0\n0.5 3\n", {kFile, "1", "1"}, "hv(1) = 2.0000000000\n",
     std::string("Warning: 2 points lie") + kBelow, 0},
    {"a value equal to the reference is not below it", "0 3\n3 0\n", {kFile}, std::string(kOrigin) +
     "hv(1) = 0.0000000000\n", "", 0},
    {"line with fewer values", "1 2 3\n4 5\n6\n7 8\n", {kFile}, "",
     "File @FILE, line 3 has 1 value, fewer than the 2 of the last line\n", 1},
    {"line with more values is kept", "1 2 3\n2 1\n", {kFile}, std::string(kOrigin) + "hv(1) = 3.0000000000\n", "",
     0},
};

TEST(CommandLine, Table) {
  for (const CliCase& c : kCases) {
    TempFile file(c.content);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(substituteFile(a, file.path()));
    const ToolResult result = runTool(args);
    EXPECT_EQ(result.out, substituteFile(c.out, file.path())) << c.name;
    EXPECT_EQ(result.err, substituteFile(c.err, file.path())) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
}

TEST(CommandLine, MissingFileIsReportedBeforeTheReference) {
  const ToolResult result = runTool({"/nonexistent/points.txt", "0"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "File /nonexistent/points.txt could not be opened\n");
  EXPECT_EQ(result.status, 1);
}

TEST(CommandLine, DirectoryIsReportedAsUnopenable) {
  TempFile file("");
  const ToolResult result = runTool({file.directory()});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "File " + file.directory() + " could not be opened\n");
  EXPECT_EQ(result.status, 1);
}

TEST(CommandLine, NoArgumentAtAll) {
  const ToolResult result = runTool({});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "File (no file given) could not be opened\nUsage: hypervolume FILE [REF ...]\n");
  EXPECT_EQ(result.status, 1);
}

// The README's examples: the same files, the same output.
struct ExampleCase {
  const char* file;
  const char* out;
};

// example file | stdout with the origin as reference
const ExampleCase kExamples[] = {
    {"two-objectives.txt", "hv(1) = 3.0000000000\n"},
    {"three-objectives.txt", "hv(1) = 11.0000000000\n"},
    {"four-objectives.txt", "hv(1) = 48.0000000000\n"},
    {"five-objectives.txt", "hv(1) = 0.0411900000\n"},
    {"six-objectives.txt", "hv(1) = 3447.0000000000\n"},
};

TEST(CommandLine, Examples) {
  for (const ExampleCase& c : kExamples) {
    const ToolResult result = runTool({std::string(HYPERVOLUME_EXAMPLES) + "/" + c.file});
    EXPECT_EQ(result.out, std::string(kOrigin) + c.out) << c.file;
    EXPECT_EQ(result.err, "") << c.file;
    EXPECT_EQ(result.status, 0) << c.file;
  }
}

}  // namespace
}  // namespace hypervolume::testing
