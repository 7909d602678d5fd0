// Degenerate fronts in the fast engine: objectives that order the points
// alike (a curve, a curve with constant and repeated objectives, a surface
// of two degrees of freedom) send a front of seven objectives or more to
// the default engine's method on its uncovered points in sweep order, and
// every other front to the division or the slicing. The choice shows in the
// bits: the fast engine's volume is, bit for bit, that of the method it
// chose, and neither the choice nor the bits move with the points' order,
// the thread count, or an added covered or repeated point (even one that
// breaks the alike orders).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "engine/engine.h"
#include "entry/entry.h"
#include "fast/alike.h"
#include "fast/common.h"
#include "fast/quick.h"
#include "fast/slices.h"
#include "tasks/parallel.h"
#include "fast_promises.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

std::vector<int> alikeOf(const std::vector<Values>& points) {
  OwnedFront owned(points);
  const Front front = owned.front();
  return fast::alikeObjectives(front.points, front.pointCount, front.valueCount);
}

// The points no other one covers, one of each repeated point, in sweep
// order: what the fast engine hands the default engine's method.
std::vector<Values> uncoveredInSweepOrder(std::vector<Values> points) {
  std::vector<Values> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    bool covered = false;
    for (std::size_t k = 0; k < points.size() && !covered; ++k) {
      if (k == i) continue;
      bool atLeast = true;
      for (std::size_t j = 0; j < points[i].size(); ++j) atLeast = atLeast && points[k][j] >= points[i][j];
      covered = atLeast && (points[k] != points[i] || k < i);
    }
    if (!covered) kept.push_back(points[i]);
  }
  const int d = static_cast<int>(kept.empty() ? 0 : kept[0].size());
  std::sort(kept.begin(), kept.end(),
            [d](const Values& a, const Values& b) { return fast::sweepsBefore(a.data(), b.data(), d); });
  return kept;
}

double defaultMethodOf(const std::vector<Values>& points, const Values& reference) {
  OwnedFront owned(uncoveredInSweepOrder(points));
  engine::armEngine(owned.front().pointCount, owned.front().valueCount, reference.data());
  Options options;
  options.threads = 1;
  return engine::standardVolume(owned.front(), options);
}

double divisionOf(const std::vector<Values>& points, const Values& reference) {
  OwnedFront owned(points);
  Front front = owned.front();
  fast::QuickSpace space(front.pointCount, front.valueCount);
  std::atomic<bool> leftRange{false};
  return fast::quickVolume(front.points, front.pointCount, front.valueCount, reference.data(), space, 1, nullptr,
                           leftRange);
}

double slicingOf(const std::vector<Values>& points, const Values& reference) {
  OwnedFront owned(points);
  Front front = owned.front();
  fast::SliceSpace space(front.pointCount, front.valueCount);
  std::atomic<bool> leftRange{false};
  return fast::sliceVolume(front.points, front.pointCount, front.valueCount, reference.data(), space, 1, nullptr,
                           leftRange);
}

// t in (0, 1) for each point; the curve x_1 = 1 - t, x_i = t^((i + 1) / 2).
Values curvePoint(double t, int d) {
  Values p{1.0 - t};
  for (int i = 2; i <= d; ++i) p.push_back(std::pow(t, (i + 1) / 2.0));
  return p;
}

// The sphere's positive orthant turned towards the reference point,
// x_i = 1 - |g_i| / |g|: no two objectives alike.
Values saggingPoint(std::mt19937_64& random, int d) {
  std::normal_distribution<double> normal(0.0, 1.0);
  Values p(static_cast<std::size_t>(d));
  double squares = 0.0;
  for (double& v : p) {
    v = std::fabs(normal(random));
    squares += v * v;
  }
  for (double& v : p) v = 1.0 - v / std::sqrt(squares);
  return p;
}

// The shapes: "curve"; "ridge", the curve with objective d/2 held at 1/2
// and the last repeating the first; "sheet", s on the simplex of three
// objectives and x_i = s_(i mod 3)^(1 + i / 3); "sagging", the sphere's
// orthant turned towards the reference point (no objectives alike).
std::vector<Values> shapeFront(std::mt19937_64& random, const std::string& shape, int d, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Values> points;
  for (int k = 0; k < count; ++k) {
    Values p;
    if (shape == "sagging") {
      p = saggingPoint(random, d);
    } else if (shape == "sheet") {
      double a = unit(random);
      double b = unit(random);
      if (a > b) std::swap(a, b);
      const double s[3] = {a, b - a, 1.0 - b};
      for (int i = 0; i < d; ++i) p.push_back(std::pow(s[i % 3], 1 + i / 3));
    } else {
      p = curvePoint(unit(random), d);
      if (shape == "ridge") {
        p[static_cast<std::size_t>(d / 2)] = 0.5;
        p[static_cast<std::size_t>(d - 1)] = p[0];
      }
    }
    points.push_back(p);
  }
  return points;
}

