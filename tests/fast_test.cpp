// The fast engine: exact agreement with the brute force on small integers,
// exact volumes of analytic fronts, agreement with the default engine on
// real fronts within a stated bound, the invariances that catch pruning
// faults, the fronts it leaves to the default engine, and the bits it
// promises to repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "engine/engine.h"
#include "entry/entry.h"
#include "fast/fast.h"
#include "tasks/parallel.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Options onThreads(int threads) {
  Options options;
  options.threads = threads;
  return options;
}

Options fastOnThreads(int threads) {
  Options options = onThreads(threads);
  options.engine = Engine::kFast;
  return options;
}

// The fast engine's volume through the entry, which asks the default
// engine for the fronts the fast one declines.
double fastVolumeOf(const std::vector<Values>& points, const Values& reference, int threads = 1) {
  OwnedFront owned(points);
  Front front = owned.front();
  front.valueCount = static_cast<std::int32_t>(reference.size());
  return volumeOfRecords(front, reference.data(), fastOnThreads(threads));
}

// The default engine's result for the same front, as the command line
// computes it (frontVolume settles infinite boxes).
double defaultVolumeOf(const std::vector<Values>& points, const Values& reference) {
  OwnedFront owned(points);
  Front front = owned.front();
  front.valueCount = static_cast<std::int32_t>(reference.size());
  engine::armEngine(front.pointCount, front.valueCount, reference.data());
  return engine::standardVolume(front, onThreads(1));
}

// Real points above the origin. `onSimplex`: mutually non-dominated points
// with values summing to 1 (from normalised exponential draws); otherwise
// uniform in the unit cube, where most points are dominated.
std::vector<Values> randomRealFront(std::mt19937_64& random, int objectives, int count, bool onSimplex) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Values> points(static_cast<std::size_t>(count), Values(static_cast<std::size_t>(objectives)));
  for (Values& p : points) {
    double sum = 0.0;
    for (double& v : p) {
      v = onSimplex ? -std::log(1.0 - unit(random)) : unit(random);
      sum += v;
    }
    if (onSimplex) {
      for (double& v : p) v /= sum;
    }
  }
  return points;
}

// --- Exact volumes --------------------------------------------------------------

// On small integers every difference, product and sum of both the fast
// engine and the brute force is exact, so they must agree exactly: with
// duplicates, ties in every objective, dominated points and values equal to
// the reference.
TEST(FastVolume, AgreesWithBruteForceOnSmallIntegerFronts) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937_64 random(seed);
    for (int objectives = 2; objectives <= 8; ++objectives) {
      const int trials = objectives <= 5 ? 40 : 16;
      for (int trial = 0; trial < trials; ++trial) {
        const int most = objectives <= 4 ? 24 : objectives <= 6 ? 10 : 7;
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
        const int top = 2 + static_cast<int>(random() % 5);
        std::vector<Values> points = randomIntegerFront(random, objectives, count, top);
        // Every other front is lifted off the reference, so that in many
        // objectives most of its points still span some volume.
        if (trial % 2 == 1) {
          for (Values& p : points) {
            for (double& v : p) v += random() % 8 == 0 ? 0 : 1;
          }
        }
        const Values origin(static_cast<std::size_t>(objectives), 0.0);
        const double expected = bruteForceVolume(points, origin);
        const double volume = fastVolumeOf(points, origin);
        ASSERT_EQ(volume, expected) << "seed " << seed << ", " << objectives << " objectives, trial " << trial
                                    << ": " << hex(volume) << " vs " << hex(expected);
      }
    }
  }
}

TEST(FastVolume, AgreesWithBruteForceWithRaisedReference) {
  std::mt19937_64 random(17);
  for (int objectives = 2; objectives <= 7; ++objectives) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<Values> points = randomIntegerFront(random, objectives, objectives <= 4 ? 16 : 8, 6);
      Values reference(static_cast<std::size_t>(objectives));
      for (double& v : reference) v = static_cast<double>(random() % 3) - 1;  // -1, 0 or 1
      for (Values& p : points) {
        for (std::size_t j = 0; j < p.size(); ++j) p[j] = std::max(p[j], reference[j]);
      }
      ASSERT_EQ(fastVolumeOf(points, reference), bruteForceVolume(points, reference))
          << objectives << " objectives, trial " << trial;
    }
  }
}

