// The slicing over five objectives and more.
//
// With the points taken by decreasing last value, the volume is the sum of
// the slabs between consecutive last values, each the volume in the other
// objectives of the points taken so far. That lower volume grows by each
// new point's contribution: its box less the part that the earlier points
// cover, which is the volume of their boxes clipped to the new one (its
// dominated bit, as in the default engine's slicing). The recursion goes
// down one objective per level and ends in the four-objective sweep, so its
// depth is the number of objectives, whatever the number of points.
//
// Only the kept points enter a bit: those that no later point covers in
// the lower objectives. A point that a kept one covers adds nothing and is
// dropped at once; the kept points that a new one covers leave, since
// whatever they would add to a later bit, the new point's clipped box
// holds. On fronts the kept points stay few, since the points taken later
// reach further in the lower objectives.
//
// A bit holds only the clipped points that no other one covers, and most
// clipped points are covered: clipped to p, a kept point q equals p except
// in the objectives where it falls short of p, and the clipped points that
// fall short in one objective alone cover every clipped point that falls
// shorter in that objective. Those are found first, in one pass over the
// kept points; what they leave is filtered pairwise.
#include "fast/slices.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "box.h"
#include "fast/common.h"
#include "tasks/cancel.h"
#include "tasks/parallel.h"

namespace hypervolume::fast {

namespace {

std::size_t atLeastOne(std::int32_t count) { return static_cast<std::size_t>(std::max(count, 1)); }

// True when a is at least b in each of the first e values.
bool reaches(const double* a, const double* b, int e) {
  for (int j = 0; j < e; ++j) {
    if (a[j] < b[j]) return false;
  }
  return true;
}

using Shortfalls = SliceSpace::Shortfalls;

class Slicer {
 public:
  Slicer(SliceSpace& space, const double* r) : space_(space), r_(r) {}

  double volume(Point* rows, std::int32_t m, int d, int depth) {
    if (depth == 0) {
      m = prepareFront(rows, m, d);
    } else if (m <= 3) {
      // Most bits deep in the recursion hold a few points, none covering
      // another (and clipped points of solid points are solid).
      if (m <= 1) return m == 0 ? 0.0 : boxVolume(rows[0].values, d);
      return m == 2 ? pairVolume(rows, d) : tripleVolume(rows, d);
    } else if (d > 4) {
      sortForSweep(rows, m, d);
    }
    if (m == 0) return 0.0;
    if (d == 4) return sweep4(rows, m, r_, space_.base);

    std::int32_t keptCount = 0;
    const int e = d - 1;
    Slabs slabs(rows[0].values[e]);
    // A point of the top levels takes long enough for a look at a cancelled
    // call's flag; the flag is found once per level.
    const std::atomic<bool>* const cancel = depth < 2 ? currentCancelFlag() : nullptr;
    for (std::int32_t i = 0; i < m; ++i) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw Cancelled();
      double contribution;
      if (contribute(rows[i].values, d, depth, keptCount, contribution)) slabs.change(contribution, rows[i].values[e]);
    }
    return slabs.close(r_[e]);
  }

  // The front itself: its solid points, in sweep order; their number.
  std::int32_t prepareFront(Point* rows, std::int32_t m, int d) const {
    m = keepSolid(rows, m, d, r_);
    sortForSweep(rows, m, d);
    return m;
  }

  // Point p's contribution, in the first d - 1 objectives, to the kept
  // points of level `depth` (keptCount of them), which p then joins; or
  // false, with nothing changed, when a kept point covers p.
  bool contribute(const double* p, int d, int depth, std::int32_t& keptCount, double& contribution) {
    Level& level = space_.levels[static_cast<std::size_t>(depth)];
    const int e = d - 1;
    const std::int32_t bitCount = makeBit(keptCount, p, e, level);
    if (bitCount < 0) return false;
    const double box = boxVolume(p, e);
    const double* reference = r_;
    r_ = orderForSweep(level, bitCount, p, e);
    const double lower = volume(level.bit.get(), bitCount, e, depth + 1);
    r_ = reference;
    contribution = box - lower;
    std::copy(p, p + e, level.kept.get() + static_cast<std::size_t>(keptCount++) * static_cast<std::size_t>(e));
    return true;
  }

  // Makes the kept points of the top level those of the points before
  // `first` that had not left by then (`leaves`: the step at which each
  // point left the kept points, m when never, -1 when covered); returns
  // their number.
  std::int32_t restoreKept(const Point* rows, std::int32_t first, int e, const std::int32_t* leaves) {
    double* kept = space_.levels[0].kept.get();
    std::int32_t count = 0;
    for (std::int32_t j = 0; j < first; ++j) {
      if (leaves[j] < first) continue;
      double* restored = kept + static_cast<std::size_t>(count++) * static_cast<std::size_t>(e);
      std::copy(rows[j].values, rows[j].values + e, restored);
    }
    return count;
  }

