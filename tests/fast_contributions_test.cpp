// The fast engine's contributions: the grid cells that a point alone
// reaches, exactly, on small integers; the default engine's to a stated
// bound on rounded values, and its very bits on the fronts the fast engine
// leaves to it; no bit changed by the point order or the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "armed_engine.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

struct Result {
  std::vector<double> contributions;
  std::int32_t least = -2;
};

Result contributionsOf(const std::vector<Values>& points, const Values& reference, Engine engine, int threads = 1) {
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  Result result;
  result.contributions.assign(points.size(), -1.0);
  Options options;
  options.threads = threads;
  options.engine = engine;
  result.least = frontContributions(rows.data(), static_cast<std::int32_t>(points.size()),
                                    static_cast<std::int32_t>(reference.size()), reference.data(),
                                    result.contributions.data(), options);
  return result;
}

// On small integers every operation is exact: each contribution is the
// count of cells its point alone reaches, and so, to the bit, the default
// engine's, with the same least. The fronts hold duplicates, dominated
// points, ties and values on the reference; up to ten objectives the quick
// division measures them, at eleven the sweep.
TEST(FastContributions, CountTheCellsAPointAloneReaches) {
  std::mt19937_64 random(29);
  for (int objectives = 2; objectives <= 11; ++objectives) {
    for (int trial = 0; trial < 60; ++trial) {
      const int count = 1 + static_cast<int>(random() % (objectives <= 5 ? 16 : objectives <= 8 ? 10 : 7));
      const std::vector<Values> points = randomIntegerFront(random, objectives, count, objectives <= 5 ? 4 : 2);
      const Values origin(static_cast<std::size_t>(objectives), 0.0);
      const std::vector<double> expected = bruteForceContributions(points, origin);
      const Result fast = contributionsOf(points, origin, Engine::kFast);
      const Result standard = contributionsOf(points, origin, Engine::kStandard);
      const std::string where = std::to_string(objectives) + " objectives, trial " + std::to_string(trial);
      for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(bits(fast.contributions[i]), bits(expected[i])) << where << ", point " << i;
      }
      EXPECT_EQ(fast.least, standard.least) << where;
    }
  }
}

// Two objectives on fronts large enough for the radix sort of the sweep
// order: thousands of small integers at and just below the line x + y = 60,
// so that runs of equal values are long, most points repeat or are
// dominated and some lie on the reference. Every contribution is still the
// count of cells its point alone reaches, in every order of the points and
// on every thread count, with the default engine's least.
TEST(FastContributions, TwoObjectivesPastTheRadixSortCountTheCells) {
  std::mt19937_64 random(53);
  constexpr int kTop = 60;
  for (const int count : {5000, 12000}) {
    std::vector<Values> points;
    for (int i = 0; i < count; ++i) {
      const auto x = static_cast<int>(random() % (kTop + 1));
      const int y = std::max(0, kTop - x - static_cast<int>(random() % 3));
      points.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
    const Values origin(2, 0.0);
    const std::vector<double> expected = bruteForceContributions(points, origin);
    const Result standard = contributionsOf(points, origin, Engine::kStandard);
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    for (const int threads : {1, 4}) {
      std::vector<Values> shuffled;
      for (const std::size_t i : order) shuffled.push_back(points[i]);
      const Result fast = contributionsOf(shuffled, origin, Engine::kFast, threads);
      for (std::size_t k = 0; k < order.size(); ++k) {
        ASSERT_EQ(bits(fast.contributions[k]), bits(expected[order[k]]))
            << count << " points on " << threads << " threads, point " << order[k];
      }
      if (threads == 1) {
        EXPECT_EQ(fast.least, standard.least) << count << " points";
      }
      std::shuffle(order.begin(), order.end(), random);
    }
  }
}

// The same size on rounded values drawn from a few per objective: the bits
// of every contribution are those of the front's own order in every other
// order and on every thread count, and the default engine's within the
// bound of the rounded fronts below.
TEST(FastContributions, TwoObjectivesPastTheRadixSortKeepTheirBitsInEveryOrder) {
  std::mt19937_64 random(59);
  const std::vector<Values> points = mixedFront(random, 2, 6000, false);
  const Values origin(2, 0.0);
  const Result original = contributionsOf(points, origin, Engine::kFast);
  const Result standard = contributionsOf(points, origin, Engine::kStandard);
  const double volume = volumeOf(points, origin);
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_NEAR(original.contributions[i], standard.contributions[i], 1e-12 * volume) << "point " << i;
  }
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  for (const int threads : {1, 3}) {
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Values> shuffled;
    for (const std::size_t i : order) shuffled.push_back(points[i]);
    const Result r = contributionsOf(shuffled, origin, Engine::kFast, threads);
    for (std::size_t k = 0; k < order.size(); ++k) {
      ASSERT_EQ(bits(r.contributions[k]), bits(original.contributions[order[k]]))
          << hex(r.contributions[k]) << " against " << hex(original.contributions[order[k]]);
    }
  }
}