// All permutations of (1, ..., d): the volume is (d + 1)^(d - 1).
std::vector<Values> permutationsFront(int d) {
  Values p(static_cast<std::size_t>(d));
  std::iota(p.begin(), p.end(), 1.0);
  std::vector<Values> points;
  do points.push_back(p);
  while (std::next_permutation(p.begin(), p.end()));
  return points;
}

// The lattice points of the simplex: non-negative integers summing to k.
// A unit cell [u - 1, u] (u >= 1) is covered exactly when the sum of u is at
// most k, so the volume is the number of those u: k choose d.
std::vector<Values> latticeSimplex(int d, int k) {
  std::vector<Values> points;
  Values p(static_cast<std::size_t>(d), 0.0);
  const auto fill = [&](auto& self, int j, int left) -> void {
    if (j == d - 1) {
      p[static_cast<std::size_t>(j)] = left;
      points.push_back(p);
      return;
    }
    for (int v = 0; v <= left; ++v) {
      p[static_cast<std::size_t>(j)] = v;
      self(self, j + 1, left - v);
    }
  };
  fill(fill, 0, k);
  return points;
}

double choose(int k, int d) {
  double c = 1.0;
  for (int i = 1; i <= d; ++i) c = c * (k - d + i) / i;
  return c;
}

TEST(FastVolume, AnalyticFronts) {
  for (int d = 2; d <= 7; ++d) {
    const Values origin(static_cast<std::size_t>(d), 0.0);
    EXPECT_EQ(fastVolumeOf(permutationsFront(d), origin), std::pow(d + 1.0, d - 1.0)) << "permutations of 1.." << d;
  }
  // dimension | sum
  const int kSimplices[][2] = {{2, 9}, {3, 12}, {4, 10}, {5, 8}, {6, 7}, {7, 7}, {8, 6}};
  for (const auto& [d, k] : kSimplices) {
    const Values origin(static_cast<std::size_t>(d), 0.0);
    EXPECT_EQ(fastVolumeOf(latticeSimplex(d, k), origin), choose(k, d))
        << "lattice simplex, d = " << d << ", k = " << k;
  }
}

// name | points | reference | volume
const FrontCase kSmallFronts[] = {
    {"empty front", {}, {0, 0, 0}, 0},
    {"one objective: the largest less the reference", {{1}, {5}, {3}}, {0.5}, 4.5},
    {"one objective: zeros of both signs give +0", {{-0.0}, {0.0}}, {0}, 0},
    {"one objective: -0 on the reference +0", {{-0.0}}, {0}, 0},
    {"one point, two objectives", {{3, 4}}, {1, 1}, 6},
    {"one point, five objectives", {{2, 3, 4, 5, 6}}, {1, 1, 1, 1, 1}, 120},
    {"one point, nine objectives", {{2, 2, 2, 2, 2, 2, 2, 2, 3}}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 2},
    {"two strips", {{1, 2}, {2, 1}}, {0, 0}, 3},
    {"dominated with a tie", {{7, 1}, {5, 1}}, {0, 0}, 7},
    {"three objectives, worked", {{1, 3, 2}, {3, 1, 2}, {2, 2, 1}}, {0, 0, 0}, 11},
    {"four objectives", {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 2, 2, 2}}, {0, 0, 0, 0}, 48},
    {"five objectives, a pair", {{2, 1, 1, 1, 1}, {1, 2, 1, 1, 1}}, {0, 0, 0, 0, 0}, 3},
    {"every point on the reference in some objective", {{0, 5, 5}, {5, 0, 5}, {5, 5, 0}}, {0, 0, 0}, 0},
};

TEST(FastVolume, SmallFronts) {
  for (const FrontCase& c : kSmallFronts) {
    const double volume = fastVolumeOf(c.points, c.reference);
    EXPECT_EQ(bits(volume), bits(c.expected)) << c.name << ": " << hex(volume);
  }
}

// --- Agreement with the default engine --------------------------------------------

