// The fast engine's entry: what it takes, what it declines, and which
// method measures which front.
#include "fast/fast.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "check.h"
#include "engine/engine.h"
#include "fast/alike.h"
#include "fast/common.h"
#include "fast/methods.h"
#include "fast/quick.h"
#include "fast/slices.h"
#include "fast/staircase2.h"
#include "fast/sweep3.h"
#include "fast/sweep4.h"
#include "tasks/parallel.h"

namespace hypervolume {

namespace {

constexpr int kRangeFlags = FE_OVERFLOW | FE_UNDERFLOW;

// Runs the methods of up to four objectives, which take one thread, with
// one unit of progress.
template <class Method>
double onOneThread(Progress* progress, Method method) {
  if (progress != nullptr) progress->total += 1;
  const double volume = method();
  if (progress != nullptr) progress->done += 1;
  return volume;
}

// One objective: the largest value less the reference; +0 when the largest
// is the reference itself, whatever the signs of their zeros.
double largestValue(Front ps, const double* r) {
  double length = 0.0;
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    const double v = ps.points[i].values[0];
    if (v > r[0]) length = std::max(length, v - r[0]);
  }
  return length;
}

// Clears what a computation given up flagged of the double range (the
// caller has kept the thread's own flags from before the call).
void forgetRangeFlags(std::atomic<bool>& helpersLeftRange) {
  std::feclearexcept(kRangeFlags);
  helpersLeftRange = false;
}

// The quick division's budget (see QuickBudget). On every shape of
// bench/frontgen from 300 to 100,000 points its boxes hold 2 to 5 points
// each and the division is 16 to 30 levels deep, except on the curve,
// whose pivots cut off one end of it: 56 to 140 levels, and from seven
// objectives on its lists outgrow their room on the way (a curve of 10,000
// points in eight objectives, 137 levels, took 20 times the default
// engine's time); in five and six objectives the curve's 83 levels on
// 30,000 points still take 0.15 s, against 5 s for the default engine.
// Beyond the budget the default engine's method takes the front's
// uncovered points.
fast::QuickBudget divisionBudget(int d) { return fast::QuickBudget{40.0, 65536.0, d <= 6 ? 96 : 48}; }

// The default engine's method on the first `count` rows, the uncovered
// points in sweep order (so its bits are those of the set of uncovered
// points), forgetting what it flagged of the double range: it computes
// again, scaled, what leaves it.
double defaultMethod(Front ps, std::int32_t count, const double* reference, const Options& options,
                     std::atomic<bool>& helpersLeftRange) {
  engine::armEngine(count, ps.valueCount, reference);
  const double volume = engine::standardVolume(Front{count, ps.valueCount, ps.points}, options);
  forgetRangeFlags(helpersLeftRange);
  return volume;
}

// The quick division of the first `count` rows within its budget; nothing
// when it is over, with what its arithmetic flagged forgotten (how far it
// got depends on the threads).
std::optional<double> divisionWithin(Front ps, std::int32_t count, const double* reference, const Options& options,
                                     std::atomic<bool>& helpersLeftRange) {
  const int d = ps.valueCount;
  fast::QuickSpace space(count, d);
  const auto volume = fast::quickVolumeWithin(ps.points, count, d, reference, space, threadCount(options),
                                              options.progress, helpersLeftRange, divisionBudget(d));
  if (!volume) forgetRangeFlags(helpersLeftRange);
  return volume;
}

// A front cleaned of covered and repeated points: its uncovered points,
// moved to the front of its rows in sweep order, and the number of distinct
// orders of their objectives (alike.h).
struct Cleaned {
  fast::Uncovered kept;
  int orders;
};

// Cleans ps. The orders of the solid points tell which objectives the
// cleaning need compare; those of the uncovered points, when some went,
// are counted again, so that the count is theirs alone.
Cleaned cleaned(Front ps, const double* reference) {
  const int d = ps.valueCount;
  const std::int32_t solid = fast::keepSolid(ps.points, ps.pointCount, d, reference);
  const std::vector<int> alike = fast::alikeObjectives(ps.points, solid, d);
  fast::SliceSpace slices(solid, d, true);
  const fast::Uncovered kept = fast::keepUncovered(ps.points, solid, d, reference, slices, alike);
  if (kept.uncovered == kept.solid) return {kept, fast::distinctOrders(alike)};
  return {kept, fast::distinctOrders(fast::alikeObjectives(ps.points, kept.uncovered, d))};
}

// From this many objectives on, a degenerate front goes to the default
// engine's method, and a front that may be one is cleaned of covered points
// first. A front is degenerate here when its objectives order its points in
// at most d - 2 distinct ways: its points compare as in a front of two
// objectives fewer, which the default engine's slicing follows (on a curve,
// each point's clipped bit of the others keeps one or two of them: quadratic
// work), while the division's sub-boxes of alike objectives hold the same
// points (on a curve each keeps the half beyond the pivot, so its work grows
// as m^log2(d - 1), and from seven objectives its lists outgrow their room:
// 8 objectives, 3,000 points, 0.35 s against 0.06 s; a surface of two
// degrees of freedom in 10 objectives, 1,000 points: 0.36 s against 0.01 s).
// With one order fewer than objectives (a repeated objective) the division
// measured the faster. In five and six objectives the division is the faster
// on curves (5 objectives, 20,000 points: 0.08 s against 1.7 s).
constexpr int kFirstDegenerateObjectives = 7;

bool degenerate(const Cleaned& front, int d) { return front.orders <= d - 2; }

// Whether the front's uncovered points may be degenerate, from the leader of
// each objective (the solid point of the largest value there, ties by the
// sweep order), found in m d: a leader is uncovered, since a point that
// covers it would lead instead, and objectives alike on the uncovered points
// are alike on the leaders, so leaders of more than d - 2 orders rule it out
// without the cleaning. The leaders are the uncovered points' own (a covered
// or repeated point never leads), so the answer is a function of those. On
// a front that is not degenerate the objectives' leaders differ and so do
// their orders; on a curve two points lead.
bool mayBeDegenerate(Front ps, const double* reference) {
  const int d = ps.valueCount;
  const std::int32_t solid = fast::keepSolid(ps.points, ps.pointCount, d, reference);
  if (solid == 0) return false;
  // Each leader once: a front of few points leads many objectives with each.
  std::vector<std::int32_t> leaderRows(static_cast<std::size_t>(d), 0);
  for (int j = 0; j < d; ++j) {
    std::int32_t& leader = leaderRows[static_cast<std::size_t>(j)];
    for (std::int32_t i = 1; i < solid; ++i) {
      const double* v = ps.points[i].values;
      const double* best = ps.points[leader].values;
      if (v[j] > best[j] || (v[j] == best[j] && fast::sweepsBefore(v, best, d))) leader = i;
    }
  }
  std::sort(leaderRows.begin(), leaderRows.end());
  leaderRows.erase(std::unique(leaderRows.begin(), leaderRows.end()), leaderRows.end());
  std::vector<Point> leaders;
  for (const std::int32_t i : leaderRows) leaders.push_back(ps.points[i]);
  const auto count = static_cast<std::int32_t>(leaders.size());
  return fast::distinctOrders(fast::alikeObjectives(leaders.data(), count, d)) <= d - 2;
}

// Five to ten objectives: the quick division within its budget, or, when
// some box of it is over, the default engine's method on the front's
// uncovered points in sweep order (on the curves that go over, the slicing
// measured slower than it); from kFirstDegenerateObjectives on, a front
// that may be degenerate is cleaned first, and goes to the default engine's
// method when it is. Whether the division is over depends on the uncovered
// points alone: covered or repeated points only add rows to boxes, so a
// front that goes over is measured once more without them, and the method
// is the same for every front of the same uncovered points; so are the
// default engine's bits, on the same points in the same order, for every
// thread count.
double boundedDivision(Front ps, const double* reference, const Options& options,
                       std::atomic<bool>& helpersLeftRange) {
  const int d = ps.valueCount;
  const bool cleanFirst = d >= kFirstDegenerateObjectives && mayBeDegenerate(ps, reference);
  if (!cleanFirst) {
    if (const auto volume = divisionWithin(ps, ps.pointCount, reference, options, helpersLeftRange)) return *volume;
  }
  const Cleaned front = cleaned(ps, reference);
  const std::int32_t uncovered = front.kept.uncovered;
  if (cleanFirst ? !degenerate(front, d) : uncovered < front.kept.solid) {
    if (const auto volume = divisionWithin(ps, uncovered, reference, options, helpersLeftRange)) return *volume;
  }
  return defaultMethod(ps, uncovered, reference, options, helpersLeftRange);
}

// Eleven objectives and more: the slicing, or for a degenerate front the
// default engine's method on its uncovered points (on curves the slicing
// measured 1.3 to 1.4 times its time).
double slicesOrDefault(Front ps, const double* reference, const Options& options,
                       std::atomic<bool>& helpersLeftRange) {
  const int d = ps.valueCount;
  std::int32_t count = ps.pointCount;
  if (mayBeDegenerate(ps, reference)) {
    const Cleaned front = cleaned(ps, reference);
    count = front.kept.uncovered;
    if (degenerate(front, d)) return defaultMethod(ps, count, reference, options, helpersLeftRange);
  }
  const int threads = threadCount(options);
  fast::SliceSpace space(count, d, threads > 1 || spreadProcesses() > 1);
  return fast::sliceVolume(ps.points, count, d, reference, space, threads, options.progress, helpersLeftRange);
}

// The volume by the method for ps's number of objectives.
double methodVolume(Front ps, const double* reference, const Options& options, std::atomic<bool>& helpersLeftRange) {
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  Progress* progress = options.progress;
  switch (fast::methodFor(fast::kVolumeMethods, d)) {
    case fast::Method::kLargest:
      return onOneThread(progress, [&] { return largestValue(ps, reference); });
    case fast::Method::kStaircase: {
      fast::Staircase2Space space(m);
      return onOneThread(progress, [&] { return fast::staircase2(ps.points, m, reference, space); });
    }
    case fast::Method::kSweep3: {
      fast::Sweep3Space space(m);
      return onOneThread(progress, [&] { return fast::sweep3(ps.points, m, reference, space); });
    }
    case fast::Method::kSweep4: {
      fast::Sweep4Space space(m);
      return fast::sweep4(ps.points, m, reference, space, progress);
    }
    case fast::Method::kQuick:
      return boundedDivision(ps, reference, options, helpersLeftRange);
    case fast::Method::kSlices:
    case fast::Method::kDefaultEngine:  // the table covers every count from one on
      break;
  }
  return slicesOrDefault(ps, reference, options, helpersLeftRange);
}

}  // namespace