 private:
  using Level = SliceSpace::Level;

  static void sortForSweep(Point* rows, std::int32_t m, int d) {
    std::sort(rows, rows + m, [d](const Point& a, const Point& b) { return sweepsBefore(a.values, b.values, d); });
  }

  std::int32_t makeBit(std::int32_t& keptCount, const double* p, int e, Level& level) const {
    switch (e) {
      case 4: return makeBit<4>(keptCount, p, e, level);
      case 5: return makeBit<5>(keptCount, p, e, level);
      case 6: return makeBit<6>(keptCount, p, e, level);
      case 7: return makeBit<7>(keptCount, p, e, level);
      case 8: return makeBit<8>(keptCount, p, e, level);
      default: return makeBit<0>(keptCount, p, e, level);
    }
  }

  // Writes the kept points clipped to p, in the first e values, that no
  // other clipped point covers, as the level's bit (one of each group of
  // equal ones), and returns their number; drops from the kept points those
  // that p covers. Returns -1, with the kept points as they were, when one
  // of them covers p (then p covers none, since no kept point covers
  // another). E is e when known at compile time, else 0.
  template <int E>
  std::int32_t makeBit(std::int32_t& keptCount, const double* p, int e, Level& level) const {
    const int n = E > 0 ? E : e;
    const std::size_t stride = static_cast<std::size_t>(n);
    double* best = level.best.get();  // per objective, the best value of a point short there alone
    for (int j = 0; j < n; ++j) best[j] = r_[j];
    double* kept = level.kept.get();
    double* slots = level.bitValues.get();
    Shortfalls* shortfalls = level.shortfalls.get();
    std::int32_t count = 0;  // clipped points that fall short in two objectives or more
    std::int32_t stay = 0;
    for (std::int32_t k = 0; k < keptCount; ++k) {
      const double* o = kept + static_cast<std::size_t>(k) * stride;
      const Shortfalls s = shortfallsOf<E>(o, p, best, n);
      if (s.count == 0) return -1;
      if (s.beyond) {
        double* to = kept + static_cast<std::size_t>(stay) * stride;
        if (to != o) {
          for (int j = 0; j < n; ++j) to[j] = o[j];
        }
        ++stay;
      }
      if (s.count == 1) {
        best[s.at] = std::max(best[s.at], o[s.at]);
      } else if (!s.covered) {
        double* clipped = slots + static_cast<std::size_t>(count) * stride;
        for (int j = 0; j < n; ++j) clipped[j] = o[j] < p[j] ? o[j] : p[j];
        shortfalls[count++] = s;
      }
    }
    keptCount = stay;

    // The candidates again, against the final best points, then pairwise:
    // bit slots [0, c) are retained. A clipped point covers another only if
    // it falls short in no objective where the other does not.
    Point* bit = level.bit.get();
    std::uint64_t* retainedMask = level.retainedMask.get();
    std::int32_t c = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      double* candidate = slots + static_cast<std::size_t>(i) * stride;
      const std::uint64_t mask = shortfalls[i].mask;
      bool dropped = false;
      for (int j = 0; j < n; ++j) dropped = dropped | ((candidate[j] < p[j]) & (candidate[j] <= best[j]));
      for (std::int32_t t = 0; t < c && !dropped;) {
        const std::uint64_t other = retainedMask[t];
        if ((other & ~mask) == 0 && reaches(bit[t].values, candidate, n)) {
          dropped = true;
        } else if ((mask & ~other) == 0 && reaches(candidate, bit[t].values, n)) {
          --c;
          bit[t] = bit[c];
          retainedMask[t] = retainedMask[c];
        } else {
          ++t;
        }
      }
      if (dropped) continue;
      bit[c] = Point{candidate};
      retainedMask[c++] = mask;
    }
    // The best points that fall short alone: p but for one objective.
    for (int j = 0; j < n; ++j) {
      if (!(best[j] > r_[j])) continue;
      double* single = slots + static_cast<std::size_t>(count++) * stride;
      std::copy(p, p + n, single);
      single[j] = best[j];
      bit[c++] = Point{single};
    }
    return c;
  }

