// The least contributor by bounds (fast/quick_least.h): the point and the
// bits that the fast engine's every contribution names, for every order of
// the points and thread count, on the fronts it is for, and where two
// candidates are closer than any bound tells apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "fast/methods.h"
#include "fast/quick_least.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

struct Named {
  std::int32_t index;
  std::uint64_t bits;
};

// What the fast engine's every contribution names, and its bits.
Named namedByEveryContribution(const std::vector<double>& rows, int d, const Values& reference) {
  const auto m = static_cast<std::int32_t>(rows.size() / static_cast<std::size_t>(d));
  std::vector<double> contributions(static_cast<std::size_t>(m));
  Options options;
  options.engine = Engine::kFast;
  const std::int32_t least = frontContributions(rows.data(), m, d, reference.data(), contributions.data(), options);
  return {least, least < 0 ? 0 : bits(contributions[static_cast<std::size_t>(least)])};
}

// The search alone: whether it took the front, and what it named.
bool searchTakes(const std::vector<double>& rows, int d, const Values& reference, Named& named) {
  std::vector<double> copy = rows;
  const auto m = static_cast<std::int32_t>(rows.size() / static_cast<std::size_t>(d));
  std::vector<Point> records;
  for (std::int32_t i = 0; i < m; ++i) records.push_back(Point{copy.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(d)});
  LeastContributor least;
  if (!fast::quickLeast(Front{m, d, records.data()}, reference.data(), least)) return false;
  named = {least.index, bits(least.contribution)};
  return true;
}

std::vector<double> permuted(const std::vector<double>& rows, int d, const std::vector<std::size_t>& order) {
  std::vector<double> out;
  for (const std::size_t i : order) {
    out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(d)),
               rows.begin() + static_cast<std::ptrdiff_t>((i + 1) * static_cast<std::size_t>(d)));
  }
  return out;
}

// Spherical fronts and mixed ones (repeats, dominated points, values on the
// reference): the search names -c's point with -c's bits in every order,
// and leastContributor does on 1 and 4 threads; the spherical ones it
// takes itself. The larger spherical fronts divide deep enough for boxes
// of one member to end inside a division.
TEST(QuickLeast, NamesWhatEveryContributionNamesInEveryOrder) {
  std::mt19937_64 random(91);
  for (int d = fast::kLeastMethod.first; d <= fast::kLeastMethod.last; ++d) {
    for (int trial = 0; trial < 6; ++trial) {
      const bool spherical = trial % 2 == 0;
      const int m = spherical ? (d <= 8 ? 150 : 30) + 5 * trial : 30;
      const std::vector<double> rows =
          spherical ? sphericalRows(d, m, static_cast<unsigned>(7 * d + trial)) : rowsOf(mixedFront(random, d, m, false));
      const Values origin(static_cast<std::size_t>(d), 0.0);
      const std::string where = std::to_string(d) + " objectives, trial " + std::to_string(trial);
      Named direct{};
      const bool taken = searchTakes(rows, d, origin, direct);
      if (spherical) {
        ASSERT_TRUE(taken) << where;
      }
      std::vector<std::size_t> order(rows.size() / static_cast<std::size_t>(d));
      std::iota(order.begin(), order.end(), std::size_t{0});
      for (int shuffle = 0; shuffle < 3; ++shuffle) {
        if (shuffle > 0) std::shuffle(order.begin(), order.end(), random);
        const std::vector<double> shuffled = permuted(rows, d, order);
        const Named expected = namedByEveryContribution(shuffled, d, origin);
        Named searched{};
        if (searchTakes(shuffled, d, origin, searched)) {
          EXPECT_EQ(searched.index, expected.index) << where << ", shuffle " << shuffle;
          EXPECT_EQ(searched.bits, expected.bits) << where << ", shuffle " << shuffle;
        }
        for (const int threads : {1, 4}) {
          Options options;
          options.engine = Engine::kFast;
          options.threads = threads;
          const LeastContributor least = leastContributor(shuffled.data(), static_cast<std::int32_t>(order.size()), d,
                                                          origin.data(), options);
          EXPECT_EQ(least.index, expected.index) << where << ", shuffle " << shuffle << ", " << threads << " threads";
          EXPECT_EQ(bits(least.contribution), expected.bits) << where << ", " << threads << " threads";
        }
      }
    }
  }
}

// Points that each reach beyond the rest in one objective alone, by
// `leads`: their contributions are exactly the leads (times 1 elsewhere).
std::vector<double> leadingRows(int d, const std::vector<double>& leads) {
  std::vector<double> rows;
  for (std::size_t p = 0; p < leads.size(); ++p) {
    for (int j = 0; j < d; ++j) rows.push_back(static_cast<std::size_t>(j) == p ? 1.0 + leads[p] : 1.0);
  }
  return rows;
}

// Candidates closer than the rounding bound are measured, all of them, by
// the division that every contribution takes, and the least of those bits
// is named, the first in file order among equals: what every contribution
// names, by file order or by the last bit.
TEST(QuickLeast, TellsCloseCandidatesApartByTheirBits) {
  const double ulp = std::nextafter(2.0, 3.0) - 2.0;
  struct Case {
    const char* name;
    std::vector<double> leads;
    std::int32_t least;
  };
  const std::vector<Case> cases = {
      {"an exact tie", {2, 2, 3, 4}, 0},
      {"one ulp apart", {4, 2 + ulp, 2, 3}, 2},
      {"one ulp apart, the other way", {2, 2 + ulp, 4, 3}, 0},
      {"far apart", {4, 3, 2, 5}, 2},
  };
  for (const int d : {fast::kLeastMethod.first, 8, fast::kLeastMethod.last}) {
    const Values reference(static_cast<std::size_t>(d), 0.0);
    for (const Case& c : cases) {
      const std::string where = std::string(c.name) + ", " + std::to_string(d) + " objectives";
      const std::vector<double> rows = leadingRows(d, c.leads);
      const Named expected = namedByEveryContribution(rows, d, reference);
      EXPECT_EQ(expected.index, c.least) << where;
      Named named{};
      ASSERT_TRUE(searchTakes(rows, d, reference, named)) << where;
      EXPECT_EQ(named.index, expected.index) << where;
      EXPECT_EQ(named.bits, expected.bits) << where;
      Options options;
      options.engine = Engine::kFast;
      const LeastContributor least =
          leastContributor(rows.data(), static_cast<std::int32_t>(c.leads.size()), d, reference.data(), options);
      EXPECT_EQ(least.index, c.least) << where;
    }
  }
}

// Every arrangement of the same values: all contribute alike, so the
// search parts none of them and measures them all: the first point, with
// -c's bits.
TEST(QuickLeast, ASymmetricFrontNamesTheFirstPoint) {
  const int d = 8;
  std::vector<double> rows;
  for (int a = 0; a < d; ++a) {
    for (int b = 0; b < d; ++b) {
      if (a == b) continue;
      for (int j = 0; j < d; ++j) rows.push_back(j == a ? 3.5 : j == b ? 2.25 : 1.0);
    }
  }
  const Values reference(static_cast<std::size_t>(d), 0.0);
  const Named expected = namedByEveryContribution(rows, d, reference);
  EXPECT_EQ(expected.index, 0);
  Named named{};
  ASSERT_TRUE(searchTakes(rows, d, reference, named));
  EXPECT_EQ(named.index, expected.index);
  EXPECT_EQ(named.bits, expected.bits);
}

}  // namespace
}  // namespace hypervolume::testing
