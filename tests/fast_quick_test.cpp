// The quick division of the fast engine (five to ten objectives) and its
// radix-sorted two-objective staircase, reached directly: exact agreement
// with the brute force on small integers, agreement with the default
// engine on real fronts, and the same bits for every order of the points,
// every room its lists are given (a sub-box that does not fit filters the
// rows above it) and every thread count (the top of the division is cut
// into tasks).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "engine/engine.h"
#include "entry/entry.h"
#include "fast/quick.h"
#include "fast/staircase2.h"
#include "tasks/parallel.h"
#include "fast_promises.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

// The division's volume of the points on `threads` threads, with lists of
// `listRows` rows of values per point (0: the space's own room).
double quickOf(const std::vector<Values>& points, const Values& reference, int threads = 1, double listRows = 0) {
  OwnedFront owned(points);
  Front front = owned.front();
  const int d = static_cast<int>(reference.size());
  fast::QuickSpace space(front.pointCount, d);
  if (listRows > 0) {
    space.listCapacity = static_cast<std::size_t>(listRows * front.pointCount * d);
  }
  std::atomic<bool> leftRange{false};
  const double volume = fast::quickVolume(front.points, front.pointCount, d, reference.data(), space, threads,
                                          nullptr, leftRange);
  EXPECT_FALSE(leftRange.load());
  return volume;
}

double defaultOf(const std::vector<Values>& points, const Values& reference) {
  OwnedFront owned(points);
  Front front = owned.front();
  engine::armEngine(front.pointCount, front.valueCount, reference.data());
  Options options;
  options.threads = 1;
  return engine::standardVolume(front, options);
}

