// Greedy selection: both greedies against a brute-force greedy that
// computes every contribution afresh at every step, each step's
// contribution against a fresh computation on the points left, the
// incremental greedy's 1 - 1/e bound against exhaustive search, and the
// command line's --keep with its refusals.
#include <gtest/gtest.h>

#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/select.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "messages.h"
#include "run_tool.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

Selection select(const std::vector<Values>& points, const Values& reference, std::int32_t keep, Greedy greedy,
                 Engine engine = Engine::kFast) {
  const std::vector<double> rows = rowsOf(points);
  Options options;
  options.threads = 1;
  options.engine = engine;
  return selectPoints(rows.data(), static_cast<std::int32_t>(points.size()),
                      static_cast<std::int32_t>(reference.size()), reference.data(), keep, greedy, options);
}

// The brute-force greedy: every step counts the cells afresh (exact on
// integers); ties go to the first point in the front's order.
std::vector<SelectionStep> bruteForceGreedy(const std::vector<Values>& points, const Values& reference,
                                            std::size_t keep, Greedy greedy) {
  std::vector<std::size_t> in;  // the points in play, in the front's order
  std::vector<std::size_t> kept;
  std::vector<SelectionStep> steps;
  if (greedy == Greedy::kDecremental) {
    for (std::size_t i = 0; i < points.size(); ++i) in.push_back(i);
    while (in.size() > keep) {
      std::vector<Values> rest;
      for (const std::size_t i : in) rest.push_back(points[i]);
      const std::vector<double> c = bruteForceContributions(rest, reference);
      const auto least = static_cast<std::size_t>(std::min_element(c.begin(), c.end()) - c.begin());
      steps.push_back({static_cast<std::int32_t>(in[least]), c[least]});
      in.erase(in.begin() + static_cast<std::ptrdiff_t>(least));
    }
    return steps;
  }
  std::vector<unsigned char> taken(points.size(), 0);
  while (kept.size() < keep) {
    std::vector<Values> base;
    for (const std::size_t k : kept) base.push_back(points[k]);
    const double before = bruteForceVolume(base, reference);
    double best = -1.0;
    std::size_t at = 0;
    for (std::size_t q = 0; q < points.size(); ++q) {
      if (taken[q] != 0) continue;
      std::vector<Values> with = base;
      with.push_back(points[q]);
      const double gain = bruteForceVolume(with, reference) - before;
      if (gain > best) {
        best = gain;
        at = q;
      }
    }
    taken[at] = 1;
    kept.push_back(at);
    steps.push_back({static_cast<std::int32_t>(at), best});
  }
  return steps;
}

// Random small-integer fronts of 2 to 5 objectives, with duplicates,
// dominated points and ties: the same steps, contributions and kept set as
// the brute-force greedy. Each decremental step's contribution is the
// maintained one, so this also checks that the updates equal a fresh count
// after every removal.
TEST(Select, BothGreediesMatchABruteForceGreedy) {
  std::mt19937_64 random(53);
  for (const Greedy greedy : {Greedy::kDecremental, Greedy::kIncremental}) {
    for (int objectives = 2; objectives <= 5; ++objectives) {
      for (int trial = 0; trial < 30; ++trial) {
        const int count = 2 + static_cast<int>(random() % 12);
        const std::vector<Values> points = randomIntegerFront(random, objectives, count, objectives <= 3 ? 5 : 3);
        const Values origin(static_cast<std::size_t>(objectives), 0.0);
        const auto keep = static_cast<std::int32_t>(1 + random() % static_cast<std::uint64_t>(count));
        const std::string where = std::string(greedy == Greedy::kDecremental ? "decremental, " : "incremental, ") +
                                  std::to_string(objectives) + " objectives, trial " + std::to_string(trial);
        for (const Engine engine : {Engine::kFast, Engine::kStandard}) {
          const Selection s = select(points, origin, keep, greedy, engine);
          const std::vector<SelectionStep> expected =
              keep >= count ? std::vector<SelectionStep>{}
                            : bruteForceGreedy(points, origin, static_cast<std::size_t>(keep), greedy);
          ASSERT_EQ(s.steps.size(), expected.size()) << where;
          for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(s.steps[k].point, expected[k].point) << where << ", step " << k;
            ASSERT_EQ(s.steps[k].contribution, expected[k].contribution) << where << ", step " << k;
          }
          ASSERT_EQ(s.kept.size(), static_cast<std::size_t>(std::min(keep, count))) << where;
          ASSERT_TRUE(std::is_sorted(s.kept.begin(), s.kept.end())) << where;
          std::vector<Values> kept;
          for (const std::int32_t i : s.kept) kept.push_back(points[static_cast<std::size_t>(i)]);
          EXPECT_EQ(s.volume, bruteForceVolume(kept, origin)) << where;
        }
      }
    }
  }
}