// Both engines give the true volume up to rounding, and they round
// differently: each result is a sum of products of at most d differences,
// less at each level the volume of a bit, so its error is at most about
// (points + d) * d * 2^-53 times the sum of the boxes of the points, which
// on these fronts stays below a few hundred times the volume. For the sizes
// here that bounds the relative difference by about 1e-10; the differences
// seen are below 1e-13.
constexpr double kAgreement = 1e-10;

void expectAgreement(const std::vector<Values>& points, const Values& reference, const char* what) {
  const double fast = fastVolumeOf(points, reference);
  const double standard = defaultVolumeOf(points, reference);
  EXPECT_LE(std::fabs(fast - standard), kAgreement * standard)
      << what << ", " << reference.size() << " objectives, " << points.size() << " points: " << hex(fast) << " vs "
      << hex(standard);
}

TEST(FastVolume, AgreesWithTheDefaultEngineOnRealFronts) {
  std::mt19937_64 random(23);
  // objectives | points on the simplex | points in the cube
  const int kSizes[][3] = {{3, 4000, 5000}, {4, 1500, 5000}, {5, 400, 3000}, {6, 150, 1000},
                           {7, 70, 300},    {8, 45, 200},    {9, 30, 100},  {10, 22, 80}};
  for (const auto& [d, onSimplex, inCube] : kSizes) {
    const Values origin(static_cast<std::size_t>(d), 0.0);
    expectAgreement(randomRealFront(random, d, onSimplex, true), origin, "on the simplex");
    expectAgreement(randomRealFront(random, d, inCube, false), origin, "in the cube");
    // A reference point inside the cube: points below it would go to the
    // default engine, so they are lifted to it.
    Values reference(static_cast<std::size_t>(d));
    for (double& v : reference) v = 0.05 * static_cast<double>(random() % 4);
    std::vector<Values> lifted = randomRealFront(random, d, inCube / 4, false);
    for (Values& p : lifted) {
      for (std::size_t j = 0; j < p.size(); ++j) p[j] = std::max(p[j], reference[j]);
    }
    expectAgreement(lifted, reference, "lifted to a raised reference");
  }
}

// Few points in many objectives: the recursion ends in a few levels, and
// beyond 64 objectives the bits are filtered without masks.
TEST(FastVolume, AgreesWithTheDefaultEngineOnFewPointsInManyObjectives) {
  std::mt19937_64 random(59);
  for (const int d : {12, 33, 70}) {
    for (int count = 1; count <= 7; ++count) {
      const Values origin(static_cast<std::size_t>(d), 0.0);
      expectAgreement(randomRealFront(random, d, count, false), origin, "in the cube");
    }
  }
}

// The three-objective sweep of the default engine, hv3_AVL, is an
// independent m log m method (minimising, over a pointer tree): on the
// negated front it measures the same union, so large fronts can be checked.
double avlSweepVolume(const std::vector<Values>& points) {
  std::vector<Values> negated = points;
  for (Values& p : negated) {
    for (double& v : p) v = -v;
  }
  std::sort(negated.begin(), negated.end(), [](const Values& a, const Values& b) { return a[2] > b[2]; });
  OwnedFront owned(negated);
  engine::armEngine(owned.front().pointCount, 3, nullptr);
  engine::armSweep();
  return engine::hv3_AVL(owned.front());
}

TEST(FastVolume, AgreesWithTheTreeSweepOnLargeThreeObjectiveFronts) {
  std::mt19937_64 random(29);
  for (const bool onSimplex : {true, false}) {
    const std::vector<Values> points = randomRealFront(random, 3, 100000, onSimplex);
    const double fast = fastVolumeOf(points, {0, 0, 0});
    const double sweep = avlSweepVolume(points);
    EXPECT_LE(std::fabs(fast - sweep), kAgreement * sweep) << hex(fast) << " vs " << hex(sweep);
  }
}