// Mutually non-dominated points summing to 1, with covered and repeated
// points mixed in.
std::vector<Values> realFront(std::mt19937_64& random, int d, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Values> points;
  for (int i = 0; i < count; ++i) {
    Values p(static_cast<std::size_t>(d));
    double sum = 0.0;
    for (double& v : p) sum += v = -std::log(1.0 - unit(random));
    for (double& v : p) v /= sum;
    points.push_back(p);
  }
  for (int k = 0; k < count / 4; ++k) {
    Values p = points[random() % points.size()];
    for (double& v : p) v *= random() % 3 == 0 ? 1.0 : unit(random);
    points.push_back(p);
    points.push_back(points[random() % points.size()]);
  }
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// Room for the front's rows alone (every sub-box filters them), for a
// little more, and the space's own.
const double kListRoom[] = {1.0, 1.5, 0.0};

// Small integers: every operation is exact, so the division gives the
// brute force's bits, whatever room its lists have and on any threads.
TEST(QuickDivision, AgreesWithBruteForceOnSmallIntegerFronts) {
  const std::int64_t delay = helperDelayMicroseconds.exchange(0);
  std::mt19937_64 random(71);
  // objectives | most points | largest value
  const int kSizes[][3] = {{5, 24, 5}, {6, 18, 4}, {7, 14, 4}, {8, 12, 3}, {9, 10, 3}, {10, 9, 3}};
  for (const auto& [d, most, top] : kSizes) {
    for (int trial = 0; trial < 30; ++trial) {
      const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
      std::vector<Values> points = randomIntegerFront(random, d, count, top);
      if (trial % 2 == 1) {
        for (Values& p : points) {
          for (double& v : p) v += random() % 6 == 0 ? 0 : 1;
        }
      }
      const Values origin(static_cast<std::size_t>(d), 0.0);
      const double expected = bruteForceVolume(points, origin);
      SCOPED_TRACE(std::to_string(d) + " objectives, trial " + std::to_string(trial));
      ASSERT_EQ(bits(fastOf(points, origin)), bits(expected)) << hex(fastOf(points, origin)) << " vs " << hex(expected);
      for (const double room : kListRoom) {
        EXPECT_EQ(bits(quickOf(points, origin, 1, room)), bits(expected)) << "lists of " << room;
      }
      EXPECT_EQ(bits(quickOf(points, origin, 3)), bits(expected)) << "three threads";
    }
  }
  helperDelayMicroseconds = delay;
}

// Real fronts with covered and repeated points: within the bound of the
// fast engine's other tests of the default engine, and bit for bit the
// same for every order, room and thread count.
TEST(QuickDivision, SameBitsForEveryOrderRoomAndThreadCount) {
  const std::int64_t delay = helperDelayMicroseconds.exchange(0);
  std::mt19937_64 random(73);
  // objectives | points before the covered and repeated ones
  const int kSizes[][2] = {{5, 400}, {6, 220}, {7, 130}, {8, 80}, {9, 56}, {10, 44}};
  for (const auto& [d, count] : kSizes) {
    SCOPED_TRACE(std::to_string(d) + " objectives");
    const Values origin(static_cast<std::size_t>(d), 0.0);
    std::vector<Values> points = realFront(random, d, count);
    const double volume = quickOf(points, origin);
    const double standard = defaultOf(points, origin);
    EXPECT_LE(std::fabs(volume - standard), 1e-10 * standard) << hex(volume) << " vs " << hex(standard);
    EXPECT_EQ(bits(fastOf(points, origin)), bits(volume)) << "through the entry";

    std::vector<Values> shuffled = points;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(bits(quickOf(shuffled, origin)), bits(volume)) << "shuffled";
    for (const double room : kListRoom) {
      EXPECT_EQ(bits(quickOf(shuffled, origin, 1, room)), bits(volume)) << "lists of " << room;
    }
    for (const int threads : {2, 3, 7, 16}) {
      EXPECT_EQ(bits(quickOf(shuffled, origin, threads)), bits(volume)) << threads << " threads";
    }
    EXPECT_EQ(bits(quickOf(shuffled, origin, 4, 1.0)), bits(volume)) << "four threads, lists of 1";
  }
  helperDelayMicroseconds = delay;
}

// Every permutation of a few real values: the boxes of all points have
// equal factors, so many volumes tie exactly and the pivot is decided by
// the values alone; a choice that followed the order of the rows shows as
// changed bits when they are shuffled.
TEST(QuickDivision, TiesBetweenPivotsDecidedByTheValues) {
  std::mt19937_64 random(83);
  for (const int d : {5, 6}) {
    Values p(static_cast<std::size_t>(d));
    for (int j = 0; j < d; ++j) p[static_cast<std::size_t>(j)] = 0.3 + 0.1 * j + 0.01 * j * j;
    std::vector<Values> points;
    do points.push_back(p);
    while (std::next_permutation(p.begin(), p.end()));
    const Values origin(static_cast<std::size_t>(d), 0.0);
    const double volume = quickOf(points, origin);
    for (int k = 0; k < 4; ++k) {
      std::shuffle(points.begin(), points.end(), random);
      EXPECT_EQ(bits(quickOf(points, origin)), bits(volume)) << d << " objectives, shuffle " << k;
    }
  }
}

// The sagging sphere: 1 - s with s uniform on the positive orthant of the
// unit sphere; most of its volume lies in boxes that many points share.
std::vector<Values> saggingFront(std::mt19937_64& random, int d, int count) {
  std::normal_distribution<double> normal;
  std::vector<Values> points;
  for (int i = 0; i < count; ++i) {
    Values p(static_cast<std::size_t>(d));
    double squares = 0.0;
    for (double& v : p) {
      v = std::fabs(normal(random));
      squares += v * v;
    }
    for (double& v : p) v = 1.0 - v / std::sqrt(squares);
    points.push_back(p);
  }
  return points;
}

// A curve, x_1 = 1 - t and x_i = t^((i + 1) / 2): the division's pivots cut
// off one end of it, so the division goes deep.
std::vector<Values> curveFront(int d, int count) {
  std::vector<Values> points;
  for (int k = 0; k < count; ++k) {
    const double t = (k + 0.5) / count;
    Values p{1.0 - t};
    for (int i = 2; i <= d; ++i) p.push_back(std::pow(t, (i + 1) / 2.0));
    points.push_back(p);
  }
  return points;
}

// The division's tally of the points within `budget`, or nothing.
std::optional<double> boundedQuickOf(const std::vector<Values>& points, const Values& reference,
                                     const fast::QuickBudget& budget, fast::QuickTally& work, int threads = 1,
                                     double listRows = 0) {
  OwnedFront owned(points);
  Front front = owned.front();
  const int d = static_cast<int>(reference.size());
  fast::QuickSpace space(front.pointCount, d);
  if (listRows > 0) {
    space.listCapacity = static_cast<std::size_t>(listRows * front.pointCount * d);
  }
  std::atomic<bool> leftRange{false};
  return fast::quickVolumeWithin(front.points, front.pointCount, d, reference.data(), space, threads, nullptr,
                                 leftRange, budget, &work);
}

// The shapes of bench/frontgen on a coarse integer grid (values 1 to top),
// so that every operation is exact: rounding leaves ties, repeated and
// covered points.
std::vector<Values> integerShape(std::mt19937_64& random, const std::string& shape, int d, int count, int top) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Values> points = saggingFront(random, d, count);  // "sagging"
  for (Values& p : points) {
    const double t = unit(random);
    for (int j = 0; j < d; ++j) {
      double& v = p[static_cast<std::size_t>(j)];
      if (shape == "curve") v = j == 0 ? 1.0 - t : std::pow(t, (j + 2) / 2.0);
      if (shape == "plane" || shape == "mixed") v = 1.0 - (1.0 - v) * (1.0 - v);  // 1 - s^2, on sum = d - 1
      if (shape == "mixed" && j >= (d + 1) / 2) v = std::sqrt(v * (2.0 - v));
      if (shape == "patches" && j < d - 1) v = unit(random) < 0.5 ? 0.75 + 0.25 * v : 0.25 * v;
    }
    if (shape == "patches") {
      double sum = 0.0;
      for (int j = 0; j + 1 < d; ++j) sum += 1.0 - p[static_cast<std::size_t>(j)];
      p[static_cast<std::size_t>(d - 1)] = sum / (d - 1);
    }
    for (double& v : p) v = 1.0 + std::floor(v * top);
  }
  return points;
}