// Larger integer fronts, whose clipped sets are filtered before each
// update: the updated selection makes the choices, to the bit, of the
// default engine's contributions computed afresh at every step.
TEST(Select, UpdatedSelectionMatchesFreshDefaultContributionsOnLargerFronts) {
  std::mt19937_64 random(67);
  for (int objectives = 2; objectives <= 5; ++objectives) {
    for (int trial = 0; trial < 3; ++trial) {
      const std::vector<Values> points = randomIntegerFront(random, objectives, 70, trial == 0 ? 6 : 30);
      const Values origin(static_cast<std::size_t>(objectives), 0.0);
      const Selection fast = select(points, origin, 10, Greedy::kDecremental, Engine::kFast);
      const Selection fresh = select(points, origin, 10, Greedy::kDecremental, Engine::kStandard);
      ASSERT_EQ(fast.steps.size(), fresh.steps.size());
      for (std::size_t k = 0; k < fresh.steps.size(); ++k) {
        ASSERT_EQ(fast.steps[k].point, fresh.steps[k].point) << objectives << " objectives, step " << k;
        ASSERT_EQ(bits(fast.steps[k].contribution), bits(fresh.steps[k].contribution))
            << objectives << " objectives, step " << k;
      }
      EXPECT_EQ(fast.kept, fresh.kept);
    }
  }
}

// One step of the decremental greedy from seven to ten objectives, which
// the least contributor's search takes where no point contributes 0: the
// point and the bits of the greedy's first step of a longer selection (its
// every contribution, least by value, then by order), on spherical fronts,
// on exact ties and one-ulp neighbours, and where a dominated, repeated or
// reference-touching point, later in the file than the least, goes first.
TEST(Select, OneDecrementalStepIsTheFirstOfALongerSelection) {
  const double ulp = std::nextafter(2.0, 3.0) - 2.0;
  for (const int d : {7, 8, 10}) {
    // Each point reaches beyond the rest in one objective, by its lead.
    const auto leading = [d](const std::vector<double>& leads) {
      std::vector<Values> points;
      for (std::size_t p = 0; p < leads.size(); ++p) {
        Values v(static_cast<std::size_t>(d), 1.0);
        v[p] = 1.0 + leads[p];
        points.push_back(v);
      }
      return points;
    };
    std::vector<Values> spherical;
    const std::vector<double> rows = sphericalRows(d, 60, static_cast<unsigned>(d));
    for (std::size_t i = 0; i < rows.size(); i += static_cast<std::size_t>(d)) {
      spherical.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(i),
                             rows.begin() + static_cast<std::ptrdiff_t>(i) + d);
    }
    std::vector<Values> dominated = leading({3, 2, 4});
    dominated.push_back(Values(static_cast<std::size_t>(d), 0.5));
    std::vector<Values> repeated = leading({3, 2, 4});
    repeated.push_back(repeated[0]);
    std::vector<Values> touching = leading({3, 2, 4});
    touching.push_back(Values(static_cast<std::size_t>(d), 5.0));
    touching.back()[1] = 0.0;
    const std::vector<std::pair<const char*, std::vector<Values>>> fronts = {
        {"spherical", spherical},
        {"an exact tie", leading({2, 2, 3, 4})},
        {"one ulp apart", leading({4, 2 + ulp, 2, 3})},
        {"one ulp apart, the other way", leading({2, 2 + ulp, 4, 3})},
        {"a dominated point", dominated},
        {"a repeated point", repeated},
        {"a point on the reference", touching},
    };
    const Values origin(static_cast<std::size_t>(d), 0.0);
    for (const auto& [name, points] : fronts) {
      const std::string where = std::string(name) + ", " + std::to_string(d) + " objectives";
      const auto m = static_cast<std::int32_t>(points.size());
      const Selection one = select(points, origin, m - 1, Greedy::kDecremental);
      const Selection two = select(points, origin, m - 2, Greedy::kDecremental);
      ASSERT_EQ(one.steps.size(), 1U) << where;
      EXPECT_EQ(one.steps[0].point, two.steps[0].point) << where;
      EXPECT_EQ(bits(one.steps[0].contribution), bits(two.steps[0].contribution)) << where;
      std::vector<std::int32_t> kept;
      for (std::int32_t i = 0; i < m; ++i) {
        if (i != one.steps[0].point) kept.push_back(i);
      }
      EXPECT_EQ(one.kept, kept) << where;
    }
  }
}