  // Where a kept point o falls short of p, and whether the best point so far
  // that falls short alone (in one of those objectives) covers it clipped.
  // With E known, as bit masks without a branch; the mask is all ones
  // (telling nothing) beyond 64 objectives.
  template <int E>
  static Shortfalls shortfallsOf(const double* o, const double* p, const double* best, int n) {
    Shortfalls s{};
    if constexpr (E > 0) {
      std::uint64_t low = 0;
      std::uint64_t over = 0;
#pragma GCC unroll 8
      for (int j = 0; j < E; ++j) {
        const bool isShort = o[j] < p[j];
        s.mask |= std::uint64_t{isShort} << j;
        s.count += isShort;
        s.at = isShort ? j : s.at;
        low |= std::uint64_t{o[j] <= best[j]} << j;
        over |= std::uint64_t{o[j] > p[j]} << j;
      }
      s.covered = (s.mask & low) != 0;
      s.beyond = over != 0;
    } else {
      for (int j = 0; j < n; ++j) {
        const bool isShort = o[j] < p[j];
        s.count += isShort;
        s.at = isShort ? j : s.at;
        s.covered = s.covered | (isShort & (o[j] <= best[j]));
        s.beyond = s.beyond | (o[j] > p[j]);
        if (j < 64) s.mask |= std::uint64_t{isShort} << j;
      }
      if (n > 64) s.mask = ~std::uint64_t{0};
    }
    return s;
  }

  // Objective ordering: the bit is swept down the objective in which the
  // fewest of its points reach p (the others are clipped to p's value
  // there, so they all meet in the first slab), which measured fastest of
  // the orders tried. Swaps that objective's values with the last ones in
  // the bit and returns the reference point in the bit's order.
  const double* orderForSweep(Level& level, std::int32_t count, const double* p, int e) const {
    double* reference = level.bitReference.get();
    std::copy(r_, r_ + e, reference);
    if (count <= 3) return reference;  // measured without a sweep
    std::int32_t* reaching = level.reaching.get();
    std::fill(reaching, reaching + e, 0);
    const Point* bit = level.bit.get();
    for (std::int32_t k = 0; k < count; ++k) {
      for (int j = 0; j < e; ++j) reaching[j] += bit[k].values[j] == p[j];
    }
    int sweep = e - 1;
    for (int j = e - 2; j >= 0; --j) {
      if (reaching[j] < reaching[sweep]) sweep = j;
    }
    if (sweep != e - 1) {
      for (std::int32_t k = 0; k < count; ++k) std::swap(bit[k].values[sweep], bit[k].values[e - 1]);
      std::swap(reference[sweep], reference[e - 1]);
    }
    return reference;
  }

  // Two points of a bit (no one covers another): both boxes less their
  // common part; the sum of the boxes does not depend on their order.
  double pairVolume(const Point* rows, int d) const {
    const double* a = rows[0].values;
    const double* b = rows[1].values;
    return (boxVolume(a, d) + boxVolume(b, d)) - commonVolume(a, b, b, d);
  }

  // Three points of a bit, by inclusion and exclusion, taken in sweep order
  // so that the sums do not depend on the order of the bit. The union is at
  // least the largest box, so the seven terms cancel little.
  double tripleVolume(Point* rows, int d) const {
    std::sort(rows, rows + 3, [d](const Point& x, const Point& y) { return sweepsBefore(x.values, y.values, d); });
    const double* a = rows[0].values;
    const double* b = rows[1].values;
    const double* c = rows[2].values;
    const double boxes = (boxVolume(a, d) + boxVolume(b, d)) + boxVolume(c, d);
    const double pairs = (commonVolume(a, b, b, d) + commonVolume(a, c, c, d)) + commonVolume(b, c, c, d);
    return (boxes - pairs) + commonVolume(a, b, c, d);
  }

  // The box of the componentwise minimum of a, b and c.
  double commonVolume(const double* a, const double* b, const double* c, int d) const {
    return boxProduct(d, [&](int j) { return std::min(a[j], std::min(b[j], c[j])) - r_[j]; });
  }

  double boxVolume(const double* p, int e) const { return boxOf(p, e, r_); }

  SliceSpace& space_;
  const double* r_;  // the reference point, in the objective order of the level at work
};

}  // namespace