// Every shape of the matrix on small integers: the brute force's bits,
// through the entry (whichever method it takes) and by the division.
TEST(QuickDivision, ShapesOfTheMatrixAgreeWithBruteForce) {
  std::mt19937_64 random(101);
  // objectives | points | largest value
  const int kSizes[][3] = {{5, 22, 4}, {6, 16, 3}, {7, 13, 3}, {8, 11, 2}, {10, 9, 2}};
  for (const char* shape : {"sagging", "plane", "curve", "patches", "mixed"}) {
    for (const auto& [d, count, top] : kSizes) {
      const Values origin(static_cast<std::size_t>(d), 0.0);
      const std::vector<Values> points = integerShape(random, shape, d, count, top);
      const double expected = bruteForceVolume(points, origin);
      SCOPED_TRACE(std::string(shape) + ", " + std::to_string(d) + " objectives");
      EXPECT_EQ(bits(fastOf(points, origin)), bits(expected)) << hex(fastOf(points, origin)) << " vs " << hex(expected);
      EXPECT_EQ(bits(quickOf(points, origin, 3)), bits(expected)) << "three threads";
    }
  }
}

// Real fronts of the shapes that sag, are flat or mix both: within the
// bound of the other tests of the default engine, and the same bits for
// every order, thread count and added covered or repeated point.
TEST(QuickDivision, NewShapesSameBitsForEveryOrderThreadCountAndCoveredPoint) {
  const std::int64_t delay = helperDelayMicroseconds.exchange(0);
  std::mt19937_64 random(103);
  for (const char* shape : {"sagging", "plane", "patches", "mixed"}) {
    for (const int d : {5, 7}) {
      SCOPED_TRACE(std::string(shape) + ", " + std::to_string(d) + " objectives");
      const Values origin(static_cast<std::size_t>(d), 0.0);
      std::vector<Values> points = integerShape(random, shape, d, 200, 1 << 20);
      for (Values& p : points) {
        for (double& v : p) v = v / (1 << 20) + 0x1p-30 * static_cast<double>(random() % 1024);  // real, with rounded sums
      }
      const double volume = fastOf(points, origin);
      const double standard = defaultOf(points, origin);
      EXPECT_LE(std::fabs(volume - standard), 1e-10 * standard) << hex(volume) << " vs " << hex(standard);
      expectFastBitsUnmovedByCoveredPoints(points, origin, volume, random);
    }
  }
  helperDelayMicroseconds = delay;
}