// Rounded values, larger fronts: the decremental greedy's updated
// contributions stay within 1e-12 of the front's volume of a fresh fast
// computation on the points left, at every step.
TEST(Select, UpdatedContributionsStayWithFreshOnes) {
  std::mt19937_64 random(59);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int objectives = 2; objectives <= 4; ++objectives) {
    std::vector<Values> points(60, Values(static_cast<std::size_t>(objectives)));
    for (Values& p : points) {
      for (double& v : p) v = unit(random);
    }
    const Values origin(static_cast<std::size_t>(objectives), 0.0);
    const Selection s = select(points, origin, 5, Greedy::kDecremental);
    std::vector<unsigned char> in(points.size(), 1);
    const std::vector<double> all = rowsOf(points);
    Options fast;
    fast.engine = Engine::kFast;
    const double volume = frontVolume(all.data(), 60, objectives, origin.data(), fast);
    for (const SelectionStep& step : s.steps) {
      std::vector<Values> rest;
      std::size_t at = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (in[i] == 0) continue;
        if (static_cast<std::int32_t>(i) == step.point) at = rest.size();
        rest.push_back(points[i]);
      }
      const std::vector<double> rows = rowsOf(rest);
      std::vector<double> fresh(rest.size());
      frontContributions(rows.data(), static_cast<std::int32_t>(rest.size()), objectives, origin.data(),
                         fresh.data(), fast);
      ASSERT_NEAR(step.contribution, fresh[at], 1e-12 * volume) << objectives << " objectives";
      ASSERT_LE(fresh[at], *std::min_element(fresh.begin(), fresh.end()) + 1e-12 * volume)
          << "not the least contributor";
      in[static_cast<std::size_t>(step.point)] = 0;
    }
  }
}

// On tiny fronts the incremental greedy keeps at least 1 - 1/e of the
// volume of the best subset of its size, found by trying every subset.
TEST(Select, IncrementalKeepsAtLeastOneLessOneOverEOfTheBest) {
  std::mt19937_64 random(61);
  for (int objectives = 2; objectives <= 4; ++objectives) {
    for (int trial = 0; trial < 20; ++trial) {
      const int count = 3 + static_cast<int>(random() % 6);
      const std::vector<Values> points = randomIntegerFront(random, objectives, count, 5);
      const Values origin(static_cast<std::size_t>(objectives), 0.0);
      const int keep = 1 + static_cast<int>(random() % static_cast<std::uint64_t>(count - 1));
      double best = 0.0;
      for (unsigned mask = 0; mask < (1u << count); ++mask) {
        if (__builtin_popcount(mask) != keep) continue;
        std::vector<Values> subset;
        for (int i = 0; i < count; ++i) {
          if ((mask >> i) & 1u) subset.push_back(points[static_cast<std::size_t>(i)]);
        }
        best = std::max(best, bruteForceVolume(subset, origin));
      }
      const Selection s = select(points, origin, keep, Greedy::kIncremental);
      EXPECT_GE(s.volume, (1.0 - 1.0 / std::exp(1.0)) * best) << objectives << " objectives, trial " << trial;
    }
  }
}

// Two faults the fuzzer found in the incremental greedy's gains: a point
// of value -0 on the reference gained -0 (printed "-0.0000000000"), and a
// box of finite values beyond the double range gave inf - inf, refused as
// if infinities were among the values.
TEST(Select, IncrementalGainsOnTheEdgesOfTheDoubles) {
  const std::vector<double> onReference = {2, -0.0, 1};
  const double origin[] = {0};
  for (const Engine engine : {Engine::kStandard, Engine::kFast}) {
    Options options;
    options.engine = engine;
    const Selection s = selectPoints(onReference.data(), 3, 1, origin, 2, Greedy::kIncremental, options);
    for (const SelectionStep& step : s.steps) EXPECT_FALSE(std::signbit(step.contribution)) << hex(step.contribution);
  }
  const std::vector<double> beyond = {1, 2, 2, 3,  2, 5, 2, 4,  2, 5, 2, 4,  4, 4, 1, 5,
                                      3, 1e250, 2e208, -1194,  4, 3, 2, 1,  2, 2, 2, 2};
  const double reference[] = {1, 2, 1, -1194};
  for (const Engine engine : {Engine::kStandard, Engine::kFast}) {
    Options options;
    options.engine = engine;
    try {
      selectPoints(beyond.data(), 7, 4, reference, 4, Greedy::kIncremental, options);
      ADD_FAILURE() << "a selection beyond the double range was not refused";
    } catch (const VolumeError& error) {
      EXPECT_EQ(error.reason(), VolumeError::Reason::kRange) << error.what();
    }
  }
}

