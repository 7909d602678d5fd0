// Minimised objectives on the command line: --minimise on a front X with
// reference r prints, byte for byte, what the default prints on -X with -r
// (every bit shown by --precise), for both engines, with and without
// contributions and sets; --minimise=LIST is the same with only its columns
// negated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

// "%a" reads back exactly, and -"%a" of a value is "%a" of its negation.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// The fronts as sets (a blank line after each), with the columns that
// `negated` marks changing sign.
std::string frontsText(const std::vector<std::vector<Values>>& fronts, const std::vector<bool>& negated) {
  std::string text;
  for (const std::vector<Values>& front : fronts) {
    for (const Values& point : front) {
      for (std::size_t j = 0; j < point.size(); ++j) text += number(negated[j] ? -point[j] : point[j]) + " ";
      text += "\n";
    }
    text += "\n";
  }
  return text;
}

std::vector<std::string> referenceArguments(const Values& reference, const std::vector<bool>& negated) {
  std::vector<std::string> arguments;
  for (std::size_t j = 0; j < reference.size(); ++j) arguments.push_back(number(negated[j] ? -reference[j] : reference[j]));
  return arguments;
}

// The option lists every identity is checked under.
const std::vector<std::vector<std::string>> kOptionSets = {
    {"-p"}, {"-p", "-c"}, {"-p", "-s"}, {"-p", "-s", "-c"},
    {"-p", "--fast"}, {"-p", "--fast", "-c"}, {"-p", "--fast", "-s", "-c"},
};

// Runs `minimised` (the minimise option, then options) on the file of X
// against r, and the default with the same options on the file of X with
// `columns` negated against r so negated; both outputs must be the same.
void expectIdentity(const std::string& what, const std::vector<std::vector<Values>>& fronts, const Values& reference,
                    const std::string& minimise, const std::vector<bool>& columns) {
  const std::vector<bool> none(columns.size(), false);
  const TempFile given(frontsText(fronts, none));
  const TempFile negated(frontsText(fronts, columns));
  for (const std::vector<std::string>& options : kOptionSets) {
    std::vector<std::string> minimised{minimise};
    minimised.insert(minimised.end(), options.begin(), options.end());
    minimised.push_back(given.path());
    for (const std::string& r : referenceArguments(reference, none)) minimised.push_back(r);
    std::vector<std::string> plain = options;
    plain.push_back(negated.path());
    for (const std::string& r : referenceArguments(reference, columns)) plain.push_back(r);

    std::string shown = what + ",";
    for (const std::string& o : options) shown += " " + o;
    SCOPED_TRACE(shown);
    const ToolResult expected = runTool(plain);
    const ToolResult result = runTool(minimised);
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_NE(expected.out.find("hv(1) = "), std::string::npos);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.status, 0);
  }
}

// Two fronts of mixed reals (ties, repeats, dominated points) and a
// reference point above every point, for minimising.
struct Case {
  std::vector<std::vector<Values>> fronts;
  Values reference;
};

Case randomCase(std::mt19937_64& random, int objectives, int count) {
  Case c;
  c.fronts = {mixedFront(random, objectives, count, false), mixedFront(random, objectives, count / 2 + 1, false)};
  std::uniform_real_distribution<double> above(1.2, 1.5);
  for (int j = 0; j < objectives; ++j) c.reference.push_back(above(random));
  return c;
}

// objectives 2 to 8, fewer points the more objectives, for contributions.
int pointsFor(int objectives) { return objectives <= 3 ? 40 : objectives <= 5 ? 20 : 10; }

TEST(Minimise, EveryObjectiveIsTheNegatedFrontBitForBit) {
  std::mt19937_64 random(21);
  for (int objectives = 2; objectives <= 8; ++objectives) {
    const Case c = randomCase(random, objectives, pointsFor(objectives));
    const std::vector<bool> all(static_cast<std::size_t>(objectives), true);
    for (const char* option : {"--minimise", "-m", "--minimize"}) {
      expectIdentity(std::to_string(objectives) + " objectives, " + option, c.fronts, c.reference, option, all);
    }
  }
}

TEST(Minimise, ListedObjectivesAreTheFrontWithThoseColumnsNegated) {
  std::mt19937_64 random(22);
  for (int objectives = 2; objectives <= 8; ++objectives) {
    Case c = randomCase(random, objectives, pointsFor(objectives));
    // A random half of the columns minimised, listed in a random order and
    // one of them twice; the others maximised, their reference values below
    // every point.
    std::vector<bool> columns(static_cast<std::size_t>(objectives), false);
    std::string list;
    std::vector<int> order;
    for (int j = 0; j < objectives; ++j) order.push_back(j);
    std::shuffle(order.begin(), order.end(), random);
    order.resize(static_cast<std::size_t>(objectives + 1) / 2);
    order.push_back(order.front());
    for (const int j : order) {
      columns[static_cast<std::size_t>(j)] = true;
      if (!list.empty()) list.push_back(',');
      list.append(std::to_string(j + 1));
    }
    for (int j = 0; j < objectives; ++j) {
      if (!columns[static_cast<std::size_t>(j)]) c.reference[static_cast<std::size_t>(j)] = 0.05;
    }
    for (const char* spelling : {"--minimise=", "--minimize="}) {
      expectIdentity(std::to_string(objectives) + " objectives, " + spelling + list, c.fronts, c.reference,
                     spelling + list, columns);
    }
  }
}

// The warning about points beyond the reference counts the same points as
// the default's on the negated front, and says "beyond".
TEST(Minimise, PointsBeyondTheReferenceAreCountedAsNegated) {
  const TempFile file("1 5\n5 1\n3 3\n");
  const std::string beyond =
      " beyond the reference point (above it in a minimised objective, below it in a maximised one); the volume "
      "assumes the reference point bounds every point\n";
  // rows: minimise option | reference | stdout | stderr | with -c, the lines after the volume's
  struct Row {
    std::string option;
    std::vector<std::string> reference;
    std::string out;
    std::string err;
    std::string contributions;
  };
  const Row rows[] = {
      {"-m",           {"6", "6"}, "hv(1) = 13.0000000000\n", "",
       "c(1) = 2.0000000000\nc(2) = 2.0000000000\nc(3) = 4.0000000000\nleast = 1\n"},
      {"-m",           {"4", "4"}, "hv(1) = 7.0000000000\n", "Warning: 2 points lie" + beyond, ""},
      {"--minimise=2", {"0", "4"}, "hv(1) = 15.0000000000\n", "Warning: 1 point lies" + beyond, ""},
      {"--minimise=1", {"6", "0"}, "hv(1) = 25.0000000000\n", "",
       "c(1) = 16.0000000000\nc(2) = 0.0000000000\nc(3) = 0.0000000000\nleast = 1\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments{row.option, file.path()};
    arguments.insert(arguments.end(), row.reference.begin(), row.reference.end());
    expectRun(row.option + " " + row.reference[0] + " " + row.reference[1], arguments, file.path(),
              {row.out, row.err, 0});
    // Contributions are refused where a point lies beyond, in the same word.
    arguments.insert(arguments.begin(), "-c");
    const std::string refused =
        "Contributions are not defined for points beyond the reference point: give a reference point that bounds "
        "every point\n";
    expectRun("-c " + row.option + " " + row.reference[0] + " " + row.reference[1], arguments, file.path(),
              row.err.empty() ? ToolResult{row.out + row.contributions, "", 0} : ToolResult{"", row.err + refused, 1});
  }
}

}  // namespace
}  // namespace hypervolume::testing