// The sagging sphere once made the division read the front's rows in
// nearly every box (its lists ran out of room); its work is now counted in
// points per box and levels, the same count for every order and every
// covered or repeated point, and far inside the fast engine's budget.
TEST(QuickDivision, WorkOnTheSaggingSphereIsCountedAndBounded) {
  std::mt19937_64 random(89);
  const int d = 6;
  const Values origin(static_cast<std::size_t>(d), 0.0);
  const std::vector<Values> points = saggingFront(random, d, 400);
  const fast::QuickBudget unbounded{1e300, 0.0, 1 << 30};
  fast::QuickTally work;
  const auto volume = boundedQuickOf(points, origin, unbounded, work);
  ASSERT_TRUE(volume.has_value());
  // A few points per box, as on the fronts that bulge; and, with the
  // sub-boxes taken widest gap first, under 500 boxes a point (about 760
  // in the objectives' own order, 456 in this one).
  EXPECT_LT(work.rows, 4 * work.boxes);
  EXPECT_LT(work.boxes, std::int64_t{400} * 500);

  std::vector<Values> shuffled = withCoveredAndRepeated(points);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  fast::QuickTally again;
  const auto same = boundedQuickOf(shuffled, origin, unbounded, again);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(bits(*same), bits(*volume));
  EXPECT_EQ(again.boxes, work.boxes) << "covered points add rows, never boxes";
  EXPECT_GE(again.rows, work.rows);
}

// The depth the budget allows is counted in the division's own boxes: a
// box of a few points measured in one step where its rows fit, and
// filtered level by level where they do not, counts the same. Else the
// room, which grows with covered and repeated points, would decide whether
// a front near the limit is given up, and so its bits.
TEST(QuickDivision, DepthLimitIsTheSameForEveryRoom) {
  std::mt19937_64 random(101);
  const int d = 6;
  const Values origin(static_cast<std::size_t>(d), 0.0);
  const std::vector<Values> points = saggingFront(random, d, 300);
  const auto finishes = [&](int depth, double room) {
    fast::QuickTally work;
    return boundedQuickOf(points, origin, fast::QuickBudget{1e300, 0.0, depth}, work, 1, room).has_value();
  };
  int least = 1;  // the shallowest limit at which the front, in its own room, is measured
  while (!finishes(least, 0)) ++least;
  ASSERT_GT(least, 2);
  for (const double room : kListRoom) {
    EXPECT_TRUE(finishes(least, room)) << "lists of " << room;
    EXPECT_FALSE(finishes(least - 1, room)) << "lists of " << room;
  }
}

// So are the rows per box it allows: a box of a few points measured inline
// where its rows fit stops the division where the same box set up as a
// level, or filtered level by level, does, with the same tally.
TEST(QuickDivision, RowsPerBoxLimitIsTheSameForEveryRoom) {
  std::mt19937_64 random(103);
  const int d = 6;
  const Values origin(static_cast<std::size_t>(d), 0.0);
  const std::vector<Values> points = saggingFront(random, d, 300);
  int finished = 0;
  for (const double rowsPerBox : {2.5, 3.5, 5.5, 7.5, 12.0, 40.0}) {
    const fast::QuickBudget budget{rowsPerBox, 4.0, 1 << 30};
    fast::QuickTally inOwnRoom;
    const bool finishes = boundedQuickOf(points, origin, budget, inOwnRoom, 1, 0).has_value();
    finished += finishes ? 1 : 0;
    for (const double room : kListRoom) {
      fast::QuickTally work;
      EXPECT_EQ(boundedQuickOf(points, origin, budget, work, 1, room).has_value(), finishes)
          << rowsPerBox << " rows a box, lists of " << room;
      EXPECT_EQ(work.boxes, inOwnRoom.boxes) << rowsPerBox << " rows a box, lists of " << room;
      EXPECT_EQ(work.rows, inOwnRoom.rows) << rowsPerBox << " rows a box, lists of " << room;
    }
  }
  EXPECT_GT(finished, 0);
  EXPECT_LT(finished, 6);
}

