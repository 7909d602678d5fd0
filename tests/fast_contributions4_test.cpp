// The fast engine's four-objective contributions: the cells a point alone
// reaches on small integer fronts large enough for the walls that leave
// clipped points out; the method four objectives had before, bit for bit
// where both are exact and within the stated bound elsewhere; the same
// bits for every order of the points and every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "fast/contributions.h"
#include "armed_engine.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

constexpr int kObjectives = 4;

std::vector<double> rowsOf(const std::vector<Values>& points) {
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  return rows;
}

std::vector<Values> pointsOf(const std::vector<double>& rows) {
  std::vector<Values> points;
  for (auto at = rows.begin(); at != rows.end(); at += kObjectives) points.emplace_back(at, at + kObjectives);
  return points;
}

std::vector<double> fastContributions(const std::vector<double>& rows, int threads = 1) {
  const Values origin(kObjectives, 0.0);
  std::vector<double> out(rows.size() / kObjectives);
  Options options;
  options.threads = threads;
  options.engine = Engine::kFast;
  frontContributions(rows.data(), static_cast<std::int32_t>(out.size()), kObjectives, origin.data(), out.data(), options);
  return out;
}

// The method before: every value above the reference, as the entry gives it.
std::vector<double> levelSweepContributions(const std::vector<double>& rows) {
  const Values origin(kObjectives, 0.0);
  std::vector<double> out(rows.size() / kObjectives);
  fast::levelSweepContributionsAndVolume(rows.data(), static_cast<std::int32_t>(out.size()), kObjectives,
                                         origin.data(), out.data(), nullptr);
  return out;
}

// Values of 1 to top, so that every point lies above the reference and the
// level sweep sees the front whole; duplicates, dominated points and ties.
std::vector<Values> aboveTheOrigin(std::mt19937_64& random, int count, int top) {
  std::vector<Values> points = randomIntegerFront(random, kObjectives, count, top - 1);
  for (Values& p : points) {
    for (double& v : p) v += 1;
  }
  return points;
}

// count | largest value
struct IntegerCase {
  int count;
  int top;
};
// The largest, where many kept points are hidden and leave as the sweep
// goes on.
const IntegerCase kIntegerFronts[] = {{12, 3}, {40, 4}, {60, 6}, {90, 8}, {300, 9}};

TEST(FastContributions4, CountTheCellsAPointAloneReachesAsTheMethodBefore) {
  std::mt19937_64 random(43);
  for (const IntegerCase& c : kIntegerFronts) {
    for (int trial = 0; trial < 12; ++trial) {
      // With values on the reference too (0), which the entry leaves out.
      const std::vector<Values> points = trial % 3 == 0 ? randomIntegerFront(random, kObjectives, c.count, c.top)
                                                        : aboveTheOrigin(random, c.count, c.top);
      const std::vector<double> rows = rowsOf(points);
      const std::vector<double> expected = bruteForceContributions(points, Values(kObjectives, 0.0));
      const std::vector<double> fast = fastContributions(rows);
      const std::string where = std::to_string(c.count) + " points up to " + std::to_string(c.top) + ", trial " +
                                std::to_string(trial);
      for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(bits(fast[i]), bits(expected[i])) << where << ", point " << i;
      }
      if (trial % 3 == 0) continue;
      const std::vector<double> before = levelSweepContributions(rows);
      for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(bits(fast[i]), bits(before[i])) << where << ", point " << i;
      }
    }
  }
}

// Rounded sums: within the README's bound, 1e-12 of the front's volume, of
// the method before; dominated and repeated points exactly 0 in both.
TEST(FastContributions4, AgreeWithTheMethodBeforeOnRoundedFronts) {
  std::mt19937_64 random(47);
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<double> rows = sphericalRows(kObjectives, 400, static_cast<unsigned>(random()));
    if (trial % 2 == 1) {
      // Repeated points, and points that another covers.
      for (int k = 0; k < 40; ++k) {
        const std::size_t from = static_cast<std::size_t>(random() % 400) * kObjectives;
        std::vector<double> copy(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                 rows.begin() + static_cast<std::ptrdiff_t>(from) + kObjectives);
        if (k % 2 == 0) copy[static_cast<std::size_t>(k % kObjectives)] *= 0.5;
        rows.insert(rows.end(), copy.begin(), copy.end());
      }
    }
    const std::vector<Values> points = pointsOf(rows);
    const double volume = volumeOf(points, Values(kObjectives, 0.0));
    const std::vector<double> fast = fastContributions(rows);
    const std::vector<double> before = levelSweepContributions(rows);
    for (std::size_t i = 0; i < fast.size(); ++i) {
      ASSERT_NEAR(fast[i], before[i], 1e-12 * volume) << "trial " << trial << ", point " << i << ": " << hex(fast[i])
                                                       << " against " << hex(before[i]);
      if (before[i] == 0.0) {
        ASSERT_EQ(bits(fast[i]), bits(0.0)) << "trial " << trial << ", point " << i;
      }
    }
  }
}

TEST(FastContributions4, SameBitsForEveryOrderAndThreadCount) {
  std::mt19937_64 random(53);
  std::vector<double> rows = sphericalRows(kObjectives, 600, 53);
  rows.insert(rows.end(), rows.begin() + 40, rows.begin() + 80);  // ten repeated points
  const std::vector<double> original = fastContributions(rows);
  const std::size_t count = original.size();
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  for (const int threads : {1, 4, 15}) {
    std::shuffle(order.begin(), order.end(), random);
    std::vector<double> shuffled;
    for (const std::size_t i : order) {
      const auto from = rows.begin() + static_cast<std::ptrdiff_t>(i * kObjectives);
      shuffled.insert(shuffled.end(), from, from + kObjectives);
    }
    const std::vector<double> again = fastContributions(shuffled, threads);
    for (std::size_t k = 0; k < count; ++k) {
      ASSERT_EQ(bits(again[k]), bits(original[order[k]])) << threads << " threads, point " << order[k];
    }
  }
}

}  // namespace
}  // namespace hypervolume::testing