// Levels: a bit has fewer points than the front it is built from, and a bit
// of three points or fewer is measured without one, so a front of m points
// needs at most m - 3 levels, however many objectives it has.
SliceSpace::SliceSpace(std::int32_t capacity, int objectives, bool top)
    : levels(new Level[static_cast<std::size_t>(levelCount(capacity, objectives))]), base(capacity) {
  const std::size_t slots = atLeastOne(capacity);
  if (top) {
    leaves.reset(new std::int32_t[slots]);
    keptIndex.reset(new std::int32_t[slots]);
    contributions.reset(new double[slots]);
  }
  for (int t = 0; t < levelCount(capacity, objectives); ++t) {
    const std::size_t lower = static_cast<std::size_t>(objectives - t - 1);
    Level& level = levels[static_cast<std::size_t>(t)];
    level.kept.reset(new double[slots * lower]);
    level.bit.reset(new Point[slots]);
    // Every kept point gives the bit one slot at most.
    level.bitValues.reset(new double[slots * lower]);
    level.best.reset(new double[lower]);
    level.bitReference.reset(new double[lower]);
    level.reaching.reset(new std::int32_t[lower]);
    level.shortfalls.reset(new Shortfalls[slots]);
    level.retainedMask.reset(new std::uint64_t[slots]);
  }
}

int SliceSpace::levelCount(std::int32_t capacity, int objectives) {
  return std::max(1, std::min(objectives - 4, capacity - 3));
}

// --- The top level on several threads ---------------------------------------------
//
// The contributions of the front's points are independent of each other
// once the kept points before each one are known, and those depend on
// dominance alone: a first pass, on one thread, follows the kept points
// without measuring anything and notes when each one leaves. Then the
// front is cut into chunks, which the project's task driver (parallel.h)
// hands to threads; each restores the kept points at its chunk's start and
// computes the chunk's contributions as the one-thread path would, bit for
// bit, in a space of its own. The slabs are summed last, in the sweep's
// order, so the volume has the same bits for every number of threads.

namespace {

std::vector<int> everyObjective(int e) {
  std::vector<int> all(static_cast<std::size_t>(e));
  for (int j = 0; j < e; ++j) all[static_cast<std::size_t>(j)] = j;
  return all;
}

// Notes, for each point of the sorted front, the step at which it leaves
// the kept points (m when it never does), or -1 when a kept point covers it.
// The kept points are followed in the first e objectives, compared in those
// of `compared` alone (the others order the points as one of these does).
void followKept(const Point* rows, std::int32_t m, int e, const std::vector<int>& compared, double* kept,
                std::int32_t* keptIndex, std::int32_t* leaves) {
  std::int32_t keptCount = 0;
  for (std::int32_t i = 0; i < m; ++i) {
    const double* p = rows[i].values;
    std::int32_t stay = 0;
    bool covered = false;
    for (std::int32_t k = 0; k < keptCount && !covered; ++k) {
      const double* o = kept + static_cast<std::size_t>(k) * static_cast<std::size_t>(e);
      bool beyond = false;
      covered = true;
      for (const int j : compared) {
        beyond = beyond | (o[j] > p[j]);
        covered = covered & (o[j] >= p[j]);
      }
      if (covered) break;
      if (!beyond) {
        leaves[keptIndex[k]] = i;  // p covers it
        continue;
      }
      if (stay != k) {
        std::copy(o, o + e, kept + static_cast<std::size_t>(stay) * static_cast<std::size_t>(e));
        keptIndex[stay] = keptIndex[k];
      }
      ++stay;
    }
    if (covered) {
      leaves[i] = -1;  // and no kept point left: none covers another
      continue;
    }
    keptCount = stay;
    std::copy(p, p + e, kept + static_cast<std::size_t>(keptCount) * static_cast<std::size_t>(e));
    keptIndex[keptCount++] = i;
    leaves[i] = m;
  }
}

// A helper thread's space, for the one run it helps with: the task driver
// starts helpers for a run and ends them with it.
thread_local std::unique_ptr<SliceSpace> helperSpace;

}  // namespace

namespace {

// Marks, on a sorted front whose objectives have at most three orders, the
// points that an earlier one covers (-1 in `leaves`) and the others (m).
// Every earlier point is at least p's in the last objective, so in every
// objective of its order; it covers p when it is also at least p's in the
// `others`, the first objective of each other order (two at most). The
// staircase of the earlier uncovered points in those two answers that in
// log m: by the first value ascending, the second strictly descending.
void markOnStaircase(const Point* rows, std::int32_t m, const std::vector<int>& others, std::int32_t* leaves) {
  const int a = others.empty() ? -1 : others[0];
  const int b = others.size() < 2 ? -1 : others[1];
  const auto value = [](const double* p, int j) { return j < 0 ? 0.0 : p[j]; };
  std::map<double, double> staircase;
  for (std::int32_t i = 0; i < m; ++i) {
    const double* p = rows[i].values;
    const double x = value(p, a);
    const double y = value(p, b);
    auto next = staircase.lower_bound(x);
    if (next != staircase.end() && next->second >= y) {
      leaves[i] = -1;
      continue;
    }
    leaves[i] = m;
    while (next != staircase.begin() && std::prev(next)->second <= y) next = staircase.erase(std::prev(next));
    if (next != staircase.end() && next->first == x) next = staircase.erase(next);
    staircase.emplace_hint(next, x, y);
  }
}

}  // namespace