TEST(FastVolume, AgreesWithTheDefaultEngineOnLargeFrontsSlow) {
  if (!HYPERVOLUME_SLOW_TESTS) GTEST_SKIP() << "configure with -DHYPERVOLUME_SLOW_TESTS=ON";
  std::mt19937_64 random(31);
  expectAgreement(randomRealFront(random, 3, 20000, true), {0, 0, 0}, "on the simplex");
  expectAgreement(randomRealFront(random, 4, 30000, true), {0, 0, 0, 0}, "on the simplex");
  expectAgreement(randomRealFront(random, 5, 3000, true), Values(5, 0.0), "on the simplex");
  expectAgreement(randomRealFront(random, 6, 1000, true), Values(6, 0.0), "on the simplex");
  expectAgreement(randomRealFront(random, 8, 200, true), Values(8, 0.0), "on the simplex");
}

// --- Invariances ------------------------------------------------------------------

// Fronts of real values, where a pruning fault shows as a changed bit: the
// volume depends on the set of points that span volume alone. Shuffling,
// repeating points, adding points that another one covers or that meet the
// reference in some objective change no bit; a point beyond the front
// raises the volume.
TEST(FastVolume, InvariantUnderOrderRepeatsAndPointsThatAddNothing) {
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // objectives | points
  const int kSizes[][2] = {{2, 300}, {3, 600}, {4, 400}, {5, 150}, {6, 70}, {7, 40}, {8, 30}};
  for (const auto& [d, count] : kSizes) {
    SCOPED_TRACE(std::to_string(d) + " objectives");
    const Values origin(static_cast<std::size_t>(d), 0.0);
    std::vector<Values> points = randomRealFront(random, d, count, true);
    const std::vector<Values> cube = randomRealFront(random, d, count, false);
    points.insert(points.end(), cube.begin(), cube.begin() + count / 4);
    const double volume = fastVolumeOf(points, origin);

    std::vector<Values> shuffled = points;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(bits(fastVolumeOf(shuffled, origin)), bits(volume)) << "shuffled";

    std::vector<Values> repeated = points;
    for (int k = 0; k < count / 5; ++k) repeated.push_back(points[random() % points.size()]);
    std::shuffle(repeated.begin(), repeated.end(), random);
    EXPECT_EQ(bits(fastVolumeOf(repeated, origin)), bits(volume)) << "some points repeated";

    std::vector<Values> covered = points;
    for (int k = 0; k < count / 2; ++k) {
      Values p = points[random() % points.size()];
      for (double& v : p) v *= random() % 3 == 0 ? 1.0 : unit(random);
      covered.push_back(p);
    }
    std::shuffle(covered.begin(), covered.end(), random);
    EXPECT_EQ(bits(fastVolumeOf(covered, origin)), bits(volume)) << "covered points added";

    std::vector<Values> flat = points;
    for (int k = 0; k < count / 5; ++k) {
      Values p = points[random() % points.size()];
      for (double& v : p) v = v * 2.0;
      p[random() % p.size()] = 0.0;  // on the reference: spans nothing, however far it reaches
      flat.push_back(p);
    }
    std::shuffle(flat.begin(), flat.end(), random);
    EXPECT_EQ(bits(fastVolumeOf(flat, origin)), bits(volume)) << "points on the reference added";

    for (int k = 0; k < 5; ++k) {
      // Beyond every point in one objective, so that it covers some volume
      // that none of them does.
      std::vector<Values> grown = points;
      Values p = points[random() % points.size()];
      const std::size_t j = random() % p.size();
      for (const Values& q : points) p[j] = std::max(p[j], q[j]);
      p[j] *= 1.01;
      grown.push_back(p);
      EXPECT_GT(fastVolumeOf(grown, origin), volume) << "a point beyond the front";
    }
  }
}

// --- Fronts left to the default engine --------------------------------------------

// A volume, or the words of its refusal.
struct Outcome {
  double volume = 0.0;
  std::string refusal;
};

template <class Volume>
Outcome outcomeOf(Volume volume) {
  try {
    return {volume(), ""};
  } catch (const VolumeError& error) {
    return {0.0, error.what()};
  }
}

// name | points | reference | why the fast engine declines it
struct DelegatedCase {
  const char* name;
  std::vector<Values> points;
  Values reference;
  FastDecline declined;
};