// Each objective's first alike objective, for fronts whose orders are known.
TEST(AlikeObjectives, GroupsTheObjectivesThatOrderThePointsAlike) {
  std::mt19937_64 random(7);
  struct Row {
    const char* shape;
    int d;
    std::vector<int> alike;
    int orders;
  };
  const Row rows[] = {
      {"curve", 5, {0, 1, 1, 1, 1}, 2},
      {"ridge", 7, {0, 1, 1, 3, 1, 1, 0}, 3},
      {"sheet", 7, {0, 1, 2, 0, 1, 2, 0}, 3},
      {"sagging", 6, {0, 1, 2, 3, 4, 5}, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    std::vector<Values> points = shapeFront(random, row.shape, row.d, 300);
    EXPECT_EQ(alikeOf(points), row.alike);
    EXPECT_EQ(fast::distinctOrders(alikeOf(points)), row.orders);
    std::shuffle(points.begin(), points.end(), random);
    EXPECT_EQ(alikeOf(points), row.alike) << "shuffled";
  }
}

// Ties count: an objective alike to another ties exactly where it ties.
TEST(AlikeObjectives, TiesMustMatch) {
  // objectives 0 and 1 alike (ties at the same rows), 2 ties where 0 rises,
  // 3 rises where 0 ties, 4 is 0's order reversed.
  const std::vector<Values> points = {
      {1, 10, 5, 1, 9}, {2, 20, 5, 2, 8}, {2, 20, 6, 3, 8}, {3, 30, 7, 4, 7}};
  EXPECT_EQ(alikeOf(points), (std::vector<int>{0, 0, 2, 3, 4}));
  EXPECT_EQ(alikeOf({{1, 2, 3}}), (std::vector<int>{0, 0, 0})) << "one point: every objective alike";
}

// The cleaning against the simple model, in order: the uncovered points in
// sweep order, whichever way it finds them (a staircase for fronts of at
// most three orders, the sweep's kept points otherwise), on real fronts and
// on integers, whose ties make covered and repeated points and split the
// alike orders.
TEST(DegenerateFronts, CleaningKeepsTheUncoveredPointsInSweepOrder) {
  std::mt19937_64 random(19);
  for (const char* shape : {"curve", "ridge", "sheet", "sagging"}) {
    for (const int d : {5, 8}) {
      for (const double top : {0.0, 3.0, 8.0}) {  // 0: real values
        SCOPED_TRACE(std::string(shape) + ", " + std::to_string(d) + " objectives, top " + std::to_string(top));
        std::vector<Values> points = withCoveredAndRepeated(shapeFront(random, shape, d, 120));
        if (top > 0) {
          for (Values& p : points) {
            for (double& v : p) v = 1.0 + std::floor(v * top);
          }
        }
        OwnedFront owned(points);
        Front front = owned.front();
        const Values origin(static_cast<std::size_t>(d), 0.0);
        fast::SliceSpace space(front.pointCount, d, true);
        const fast::Uncovered kept = fast::keepUncovered(front.points, front.pointCount, d, origin.data(), space,
                                                         fast::alikeObjectives(front.points, front.pointCount, d));
        std::vector<Values> found;
        for (std::int32_t i = 0; i < kept.uncovered; ++i) {
          found.emplace_back(front.points[i].values, front.points[i].values + d);
        }
        EXPECT_EQ(found, uncoveredInSweepOrder(points));
      }
    }
  }
}

// On small integers every operation is exact: the brute force's bits, for
// degenerate fronts and the fronts beside them, with covered and repeated
// points (the integers' ties make many) and every objective count that
// takes a choice.
TEST(DegenerateFronts, AgreeWithBruteForceOnSmallIntegers) {
  std::mt19937_64 random(11);
  // objectives | points
  const int kSizes[][2] = {{5, 16}, {7, 13}, {8, 11}, {10, 9}, {11, 8}, {12, 7}};
  for (const char* shape : {"curve", "ridge", "sheet", "sagging"}) {
    for (const auto& [d, count] : kSizes) {
      SCOPED_TRACE(std::string(shape) + ", " + std::to_string(d) + " objectives");
      std::vector<Values> points = shapeFront(random, shape, d, count);
      for (Values& p : points) {
        for (double& v : p) v = 1.0 + std::floor(v * 4.0);
      }
      points = withCoveredAndRepeated(points);
      const Values origin(static_cast<std::size_t>(d), 0.0);
      const double expected = bruteForceVolume(points, origin);
      EXPECT_EQ(bits(fastOf(points, origin)), bits(expected)) << hex(fastOf(points, origin)) << " vs " << hex(expected);
      EXPECT_EQ(bits(fastOf(points, origin, 3)), bits(expected)) << "three threads";
    }
  }
}

// Real fronts: the method the choice names, bit for bit (the default
// engine's method on the uncovered points in sweep order for the
// degenerate fronts from seven objectives, the division or the slicing
// otherwise); within the default engine's bound of the other tests; and
// the same bits for every order, thread count and added covered or
// repeated point.
TEST(DegenerateFronts, ChoiceAndBitsDependOnTheUncoveredPointsAlone) {
  const std::int64_t delay = helperDelayMicroseconds.exchange(0);
  std::mt19937_64 random(13);
  struct Row {
    const char* shape;
    int d;
    bool defaultMethod;  // else the division (5 to 10 objectives) or the slicing
  };
  const Row rows[] = {
      {"curve", 6, false}, {"curve", 7, true},    {"curve", 12, true},   {"ridge", 8, true},
      {"sheet", 8, true},  {"sheet", 11, true},   {"sagging", 7, false}, {"sagging", 11, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.shape) + ", " + std::to_string(row.d) + " objectives");
    const Values origin(static_cast<std::size_t>(row.d), 0.0);
    const std::vector<Values> points = shapeFront(random, row.shape, row.d, row.d >= 11 ? 40 : 150);
    const double volume = fastOf(points, origin);
    const double chosen = row.defaultMethod ? defaultMethodOf(points, origin)
                          : row.d <= 10     ? divisionOf(points, origin)
                                            : slicingOf(points, origin);
    EXPECT_EQ(bits(volume), bits(chosen)) << hex(volume) << " vs " << hex(chosen);
    const double standard = defaultMethodOf(points, origin);
    EXPECT_LE(std::fabs(volume - standard), 1e-10 * standard) << hex(volume) << " vs " << hex(standard);

    expectFastBitsUnmovedByCoveredPoints(points, origin, volume, random);
  }
  helperDelayMicroseconds = delay;
}