TEST(Select, RefusesKeepBelowOne) {
  const std::vector<double> rows = {1, 2, 2, 1};
  const double origin[] = {0, 0};
  EXPECT_THROW(selectPoints(rows.data(), 2, 2, origin, 0, Greedy::kDecremental), std::invalid_argument);
}

// What selectPoints throws, by either greedy and engine: a front refused
// for its volume as frontVolume refuses it, one with a point below the
// reference as frontContributions refuses it (regression: the incremental
// greedy kept 12 of a front whose volume is 0, and [0] of one whose volume
// comes out negative), and records that no entry may be given.
TEST(Select, RefusesAsTheVolumeAndTheContributionsDo) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<Values> points;
    std::int32_t keep;
    const char* message;  // what() of the VolumeError
  };
  // name | points (against the origin) | keep | message
  const Case kCases[] = {
      {"a point below the reference", {{-2, -2, -3}, {0, 3, 1}}, 1, kBelowReferenceContributionMessage},
      {"a negative volume", {{1, 1, -10}, {-5, 1, -1}}, 1, kNegativeVolumeMessage},
      {"below, and an infinity", {{1, 2, -1}, {kInf, 1, 1}}, 1, kBelowReferenceContributionMessage},
      {"no volume: inf * 0", {{kInf, 0, 1}, {1, 1, 1}}, 1, kNaNVolumeMessage},
  };
  for (const Case& c : kCases) {
    for (const Greedy greedy : {Greedy::kDecremental, Greedy::kIncremental}) {
      for (const Engine engine : {Engine::kStandard, Engine::kFast}) {
        std::string message;
        try {
          select(c.points, Values(3, 0.0), c.keep, greedy, engine);
        } catch (const VolumeError& error) {
          message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.name << ", " << (greedy == Greedy::kDecremental ? "decremental" : "incremental")
                                      << (engine == Engine::kFast ? ", fast" : "");
      }
    }
  }
  // Regression: null records were read (a segmentation fault).
  const double origin[] = {0, 0, 0};
  double values[] = {1, 2, 3};
  Point holes[] = {{values}, {nullptr}, {values}};
  for (const Greedy greedy : {Greedy::kDecremental, Greedy::kIncremental}) {
    EXPECT_THROW(selectPoints(Front{3, 3, nullptr}, origin, 1, greedy), std::invalid_argument);
    EXPECT_THROW(selectPoints(Front{3, 3, holes}, origin, 1, greedy), std::invalid_argument);
    EXPECT_THROW(selectPoints(Front{-1, 3, holes}, origin, 1, greedy), std::invalid_argument);
  }
}

constexpr const char* kFile = "@FILE";
constexpr const char* kUsage = "Usage: hypervolume [OPTIONS] FILE [REF ...]\n";
constexpr const char* kFront = "1 5\n2 4\n3 3\n4 2\n5 1\n1 1\n3 3\n";

struct KeepCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  const char* front = kFront;
};

const std::string kBeyond =
    "Warning: 1 point lies beyond the reference point (above it in a minimised objective, below it in a maximised "
    "one); the volume assumes the reference point bounds every point\n"
    "Contributions are not defined for points beyond the reference point: give a reference point that bounds every "
    "point\n";