const DelegatedCase kDelegated[] = {
    {"an infinite value", {{kInf, 1, 1}, {1, 2, 1}}, {0, 0, 0}, FastDecline::kNotFinite},
    {"infinities that cancel", {{kInf, 1, 1, 1}, {1, kInf, 1, 1}}, {0, 0, 0, 0}, FastDecline::kNotFinite},
    {"an infinite box of zero extent", {{kInf, 0, 1}}, {0, 0, 0}, FastDecline::kNotFinite},
    {"a point below the reference", {{1, 3, 2}, {-1, 1, 4}}, {0, 0, 0}, FastDecline::kBelowReference},
    {"below in five objectives", {{1, 2, 3, 4, 5}, {5, 4, 3, 2, -1}}, {0, 0, 0, 0, 0}, FastDecline::kBelowReference},
    {"below in two objectives", {{2, -3}, {1, 1}}, {0, 0}, FastDecline::kBelowReference},
    {"an infinite reference value", {{1, 1, 1}}, {-kInf, 0, 0}, FastDecline::kNotFinite},
    // Finite, yet out of the double range on the way: computed scaled.
    {"products that overflow", {{1e200, 1e200, 1e-200}}, {0, 0, 0}, FastDecline::kLeftRange},
    {"products that underflow", {{1e-200, 1e-200, 1e300, 1e300}, {1e-201, 1e-199, 1e300, 1e300}}, {0, 0, 0, 0},
     FastDecline::kLeftRange},
    {"overflow in five objectives", {{1e100, 1e100, 1e100, 1e100, 1e-300}, {1, 2, 3, 4, 5}}, {0, 0, 0, 0, 0},
     FastDecline::kLeftRange},
    {"a volume beyond the largest double", {{1e200, 1e200, 1}}, {0, 0, 0}, FastDecline::kLeftRange},
};

TEST(FastVolume, LeavesFrontsOutOfItsRangeToTheDefaultEngine) {
  for (const DelegatedCase& c : kDelegated) {
    const Outcome fast = outcomeOf([&] { return fastVolumeOf(c.points, c.reference); });
    const Outcome standard = outcomeOf([&] { return defaultVolumeOf(c.points, c.reference); });
    EXPECT_EQ(bits(fast.volume), bits(standard.volume)) << c.name << ": " << hex(fast.volume) << " vs "
                                                        << hex(standard.volume);
    EXPECT_EQ(fast.refusal, standard.refusal) << c.name;
  }
}

// The engine itself says why it leaves each of those fronts, on one thread
// and on three; a front it takes says so too.
TEST(FastVolume, DeclinesWithItsReason) {
  for (const DelegatedCase& c : kDelegated) {
    for (const int threads : {1, 3}) {
      OwnedFront front(c.points);
      const FastVolume fast = fastVolume(front.front(), c.reference.data(), fastOnThreads(threads));
      EXPECT_EQ(fast.declined, c.declined) << c.name << ", " << threads << " threads";
      EXPECT_FALSE(fast.taken()) << c.name;
    }
  }
  OwnedFront taken({{1, 3, 2}, {3, 1, 2}, {2, 2, 1}});
  const Values origin{0, 0, 0};
  const FastVolume fast = fastVolume(taken.front(), origin.data(), fastOnThreads(1));
  EXPECT_TRUE(fast.taken());
  EXPECT_EQ(fast.volume, 11.0);
}

// The entry over rows gives the bits of the entry over records and leaves
// the caller's values as they were.
TEST(FastVolume, EntryOverRows) {
  std::mt19937_64 random(53);
  for (int d = 1; d <= 6; ++d) {
    const std::vector<Values> points = randomRealFront(random, d, 50, true);
    std::vector<double> rows;
    for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
    const std::vector<double> before = rows;
    const Values origin(static_cast<std::size_t>(d), 0.0);
    const double overRows = frontVolume(rows.data(), 50, d, origin.data(), fastOnThreads(1));
    EXPECT_EQ(bits(overRows), bits(fastVolumeOf(points, origin))) << d;
    EXPECT_EQ(rows, before);
  }
  const double reference[] = {0.0, 0.0};
  const Options fast = fastOnThreads(1);
  EXPECT_EQ(frontVolume(nullptr, 0, 2, reference, fast), 0.0);
  EXPECT_THROW(frontVolume(nullptr, -1, 2, reference, fast), std::invalid_argument);
  EXPECT_THROW(frontVolume(nullptr, 2, 2, reference, fast), std::invalid_argument);
  const double row[] = {1.0};
  EXPECT_THROW(frontVolume(row, 1, 0, reference, fast), std::invalid_argument);
}