// A front made to send the division too deep stops at the budget's depth,
// on one thread after a bounded count of work, on several alike; the fast
// engine then measures its uncovered points by the default engine's
// method, with the same bits for every order, thread count and covered or
// repeated point.
TEST(QuickDivision, FrontBeyondTheBudgetIsMeasuredAnotherWay) {
  const std::int64_t delay = helperDelayMicroseconds.exchange(0);
  const int d = 8;
  const Values origin(static_cast<std::size_t>(d), 0.0);
  const std::vector<Values> points = curveFront(d, 3000);
  const fast::QuickBudget shallow{40.0, 65536.0, 24};
  for (const int threads : {1, 3, 16}) {
    fast::QuickTally work;
    EXPECT_FALSE(boundedQuickOf(points, origin, shallow, work, threads).has_value()) << threads << " threads";
    if (threads == 1) {
      EXPECT_LT(work.boxes, 100000) << "stopped early";
    }
  }

  // Through the entry: deeper than the engine's budget (48 levels from
  // seven objectives on) allows.
  const std::vector<Values> deep = curveFront(d, 3000);
  fast::QuickTally work;
  ASSERT_FALSE(boundedQuickOf(deep, origin, fast::QuickBudget{40.0, 65536.0, 48}, work).has_value());
  std::mt19937_64 random(97);
  std::vector<Values> shuffled = withCoveredAndRepeated(deep);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  const double volume = fastOf(deep, origin);
  const double standard = defaultOf(deep, origin);
  EXPECT_LE(std::fabs(volume - standard), 1e-10 * standard) << hex(volume) << " vs " << hex(standard);
  EXPECT_EQ(bits(fastOf(shuffled, origin)), bits(volume)) << "shuffled, with covered and repeated points";
  for (const int threads : {3, 16}) {
    EXPECT_EQ(bits(fastOf(shuffled, origin, threads)), bits(volume)) << threads << " threads";
  }
  helperDelayMicroseconds = delay;
}

// The staircase sum of the rows sorted by comparison, by decreasing first
// value and then second: the sum the radix sort must reproduce.
double comparisonStaircase(std::vector<Values> points, const Values& r) {
  std::sort(points.begin(), points.end(), [](const Values& a, const Values& b) {
    return a[0] != b[0] ? a[0] > b[0] : a[1] > b[1];
  });
  double area = 0.0;
  double height = r[1];
  for (const Values& p : points) {
    if (!(p[1] > height) || !(p[0] > r[0])) continue;
    area = area + (p[0] - r[0]) * (p[1] - height);
    height = p[1];
  }
  return area;
}

// Large enough for the radix sort: points on a quarter circle with many
// equal first values (of both signs of zero), repeats, covered points and
// points on the reference; the comparison sort's bits for every order.
TEST(RadixStaircase, BitsOfTheComparisonSort) {
  std::mt19937_64 random(79);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // points | reference
  const std::pair<int, Values> kCases[] = {{70000, {0.0, 0.0}}, {200000, {-0.5, -2.0}}, {100, {0.0, 0.0}}};
  for (const auto& [count, reference] : kCases) {
    std::vector<Values> points;
    for (int i = 0; i < count; ++i) {
      const double angle = unit(random) * 1.5707963267948966;
      double x = std::cos(angle);
      if (i % 7 == 0) x = std::round(x * 64) / 64;  // shared first values
      points.push_back({std::max(x, reference[0]), std::max(std::sin(angle), reference[1])});
    }
    for (int k = 0; k < count / 10; ++k) {
      points.push_back(points[random() % points.size()]);
      // Covered, or on the reference (as -0 where the reference is 0).
      Values lower = points[random() % points.size()];
      const std::size_t j = random() % 2;
      lower[j] = random() % 2 == 0 ? reference[j] : std::max(lower[j] * unit(random), reference[j]);
      if (lower[j] == 0.0) lower[j] = -0.0;
      points.push_back(lower);
    }
    std::shuffle(points.begin(), points.end(), random);
    const double expected = comparisonStaircase(points, reference);
    OwnedFront owned(points);
    Front front = owned.front();
    fast::Staircase2Space space(front.pointCount);
    EXPECT_EQ(bits(fast::staircase2(front.points, front.pointCount, reference.data(), space)), bits(expected))
        << count << " points";
    EXPECT_EQ(bits(fastOf(points, reference)), bits(expected)) << count << " points, through the entry";
  }
}

}  // namespace
}  // namespace hypervolume::testing