// name | arguments | stdout | stderr | status [| front]
const KeepCase kKeepCases[] = {
    {"decremental: the zeros first, in file order", {"--keep", "3", kFile, "0", "0"},
     "hv(1) = 15.0000000000\nkept(2)\nkept(5)\nkept(7)\nhv(kept) = 13.0000000000\nremoved(3) = 0.0000000000\n"
     "removed(6) = 0.0000000000\nremoved(1) = 1.0000000000\nremoved(4) = 1.0000000000\n",
     "", 0},
    {"incremental, first of equal gains", {"--keep=2", "--greedy", "incremental", kFile, "0", "0"},
     "hv(1) = 15.0000000000\nkept(1)\nkept(3)\nhv(kept) = 11.0000000000\nadded(3) = 9.0000000000\n"
     "added(1) = 2.0000000000\n",
     "", 0},
    {"keep every point", {"-f", "--keep", "7", "--greedy=decremental", kFile, "0", "0"},
     "hv(1) = 15.0000000000\nkept(1)\nkept(2)\nkept(3)\nkept(4)\nkept(5)\nkept(6)\nkept(7)\n"
     "hv(kept) = 15.0000000000\n",
     "", 0},
    {"with contributions and every digit", {"-c", "-p", "--keep", "6", kFile, "0", "0"},
     "hv(1) = 15\nc(1) = 1\nc(2) = 1\nc(3) = 0\nc(4) = 1\nc(5) = 1\nc(6) = 0\nc(7) = 0\nleast = 3\n"
     "kept(1)\nkept(2)\nkept(4)\nkept(5)\nkept(6)\nkept(7)\nhv(kept) = 15\nremoved(3) = 0\n",
     "", 0},
    {"keep 0", {"--keep", "0", kFile}, "",
     std::string("Option --keep needs a whole number from 1 to 2147483647, not 0\n") + kUsage, 1},
    {"keep not whole", {"--keep", "2.5", kFile}, "",
     std::string("Option --keep needs a whole number from 1 to 2147483647, not 2.5\n") + kUsage, 1},
    {"keep negative", {"--keep=-1", kFile}, "",
     std::string("Option --keep needs a whole number from 1 to 2147483647, not -1\n") + kUsage, 1},
    {"keep without a value", {"--keep"}, "", std::string("Option --keep needs a value\n") + kUsage, 1},
    {"unknown greedy", {"--keep", "2", "--greedy", "random", kFile}, "",
     std::string("Option --greedy needs decremental or incremental, not random\n") + kUsage, 1},
    {"greedy without keep", {"--greedy", "incremental", kFile}, "",
     std::string("Option --greedy needs --keep\n") + kUsage, 1},
    // Regression: status 0, hv(kept) = 12 of a volume of 0, as contributions below the reference.
    {"incremental, below the reference", {"-p", "--keep", "1", "--greedy", "incremental", kFile, "0", "0", "0"}, "",
     kOneBelow + kBelowContributions, 1, "-2 -2 -3\n0 3 1\n"},
    {"below the reference, -f", {"-f", "--keep", "1", kFile, "0", "0", "0"}, "", kOneBelow + kBelowContributions, 1,
     "-2 -2 -3\n0 3 1\n"},
    {"incremental, a negative volume", {"--keep", "1", "--greedy", "incremental", kFile, "0", "0", "0"}, "",
     kTwoBelow + kNegativeVolume, 1, "1 1 -10\n-5 1 -1\n"},
    // Regression: minimised, the refusal spoke of points below the reference.
    {"minimised, beyond the reference", {"-m", "--keep", "2", kFile, "0", "0"}, "", kBeyond, 1,
     "-1 -3\n-3 1\n-2 -2\n"},
    {"minimised, incremental", {"-m", "--keep", "2", "--greedy", "incremental", kFile, "0", "0"}, "", kBeyond, 1,
     "-1 -3\n-3 1\n-2 -2\n"},
    // Regression: refused as a contribution that is not a number; each gain
    // is the contribution -c gives among the kept points (here 0, inf, 1).
    {"incremental, infinite gains", {"--keep", "2", "--greedy", "incremental", kFile, "0", "0"},
     "hv(1) = inf\nkept(1)\nkept(2)\nhv(kept) = inf\nadded(1) = inf\nadded(2) = inf\n", "", 0,
     "1 inf\n2 inf\n3 1\n"},
};

TEST(Select, CommandLineKeep) {
  for (const KeepCase& c : kKeepCases) {
    const TempFile file(c.front);
    expectRun(c.name, c.args, file.path(), {c.out, c.err, c.status});
  }
}

// With --sets each front is selected on its own, its lines those of the file.
TEST(Select, CommandLineKeepPerFront) {
  const TempFile file("1 2\n2 1\n\n3 1\n1 3\n2 2\n");
  expectRun("sets", {"-s", "--keep", "1", kFile, "0", "0"}, file.path(),
            {"hv(1) = 3.0000000000\nkept(2)\nhv(kept) = 2.0000000000\nremoved(1) = 1.0000000000\n"
             "hv(2) = 6.0000000000\nkept(6)\nhv(kept) = 4.0000000000\nremoved(4) = 1.0000000000\n"
             "removed(5) = 1.0000000000\n",
             "", 0});
}

}  // namespace
}  // namespace hypervolume::testing
