// "-" as FILE: standard input, from a pipe and from a redirected file,
// gives what the file itself gives, for every run of the option table's
// kinds; its messages name it "standard input".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages.h"
#include "run_tool.h"

namespace hypervolume::testing {
namespace {

// name | file content | options before FILE | reference values after it
struct InputCase {
  const char* name;
  const char* content;
  std::vector<std::string> options;
  std::vector<std::string> reference;
};

const InputCase kCases[] = {
    {"the origin",                   "1 2\n2 1\n",              {},                          {}},
    {"a reference point",            "1 2\n2 1\n",              {},                          {"0.5", "0.5"}},
    {"threads",                      "1 2 3\n3 1 2\n2 2 2\n",   {"-j", "2"},                 {"0", "0", "0"}},
    {"precise",                      "0.1 0.2\n0.3 0.1\n",      {"-p"},                      {}},
    {"sets",                         "1 2\n2 1\n\n\n1 2 3\n",   {"-s"},                      {}},
    {"contributions by line",        "\n1 3\n\n3 1\n2 2\n",     {"-c"},                      {"0", "0"}},
    {"sets with contributions",      "1 2\n\n2 1\n3 0.5\n",     {"-s", "-c", "-p"},          {}},
    {"fast",                         "1 2 3 4\n4 3 2 1\n",      {"--fast"},                  {}},
    {"minimised",                    "1 2\n2 1\n",              {"-m"},                      {"3", "3"}},
    {"one objective minimised",      "1 2\n2 1\n",              {"--minimise=2"},            {"0", "3"}},
    {"a point below the reference",  "-2 3\n",                  {},                          {"0", "0"}},
    {"values ignored",               "1 2 3\n2 1\n",            {"--no-progress"},           {}},
    {"misread values",               "1,2\n2,1\n",              {},                          {}},
    {"misread values, strictly",     "x y\n1 2\n",              {"--strict"},                {}},
    {"too few reference values",     "1 2\n",                   {},                          {"0"}},
    {"an empty file",                "",                        {},                          {}},
    {"no line feed at the end",      "1 2\n2 1",                {"-c"},                      {}},
    {"a line with fewer values",     "1 2 3\n4 5\n6\n7 8\n",    {},                          {}},
    {"a NaN that counts",            "1 2\n3 nan\n",            {"-s"},                      {}},
};

std::vector<std::string> argumentsFor(const InputCase& c, const std::string& file) {
  std::vector<std::string> arguments = c.options;
  arguments.push_back(file);
  arguments.insert(arguments.end(), c.reference.begin(), c.reference.end());
  return arguments;
}

// The file's own run, with its name where the messages say "standard input".
std::string asStandardInput(std::string text, const std::string& path) {
  const std::string name = "File " + path;
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
    text.replace(at, name.size(), "File standard input");
  }
  return text;
}

TEST(StandardInput, PipeAndRedirectionGiveTheFilesRun) {
  for (const InputCase& c : kCases) {
    const TempFile file(c.content);
    const ToolResult expected = runTool(argumentsFor(c, file.path()));
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? ", piped" : ", redirected"));
      RunLimits limits;
      limits.stdinPath = file.path();
      limits.stdinPiped = piped;
      const ToolResult result = runTool(argumentsFor(c, "-"), limits);
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(result.err, asStandardInput(expected.err, file.path()));
      EXPECT_EQ(result.status, expected.status);
    }
  }
}

// The messages that name the file, in full, for standard input.
TEST(StandardInput, MessagesNameStandardInput) {
  // name | content | options | stderr
  struct Row {
    const char* name;
    const char* content;
    std::vector<std::string> options;
    std::string err;
  };
  const Row rows[] = {
      {"a line with fewer values", "1 2 3\n4 5\n6\n7 8\n", {},
       "File standard input, line 3 has 1 value, fewer than the 2 of the last line\n"},
      {"a NaN", "1 2\n\n3 nan\n", {"-s"}, "File standard input, line 3, value 2 is NaN\n"},
  };
  for (const Row& row : rows) {
    const TempFile file(row.content);
    RunLimits limits;
    limits.stdinPath = file.path();
    limits.stdinPiped = true;
    std::vector<std::string> arguments = row.options;
    arguments.push_back("-");
    expectRun(row.name, arguments, "", {"", row.err, 1}, limits);
  }
}

// A redirected file is read from where it stands, not from its start: a
// script may have read a header line first.
TEST(StandardInput, RedirectedFileReadFromWhereItStands) {
  const std::string header = "objective-1 objective-2\n";
  const TempFile file(header + "1 2\n2 1\n");
  RunLimits limits;
  limits.stdinPath = file.path();
  limits.stdinOffset = static_cast<long>(header.size());
  expectRun("after the header", {"-", "0", "0"}, "", {"hv(1) = 3.0000000000\n", "", 0}, limits);
}

// A pipe is read to its end however it is cut: a front far larger than
// the pipe's buffer gives the file's volume, bit for bit.
TEST(StandardInput, LargePipeReadToItsEnd) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += std::to_string(i) + " " + std::to_string(200000 - i) + ".5\n";
  const TempFile file(text);
  const ToolResult expected = runTool({"-p", file.path()});
  RunLimits limits;
  limits.stdinPath = file.path();
  limits.stdinPiped = true;
  expectRun("200000 points through a pipe", {"-p", "-"}, "", expected, limits);
}

}  // namespace
}  // namespace hypervolume::testing