// A covered point can break the alike orders of the whole front (it falls
// behind in one objective and not in its alike one): the orders that count
// are the uncovered points', so the curve stays degenerate. So can points
// that tie the leader of an objective there and fall behind it elsewhere,
// each in its own way: they must not pass for leaders, whose orders would
// then rule the front out of the degenerate ones.
TEST(DegenerateFronts, CoveredPointsThatBreakTheOrdersChangeNothing) {
  std::mt19937_64 random(17);
  for (const char* shape : {"curve", "sheet"}) {
    SCOPED_TRACE(shape);
    const int d = 8;
    const Values origin(static_cast<std::size_t>(d), 0.0);
    const std::vector<Values> points = shapeFront(random, shape, d, 200);
    std::vector<Values> more = points;
    Values breaker = points[100];
    breaker[2] = breaker[2] / 64;  // behind in objective 2, not in its alike 3
    more.push_back(breaker);
    for (int j = 0; j < d; ++j) {
      const auto leader = std::max_element(points.begin(), points.end(), [j](const Values& a, const Values& b) {
        return a[static_cast<std::size_t>(j)] < b[static_cast<std::size_t>(j)];
      });
      Values tie = *leader;
      for (int k = 0; k < d; ++k) {
        if (k != j) tie[static_cast<std::size_t>(k)] *= 0.5 + 0.05 * ((j * k) % 7);
      }
      more.push_back(tie);
    }
    ASSERT_LE(fast::distinctOrders(alikeOf(points)), 3);
    ASSERT_GT(fast::distinctOrders(alikeOf(more)), d - 2);
    const double volume = fastOf(points, origin);
    EXPECT_EQ(bits(volume), bits(defaultMethodOf(points, origin)));
    std::shuffle(more.begin(), more.end(), random);
    for (const int threads : {1, 3, 16}) {
      EXPECT_EQ(bits(fastOf(more, origin, threads)), bits(volume)) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace hypervolume::testing