// A staircase on which no point covers or ties with another takes a pass
// of its own; points in the shadow of two others send the same front
// through the strip sweep without changing any point's alone-region. The
// two give every point the same bits, and the shadows exactly 0.
TEST(FastContributions, TwoObjectivesStrictStaircaseAsTheStripSweep) {
  std::mt19937_64 random(61);
  std::uniform_real_distribution<double> angle(0.0, 1.5707963267948966);
  for (const int count : {30, 6000}) {
    std::vector<double> angles(static_cast<std::size_t>(count));
    for (double& a : angles) a = angle(random);
    std::sort(angles.begin(), angles.end());
    std::vector<Values> staircase;
    for (const double a : angles) staircase.push_back({std::cos(a), std::sin(a)});
    std::vector<Values> shadowed = staircase;
    // Between every seventh pair of neighbours but one: below the left
    // one's x and the right one's y.
    for (std::size_t k = 0; k + 2 < staircase.size(); k += 7) {
      shadowed.push_back({staircase[k + 2][0], staircase[k][1]});
    }
    std::shuffle(staircase.begin(), staircase.end(), random);
    std::vector<Values> mixed = staircase;
    mixed.insert(mixed.end(), shadowed.begin() + count, shadowed.end());
    const Values origin(2, 0.0);
    const Result alone = contributionsOf(staircase, origin, Engine::kFast);
    const Result swept = contributionsOf(mixed, origin, Engine::kFast);
    for (std::size_t i = 0; i < staircase.size(); ++i) {
      ASSERT_EQ(bits(alone.contributions[i]), bits(swept.contributions[i]))
          << count << " points, point " << i << ": " << hex(alone.contributions[i]) << " against "
          << hex(swept.contributions[i]);
    }
    for (std::size_t i = staircase.size(); i < mixed.size(); ++i) {
      ASSERT_EQ(bits(swept.contributions[i]), bits(0.0)) << count << " points, shadow " << i;
    }
    EXPECT_EQ(alone.least, swept.least) << count << " points";
  }
}

// Larger integer fronts, where the kept points of the sweeps come and go
// and the clipped points are many enough to be filtered: against the
// default engine, which is exact there too.
TEST(FastContributions, LargerIntegerFrontsMatchTheDefaultEngine) {
  std::mt19937_64 random(31);
  for (int objectives = 2; objectives <= 8; ++objectives) {
    for (int trial = 0; trial < 8; ++trial) {
      const int count = trial % 2 == 0 || objectives > 6 ? 60 : 160;
      const std::vector<Values> points = randomIntegerFront(random, objectives, count, trial < 4 ? 12 : 40);
      const Values origin(static_cast<std::size_t>(objectives), 0.0);
      const Result fast = contributionsOf(points, origin, Engine::kFast);
      const Result standard = contributionsOf(points, origin, Engine::kStandard);
      for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(bits(fast.contributions[i]), bits(standard.contributions[i]))
            << objectives << " objectives, trial " << trial << ", point " << i;
      }
      EXPECT_EQ(fast.least, standard.least);
    }
  }
}

// Rounded values: the two engines sum in different orders, so they agree to
// a bound, stated relative to the front's volume: 1e-12 of it, some ten
// thousand roundings of a sum of that size.
void expectWithinTheBound(const std::vector<Values>& points, const std::string& where) {
  const Values origin(points[0].size(), 0.0);
  const double volume = volumeOf(points, origin);
  const Result fast = contributionsOf(points, origin, Engine::kFast);
  const Result standard = contributionsOf(points, origin, Engine::kStandard);
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_NEAR(fast.contributions[i], standard.contributions[i], 1e-12 * volume)
        << where << ", point " << i << ": " << hex(fast.contributions[i]) << " against "
        << hex(standard.contributions[i]);
    // Dominated and repeated points: exactly 0 in both.
    if (standard.contributions[i] == 0.0) {
      ASSERT_EQ(bits(fast.contributions[i]), bits(0.0)) << where << ", point " << i;
    }
  }
}

TEST(FastContributions, AgreeWithTheDefaultEngineOnRoundedFronts) {
  std::mt19937_64 random(37);
  for (int objectives = 2; objectives <= 10; ++objectives) {
    for (int trial = 0; trial < 10; ++trial) {
      expectWithinTheBound(mixedFront(random, objectives, 40, false),
                           std::to_string(objectives) + " objectives, trial " + std::to_string(trial));
    }
  }
}