Uncovered keepUncovered(Point* rows, std::int32_t m, int d, const double* r, SliceSpace& space,
                        const std::vector<int>& alike) {
  const std::int32_t solid = Slicer(space, r).prepareFront(rows, m, d);
  if (solid == 0) return Uncovered{0, 0};
  std::int32_t* leaves = space.leaves.get();
  std::vector<int> compared;  // the first objective of each order, before the last objective
  std::vector<int> others;    // the same, but for the last objective's order
  for (int j = 0; j + 1 < d; ++j) {
    if (alike[static_cast<std::size_t>(j)] != j) continue;
    compared.push_back(j);
    if (alike[static_cast<std::size_t>(d - 1)] != j) others.push_back(j);
  }
  if (others.size() <= 2) {
    markOnStaircase(rows, solid, others, leaves);
  } else {
    followKept(rows, solid, d - 1, compared, space.levels[0].kept.get(), space.keptIndex.get(), leaves);
  }
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < solid; ++i) {
    if (leaves[i] >= 0) std::swap(rows[kept++], rows[i]);
  }
  return Uncovered{solid, kept};
}

double sliceVolume(Point* rows, std::int32_t m, int d, const double* r, SliceSpace& space, int threads,
                   Progress* progress, std::atomic<bool>& helpersLeftRange) {
  // Below a few chunks per thread the threads would cost more than they save.
  // Over processes, every thread of every process counts.
  const int workers = threads * spreadProcesses();
  if (workers <= 1 || m < 8 * workers) {
    if (progress != nullptr) progress->total += 1;
    const double volume = Slicer(space, r).volume(rows, m, d, 0);
    if (progress != nullptr) progress->done += 1;
    return volume;
  }
  const std::int32_t capacity = m;
  m = Slicer(space, r).prepareFront(rows, m, d);
  if (m == 0) return 0.0;
  const int e = d - 1;
  std::int32_t* leaves = space.leaves.get();
  double* contributions = space.contributions.get();
  followKept(rows, m, e, everyObjective(e), space.levels[0].kept.get(), space.keptIndex.get(), leaves);

  // Task t is chunk chunks - 1 - t: later chunks hold more kept points and
  // cost more, and the driver hands out tasks in index order.
  const std::int32_t chunks = std::min<std::int32_t>(m, 8 * workers);
  const auto firstOf = [m, chunks](std::int32_t c) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m) * c / chunks);
  };
  // A task's results, for other processes: its chunk's contributions.
  const TaskResults results{
      [&](std::int32_t task) { return static_cast<std::size_t>(firstOf(chunks - task) - firstOf(chunks - 1 - task)); },
      [&](std::int32_t task, double* out) {
        const std::int32_t c = chunks - 1 - task;
        std::copy(contributions + firstOf(c), contributions + firstOf(c + 1), out);
      },
      [&](std::int32_t task, const double* in) {
        const std::int32_t c = chunks - 1 - task;
        std::copy(in, in + (firstOf(c + 1) - firstOf(c)), contributions + firstOf(c));
      }};
  runIndexedTasks(
      chunks, threads, [capacity, d] { helperSpace = std::make_unique<SliceSpace>(capacity, d); },
      [&](std::int32_t task) {
        const std::int32_t c = chunks - 1 - task;
        Slicer slicer(helperSpace ? *helperSpace : space, r);
        std::int32_t keptCount = slicer.restoreKept(rows, firstOf(c), e, leaves);
        for (std::int32_t i = firstOf(c); i < firstOf(c + 1); ++i) {
          if (leaves[i] >= 0) slicer.contribute(rows[i].values, d, 0, keptCount, contributions[i]);
        }
        // Helpers start with their flags clear; the calling thread's own
        // are read by the caller.
        if (helperSpace && std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW) != 0) helpersLeftRange = true;
      },
      progress, [&](std::int32_t task) { return std::int64_t{firstOf(chunks - task) - firstOf(chunks - 1 - task)}; },
      &results);

  Slabs slabs(rows[0].values[e]);
  for (std::int32_t i = 0; i < m; ++i) {
    if (leaves[i] >= 0) slabs.change(contributions[i], rows[i].values[e]);
  }
  return slabs.close(r[e]);
}

}  // namespace hypervolume::fast