FastDecline fastDeclineOf(Front ps, const double* reference) {
  const int d = ps.valueCount;
  if (d <= 0) return FastDecline::kNoValues;
  for (int j = 0; j < d; ++j) {
    if (!std::isfinite(reference[j])) return FastDecline::kNotFinite;
  }
  bool below = false;
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    const double* v = ps.points[i].values;
    for (int j = 0; j < d; ++j) {
      if (!std::isfinite(v[j])) return FastDecline::kNotFinite;
      below = below || v[j] < reference[j];
    }
  }
  return below ? FastDecline::kBelowReference : FastDecline::kNone;
}

bool takenByFastEngine(Front ps, const double* reference) {
  return fastDeclineOf(ps, reference) == FastDecline::kNone;
}

FastVolume fastVolume(Front ps, const double* reference, const Options& options) {
  HYPERVOLUME_CHECK(options.threads >= 0);  // checked at the entry
  if (ps.pointCount <= 0) return {};
  if (const FastDecline declined = fastDeclineOf(ps, reference); declined != FastDecline::kNone) {
    return {0.0, declined};
  }

  // A front of finite values can still leave the double range on the way
  // (its products overflow or underflow although the volume fits): the
  // flags tell. The thread's flags are given back as found.
  std::fexcept_t found;
  std::fegetexceptflag(&found, kRangeFlags);
  std::feclearexcept(kRangeFlags);
  std::atomic<bool> helpersLeftRange{false};
  double volume;
  try {
    volume = methodVolume(ps, reference, options, helpersLeftRange);
  } catch (...) {
    std::fesetexceptflag(&found, kRangeFlags);
    throw;
  }
  const bool leftRange = std::fetestexcept(kRangeFlags) != 0 || helpersLeftRange.load();
  std::fesetexceptflag(&found, kRangeFlags);
  if (leftRange) return {0.0, FastDecline::kLeftRange};
  return {volume, FastDecline::kNone};
}

}  // namespace hypervolume