// --- Repeatable bits --------------------------------------------------------------

// The exact bits of each method on non-integer fronts: a change in the
// order of the operations changes some of them, which would break the
// promise that every build gives the same volume.
std::vector<Values> pinnedFront(int d, int count) {
  // Multiples of 2^-21 in [0.25, 0.75), the same on every platform, above
  // the reference 0.125.
  std::mt19937_64 random(41);
  std::vector<Values> points(static_cast<std::size_t>(count), Values(static_cast<std::size_t>(d)));
  for (Values& p : points) {
    for (double& v : p) v = 0.25 + std::ldexp(static_cast<double>(random() % (1u << 20)), -21);
  }
  return points;
}

// objectives | points | bits
struct PinnedCase {
  int objectives;
  int points;
  double expected;
};
const PinnedCase kPinned[] = {
    {2, 50, 0x1.892b5eb154p-2},           {3, 200, 0x1.e05f36533a33fp-3}, {4, 200, 0x1.189a41c066955p-3},
    {5, 100, 0x1.150f9b71200b9p-4},       {6, 80, 0x1.259cd7b903cebp-5},
    {7, 40, 0x1.bd16b8ad09c06p-7},        {10, 30, 0x1.1469967c0f0ebp-10},
};

TEST(FastVolume, PinnedBits) {
  for (const PinnedCase& c : kPinned) {
    const std::vector<Values> points = pinnedFront(c.objectives, c.points);
    const double volume = fastVolumeOf(points, Values(static_cast<std::size_t>(c.objectives), 0.125));
    EXPECT_EQ(bits(volume), bits(c.expected)) << c.objectives << " objectives: " << hex(volume);
  }
}

// Five objectives and more run the front's contributions on threads and
// sum them in the sweep's order: every thread count gives the same bits,
// also on fronts with covered and repeated points.
TEST(FastVolume, SameBitsForEveryThreadCount) {
  std::mt19937_64 random(47);
  // objectives | points
  const int kSizes[][2] = {{5, 700}, {6, 300}, {8, 90}};
  for (const auto& [d, count] : kSizes) {
    std::vector<Values> points = randomRealFront(random, d, count, true);
    const std::vector<Values> cube = randomRealFront(random, d, count / 3, false);
    points.insert(points.end(), cube.begin(), cube.end());
    for (int k = 0; k < count / 10; ++k) points.push_back(points[random() % points.size()]);
    const Values origin(static_cast<std::size_t>(d), 0.0);
    const double one = fastVolumeOf(points, origin, 1);
    // These fronts are small, yet must run on the threads.
    const std::int64_t delay = helperDelayMicroseconds.exchange(0);
    for (const int threads : {2, 3, 4, 7, 16, 1000}) {
      EXPECT_EQ(bits(fastVolumeOf(points, origin, threads)), bits(one))
          << d << " objectives, " << threads << " threads";
    }
    helperDelayMicroseconds = delay;
  }
}

// No state outside the call: fronts computed side by side on several
// threads give the bits that each gives alone.
TEST(FastVolume, ReentrantAcrossThreads) {
  std::mt19937_64 random(43);
  std::vector<std::vector<Values>> fronts;
  std::vector<double> alone;
  for (int d = 2; d <= 7; ++d) {
    fronts.push_back(randomRealFront(random, d, d <= 4 ? 2000 : 120, true));
    alone.push_back(fastVolumeOf(fronts.back(), Values(static_cast<std::size_t>(d), 0.0)));
  }
  std::vector<double> together(fronts.size());
  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < fronts.size(); ++k) {
    workers.emplace_back([&, k] {
      for (int round = 0; round < 3; ++round) together[k] = fastVolumeOf(fronts[k], Values(k + 2, 0.0));
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t k = 0; k < fronts.size(); ++k) {
    EXPECT_EQ(bits(together[k]), bits(alone[k])) << k + 2 << " objectives";
  }
}

}  // namespace
}  // namespace hypervolume::testing