// The shapes of front on which the methods of five objectives and more
// behave differently (a sphere bulging out or sagging in, a plane, a curve,
// patches apart, and both at once), with repeated points: the default
// engine's contributions to the bound above.
std::vector<Values> shapedFront(std::mt19937_64& random, const std::string& shape, int objectives, int count) {
  std::normal_distribution<double> gauss;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto onSphere = [&] {
    Values s(static_cast<std::size_t>(objectives));
    double norm = 0.0;
    for (double& v : s) {
      v = std::abs(gauss(random)) + 1e-3;
      norm += v * v;
    }
    for (double& v : s) v /= std::sqrt(norm);
    return s;
  };
  std::vector<Values> points;
  for (int i = 0; i < count; ++i) {
    Values p(static_cast<std::size_t>(objectives));
    const std::string kind = shape == "mixed" ? (i % 2 == 0 ? "spherical" : "sagging") : shape;
    if (kind == "spherical") {
      p = onSphere();
    } else if (kind == "sagging") {
      p = onSphere();
      for (double& v : p) v = 1.0 - v;
    } else if (kind == "plane") {
      double sum = 0.0;
      for (double& v : p) sum += (v = -std::log(1.0 - unit(random)));
      for (double& v : p) v = 1.0 - v / sum;
    } else if (kind == "curve") {
      const double t = unit(random);
      p[0] = 1.0 - t;
      for (int j = 1; j < objectives; ++j) p[static_cast<std::size_t>(j)] = std::pow(t, 1.0 + j / 2.0);
    } else {  // patches: the sphere's points near one of a few centres
      p = onSphere();
      const std::size_t centre = static_cast<std::size_t>(random() % 3);
      p[centre] += 1.0;
    }
    points.push_back(p);
    if (i % 9 == 8) points.push_back(points[random() % points.size()]);
  }
  return points;
}

TEST(FastContributions, AgreeWithTheDefaultEngineOnEveryShape) {
  std::mt19937_64 random(47);
  for (const std::string shape : {"spherical", "sagging", "plane", "curve", "patches", "mixed"}) {
    for (int objectives = 5; objectives <= 8; ++objectives) {
      expectWithinTheBound(shapedFront(random, shape, objectives, objectives <= 6 ? 60 : 30),
                           shape + ", " + std::to_string(objectives) + " objectives");
    }
  }
}

// Every sum runs in an order of the points' values alone: shuffling the
// points permutes the contributions without changing a bit, and no thread
// count changes one either.
TEST(FastContributions, SameBitsForEveryOrderAndThreadCount) {
  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int objectives = 2; objectives <= 10; ++objectives) {
    std::vector<Values> points(30, Values(static_cast<std::size_t>(objectives)));
    for (Values& p : points) {
      for (double& v : p) v = unit(random);
    }
    points[7] = points[3];
    const Values reference(static_cast<std::size_t>(objectives), 0.0);
    const Result original = contributionsOf(points, reference, Engine::kFast);
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    for (const int threads : {1, 3, 4, 7, 10, 16}) {
      std::shuffle(order.begin(), order.end(), random);
      std::vector<Values> shuffled;
      for (const std::size_t i : order) shuffled.push_back(points[i]);
      const Result r = contributionsOf(shuffled, reference, Engine::kFast, threads);
      for (std::size_t k = 0; k < order.size(); ++k) {
        ASSERT_EQ(bits(r.contributions[k]), bits(original.contributions[order[k]]))
            << objectives << " objectives: " << hex(r.contributions[k]) << " against "
            << hex(original.contributions[order[k]]);
      }
    }
  }
}

// The fronts that the fast engine declines get the default engine's
// contributions, bit for bit: infinities, points below the reference, and
// products that leave the double range on the way.
TEST(FastContributions, DeclinedFrontsGetTheDefaultEnginesBits) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937_64 random(43);
  std::vector<std::vector<Values>> fronts = {
      {{kInf, 2}, {1, 3}},
      {{kInf, kInf, 1}, {1, 2, 2}, {2, 1, 1}},
  };
  // A point below the reference: both engines refuse it alike.
  for (const Engine engine : {Engine::kFast, Engine::kStandard}) {
    EXPECT_THROW(contributionsOf({{-1, 2}, {2, 1}, {1, 1}}, {0, 0}, engine), VolumeError);
  }
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<Values> scaled = randomIntegerFront(random, 3, 8, 4);
    for (Values& p : scaled) {
      p[0] = std::ldexp(p[0], 600);
      p[1] = std::ldexp(p[1], 600);
      p[2] = std::ldexp(p[2], -1000);
    }
    fronts.push_back(scaled);
  }
  for (const std::vector<Values>& points : fronts) {
    const Values origin(points[0].size(), 0.0);
    const Result fast = contributionsOf(points, origin, Engine::kFast);
    const Result standard = contributionsOf(points, origin, Engine::kStandard);
    for (std::size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(bits(fast.contributions[i]), bits(standard.contributions[i])) << "point " << i;
    }
    EXPECT_EQ(fast.least, standard.least);
  }
}

}  // namespace
}  // namespace hypervolume::testing
