// The divide and conquer of the improved quick hypervolume, after the
// description of Jaszkiewicz ("Improved quick hypervolume algorithm",
// Computers & Operations Research 90, 2018), in the maximising orientation.
//
// A box [lower, upper] of the objective space holds the points that reach
// into it (every value above `lower`), each clipped to `upper`. The pivot,
// the clipped point of the largest volume in the box, covers [lower, p];
// what the box holds beyond it falls into d disjoint sub-boxes, one per
// objective i, taken in turn: objective i above p's value (lower raised to
// p's), the objectives taken before i at most p's (upper lowered to p's),
// the rest as in the box. A point reaches into sub-box i exactly when its
// value i exceeds p's, so every point that p covers drops out, and each
// sub-box is measured the same way. The volume of the box is p's box plus
// the sub-boxes' volumes, added in the order they are taken.
//
// The order of the objectives is this project's own choice: the widest gap
// between the box's upper corner and p first (see byWidestGap). The sub-box
// taken first is the least clipped; those taken last are clipped in most
// objectives, where more of their points fall under others and drop out
// sooner. Taken so, the division makes a quarter to two thirds fewer
// boxes than in the objectives' own order on the shapes of bench/frontgen
// (as many on the curve).
//
// Why its bits depend on the set of points alone: the pivot is chosen by
// volume, ties by the sweep order of the clipped values, and a sub-box's
// points are a function of the box; a point that another one covers goes
// into no sub-box its coverer misses and is never chosen over it, so it
// drops out, once the coverer is the pivot, without having changed a term.
// Repeated points are covered points. The lists of the sub-boxes are only
// how their points are found: a sub-box whose list does not fit the space
// filters the list of the nearest box above it that has one instead, with
// the same terms.
//
// The division runs on an explicit stack, so no recursion is deeper than a
// call; it is as deep as the front has points at worst, and the space holds
// that many levels.
#include "fast/quick.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "box.h"
#include "check.h"
#include "tasks/cancel.h"
#include "tasks/parallel.h"

namespace hypervolume::fast {

namespace {

std::size_t atLeastOne(std::int32_t count) { return static_cast<std::size_t>(std::max(count, 1)); }

// Objectives up to which a box of three to kMostInlinePoints points is
// measured inline.
constexpr int kMostInline = 16;

// Points up to which a box is measured inline (within kMostInline
// objectives): the boxes of few points are most of the division's, and a
// level of the stack costs more than the box.
constexpr int kMostInlinePoints = 8;

// Objectives that the division takes (see QuickSpace).
constexpr int kMostObjectives = 64;

// Rows of values that the lists hold per point of the front: the front's
// own and those of the sub-boxes on the way down. A sub-box's rows are at
// most its box's less the pivot, so the stack of lists can outgrow any
// multiple of the front; on fronts that bulge it peaks near two, on fronts
// that sag towards the reference point near ten, and on curves higher. A
// sub-box that finds no room filters the rows of the box above that has
// some, reading them all for every box below it: with the room of four
// rows a point the fronts that sag read hundreds of rows per box and took
// ten to forty times the default engine's time. The room is capped for
// large fronts, never below kLeastListsPerPoint.
constexpr std::size_t kListsPerPoint = 16;
constexpr std::size_t kLeastListsPerPoint = 4;
constexpr std::size_t kMostListDoubles = std::size_t{1} << 25;

std::size_t listRoom(std::int32_t capacity, int objectives) {
  const std::size_t front = atLeastOne(capacity) * static_cast<std::size_t>(objectives);
  return std::max(front * kLeastListsPerPoint, std::min(front * kListsPerPoint, kMostListDoubles));
}

using Frame = QuickSpace::Frame;

using Tally = QuickTally;

// The order in which a box with this pivot takes its sub-boxes: the
// objectives `open` accepts where the box's upper corner lies beyond the
// pivot, the widest gap upper - pivot first, the lowest objective first
// among equal gaps; written to `order`, their number returned. Every path
// of the division (a box's own rows, filtered rows, the boxes of a few
// points measured inline, the cut for threads) takes its sub-boxes
// in this order, so a box's terms are the same whichever path measures
// it. A gap never leaves the double range where the division's own boxes
// do not: the upper corner is +inf, or an ancestor pivot's value whose box,
// down to a lower corner at or below this pivot, was measured already.
template <class Open>
int byWidestGap(int d, const double* upper, const double* pivot, Open open, std::uint8_t* order) {
  double gaps[kMostObjectives];
  int count = 0;
  for (int j = 0; j < d; ++j) {  // without a branch per objective
    order[count] = static_cast<std::uint8_t>(j);
    gaps[count] = upper[j] - pivot[j];
    count += static_cast<int>(upper[j] > pivot[j]) & static_cast<int>(open(j));
  }
  for (int next = 1; next < count; ++next) {  // insertion, so equal gaps keep their objectives' order
    const double gap = gaps[next];
    const std::uint8_t objective = order[next];
    int k = next;
    for (; k > 0 && gap > gaps[k - 1]; --k) {
      gaps[k] = gaps[k - 1];
      order[k] = order[k - 1];
    }
    gaps[k] = gap;
    order[k] = objective;
  }
  return count;
}

int byWidestGap(int d, const double* upper, const double* pivot, std::uint8_t* order) {
  return byWidestGap(d, upper, pivot, [](int) { return true; }, order);
}

// The rule that bounds the division's work: true when the tally of a box
// and the boxes below it reads more rows per box than the budget allows.
bool overBudget(const Tally& tally, const QuickBudget& budget) {
  return static_cast<double>(tally.rows) > budget.rowsPerBox * static_cast<double>(tally.boxes) + budget.slack;
}

// D is the number of objectives when known at compile time, else 0.
template <int D>
class Quick {
 public:
  Quick(QuickSpace& space, int d, const QuickBudget* budget = nullptr, std::atomic<bool>* overrun = nullptr)
      : budget_(budget),
        overrun_(overrun),
        lists_(space.lists.get()),
        picked_(space.picked.get()),
        listCapacity_(static_cast<std::int64_t>(space.listCapacity)),
        boxes_(space.boxes.get()),
        frames_(space.frames.get()),
        tallies_(space.tallies.get()),
        orders_(space.orders.get()),
        d_(D > 0 ? D : d) {}

  // The volume of the box [lower, upper] holding the points of the first
  // `count` rows of `lists` that reach into it (all of them when `exact`).
  // With a budget, a box below whose tally is over it stops the division:
  // the overrun flag is set and the volume is not to be used (nor is it
  // when the flag was set by another thread).
  double measure(const double* lower, const double* upper, std::int32_t count, bool exact, int levelsAbove = 0) {
    const std::size_t n = stride();
    levelsAbove_ = levelsAbove;
    std::copy(lower, lower + n, lowerAt(0));
    std::copy(upper, upper + n, upperAt(0));
    frames_[0] = Frame{0, count, static_cast<std::int64_t>(count) * static_cast<std::int64_t>(n), exact, 0, -1, 0.0, -1, 0};
    tallies_[0] = Tally{};
    std::int32_t depth = 0;
    // A cancelled call stops at the next box of the top levels, each of
    // which takes far longer than the look at the flag.
    const std::atomic<bool>* const cancel = currentCancelFlag();
    for (;;) {
      if (depth < 3 && cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw Cancelled();
      Frame& frame = frames_[depth];
      if (frame.next < 0 && !choosePivot(depth)) return 0.0;  // only the top can be empty
      if (descend(depth)) {
        ++depth;
        if (!withinDepth(frames_[depth].levels)) {
          overrun_->store(true, std::memory_order_relaxed);
          return 0.0;
        }
        continue;
      }
      // Every sub-box measured: the box's volume goes to the box above.
      const double volume = frame.sum;
      if (budget_ != nullptr && stopped(tallies_[depth])) {
        for (; depth > 0; --depth) tallies_[depth - 1].add(tallies_[depth]);  // what was measured
        return 0.0;
      }
      if (depth == 0) return volume;
      --depth;
      frames_[depth].sum = frames_[depth].sum + volume;
      tallies_[depth].add(tallies_[depth + 1]);
    }
  }

  // The tally of the last box measured, the whole box of `measure`.
  const Tally& tally() const { return tallies_[0]; }

  // Whether the division stops at a box of this tally: over the budget
  // (the flag is set for every thread) or stopped by another thread.
  bool stopped(const Tally& tally) const {
    if (overBudget(tally, *budget_)) {
      overrun_->store(true, std::memory_order_relaxed);
      return true;
    }
    return overrun_->load(std::memory_order_relaxed);
  }

  double* lowerAt(std::int32_t depth) { return boxes_ + static_cast<std::size_t>(depth) * 3 * stride(); }
  double* upperAt(std::int32_t depth) { return lowerAt(depth) + stride(); }
  double* pivotAt(std::int32_t depth) { return lowerAt(depth) + 2 * stride(); }
  std::uint8_t* orderAt(std::int32_t depth) { return orders_ + static_cast<std::size_t>(depth) * stride(); }

 public:
  int objectives() const { return D > 0 ? D : d_; }
  std::size_t stride() const { return static_cast<std::size_t>(objectives()); }
  const double* row(const Frame& frame, std::int32_t k) const {
    return lists_ + frame.list + static_cast<std::int64_t>(k) * static_cast<std::int64_t>(stride());
  }

  // Calls f with each member of the box of level `depth`, its values not
  // yet clipped to the box when the list is not exact.
  template <class F>
  void forEachMember(std::int32_t depth, F&& f) {
    const Frame& frame = frames_[depth];
    if (frame.exact) {
      for (std::int32_t k = 0; k < frame.count; ++k) f(row(frame, k));
      return;
    }
    const double* lower = lowerAt(depth);
    const int n = objectives();
    for (std::int32_t k = 0; k < frame.count; ++k) {
      const double* q = row(frame, k);
      bool inside = true;
      for (int j = 0; j < n; ++j) inside = inside & (q[j] > lower[j]);
      if (inside) f(q);
    }
  }

  // The volume of q, clipped to upper, above lower.
  double clippedVolume(const double* q, const double* lower, const double* upper) const {
    return boxProduct(objectives(), [&](int j) { return std::min(q[j], upper[j]) - lower[j]; });
  }

  // True when q clipped comes before o clipped in the sweep order.
  bool clippedBefore(const double* q, const double* o, const double* upper) const {
    for (int j = objectives() - 1; j >= 0; --j) {
      const double a = std::min(q[j], upper[j]);
      const double b = std::min(o[j], upper[j]);
      if (a != b) return a > b;
    }
    return false;
  }

  // Whether (volume, q) beats the best so far: by volume, ties by the sweep
  // order, so that the choice depends on the values alone.
  bool beats(double volume, const double* q, double bestVolume, const double* best, const double* upper) const {
    if (best == nullptr) return true;
    // Ties are rare: the comparison of volumes alone, without a branch on it.
    if (volume == bestVolume) [[unlikely]] return clippedBefore(q, best, upper);
    return volume > bestVolume;
  }

 private:
  // Sets the pivot of the box of level `depth` and the frame's sum to its
  // box. False when the box holds no point.
  // A box whose members are found by filtering gets its own rows, clipped,
  // where they fit.
  bool choosePivot(std::int32_t depth) {
    Frame& frame = frames_[depth];
    const double* upper = upperAt(depth);
    const double* best = nullptr;
    double bestVolume = 0.0;
    std::int32_t members = frame.count;
    if (frame.exact && frame.pivot >= 0) {
      best = row(frame, frame.pivot);
      bestVolume = frame.sum;
    } else {
      members = 0;
      const double* lower = lowerAt(depth);
      const int n = objectives();
      const std::int64_t width = static_cast<std::int64_t>(stride());
      const bool copy = !frame.exact && frame.top + static_cast<std::int64_t>(frame.count) * width <= listCapacity_;
      double* out = lists_ + frame.top;
      std::int32_t count = 0;
      forEachMember(depth, [&](const double* q) {
        ++members;
        const double volume = clippedVolume(q, lower, upper);
        if (copy) {
          double* clipped = out + static_cast<std::int64_t>(count++) * width;
          for (int j = 0; j < n; ++j) clipped[j] = std::min(q[j], upper[j]);
          q = clipped;
        }
        if (beats(volume, q, bestVolume, best, upper)) {
          best = q;
          bestVolume = volume;
        }
      });
      if (copy) {
        frame.list = frame.top;
        frame.count = count;
        frame.top = frame.top + static_cast<std::int64_t>(count) * width;
        frame.exact = true;
      }
    }
    frame.sum = 0.0;
    frame.next = 0;
    frame.sides = 0;  // no sub-box, unless a pivot is found
    if (best == nullptr) return false;
    tallies_[depth] = Tally{members, 1};
    const int n = objectives();
    double* pivot = pivotAt(depth);
    for (int j = 0; j < n; ++j) pivot[j] = std::min(best[j], upper[j]);
    frame.sum = bestVolume;
    frame.sides = static_cast<std::int8_t>(byWidestGap(n, upper, pivot, orderAt(depth)));
    return true;
  }

  // The budget's depth of a sub-box of `frame` with `members` points: one
  // level more only for a sub-box of more points than a box of three, so
  // that one filtered for want of room counts as the same sub-box measured
  // in one step from its clipped rows. Boxes of four points or more keep
  // their levels when measured inline (inlineWithinBudget), so the depth
  // at which the division stops does not depend on how they are measured.
  std::int32_t levelsBelow(const Frame& frame, std::int32_t members) const {
    const std::int32_t inOneStep = objectives() <= kMostInline ? 3 : 2;
    return frame.levels + (members > inOneStep ? 1 : 0);
  }

  // Whether a box this many levels below the top of `measure` is within
  // the budget's depth.
  bool withinDepth(std::int32_t levels) const {
    return budget_ == nullptr || levels + levelsAbove_ <= budget_->depth;
  }

  // Whether a sub-box of `frame` with `members` points, measured inline,
  // stops nowhere in the budget, so that the division stops at the same
  // box as it would have on the stack: its boxes of four points or more are
  // levels (levelsBelow), one per point beyond three at most, and no box
  // below it reads more rows per box than it has points.
  bool inlineWithinBudget(const Frame& frame, std::int32_t members) const {
    if (members <= 3) return true;
    if (budget_ == nullptr) return true;
    return budget_->rowsPerBox >= members && budget_->slack >= 0.0 && withinDepth(frame.levels + members - 3);
  }

  // Sets up the next sub-box of level `depth` that is not measured inline
  // as level depth + 1, its rows clipped and its pivot found on the way
  // where they fit, and returns true; adds the volumes of the sub-boxes
  // of fewer points to the sum, with the terms the division would find for
  // them. False when no sub-box is left. The box's upper corner is lowered
  // to the pivot in each objective once its sub-box is taken.
  bool descend(std::int32_t depth) {
    Frame& frame = frames_[depth];
    const int n = objectives();
    const std::int64_t width = static_cast<std::int64_t>(stride());
    const double* lower = lowerAt(depth);
    double* upper = upperAt(depth);
    const double* pivot = pivotAt(depth);
    const std::uint8_t* order = orderAt(depth);
    while (frame.next < frame.sides) {
      const int i = order[frame.next++];
      double* childLower = lowerAt(depth + 1);
      double* childUpper = upperAt(depth + 1);
      const auto setBox = [&] {
        std::copy(lower, lower + n, childLower);
        std::copy(upper, upper + n, childUpper);
        childLower[i] = pivot[i];
      };
      const double limit = pivot[i];
      const std::int64_t start = frame.top;
      Frame& child = frames_[depth + 1];

      if (!frame.exact) {
        setBox();
        upper[i] = limit;
        // Members are found by filtering: the sub-box filters the same rows.
        std::int32_t count = 0;
        forEachMember(depth, [&](const double* q) { count += q[i] > limit; });
        if (count == 0) continue;
        child = Frame{frame.list, frame.count, frame.top, false, 0, -1, 0.0, -1, levelsBelow(frame, count)};
        return true;
      }

      // The members that reach into the sub-box, without a branch per row.
      std::int32_t* picked = picked_;
      std::int32_t count = 0;
      const double* rows = lists_ + frame.list;
      for (std::int32_t k = 0; k < frame.count; ++k) {
        picked[count] = k;
        count += rows[static_cast<std::int64_t>(k) * width + i] > limit;
      }
      if (count == 0) {
        upper[i] = limit;
        continue;
      }
      setBox();
      upper[i] = limit;
      if (count == 1) {
        frame.sum = frame.sum + clippedVolume(row(frame, picked[0]), childLower, childUpper);
        tallies_[depth].add(Tally{1, 1});
        continue;
      }
      if (start + static_cast<std::int64_t>(count) * width > listCapacity_) {
        child = Frame{frame.list, frame.count, frame.top, false, 0, -1, 0.0, -1, levelsBelow(frame, count)};
        return true;
      }
      double* out = lists_ + start;
      std::int32_t best = 0;
      double bestVolume = 0.0;
      for (std::int32_t c = 0; c < count; ++c) {
        const double* q = row(frame, picked[c]);
        double* clipped = out + static_cast<std::int64_t>(c) * width;
        for (int j = 0; j < n; ++j) clipped[j] = std::min(q[j], childUpper[j]);
        const double volume = boxProduct(n, [&](int j) { return clipped[j] - childLower[j]; });
        const bool wins = c == 0 || beats(volume, clipped, bestVolume, out + best * width, childUpper);
        best = wins ? c : best;  // a select, not a branch on the volumes
        bestVolume = wins ? volume : bestVolume;
      }
      if (count == 2) {
        frame.sum = frame.sum + pairVolume(out, best, bestVolume, childLower, childUpper, tallies_[depth]);
        continue;
      }
      if (count <= kMostInlinePoints && n <= kMostInline && inlineWithinBudget(frame, count)) {
        frame.sum = frame.sum + inlineVolume(count, out, best, bestVolume, childLower, childUpper, tallies_[depth]);
        continue;
      }
      child = Frame{start, count, start + count * width, true, 0, -1, bestVolume, best, levelsBelow(frame, count)};
      return true;
    }
    return false;
  }

  // The volume of a sub-box of two clipped rows, as the division finds it:
  // the pivot's box, then for each objective where the other row reaches
  // beyond the pivot, in the division's order, the other row's box in that
  // sub-box. Only the objectives where the other row reaches beyond the
  // pivot are lowered to it (elsewhere the row is at or below it already).
  // Its boxes and rows go to `tally`.
  double pairVolume(const double* rows, std::int32_t best, double bestVolume, const double* lower,
                    const double* upper, Tally& tally) const {
    const int n = objectives();
    const double* p = rows + best * static_cast<std::int64_t>(stride());
    const double* q = rows + (1 - best) * static_cast<std::int64_t>(stride());
    double sum = bestVolume;
    tally.add(Tally{2, 1});
    std::uint8_t order[kMostObjectives];
    const int sides = byWidestGap(n, upper, p, [&](int j) { return q[j] > p[j]; }, order);
    double top[kMostObjectives];
    // A loop, not std::copy: g++ cannot bound n there and warns of an overflow.
    for (int j = 0; j < n; ++j) top[j] = q[j];
    for (int k = 0; k < sides; ++k) {
      const int i = order[k];
      tally.add(Tally{1, 1});
      sum = sum + boxProduct(n, [&](int j) { return top[j] - (j == i ? p[i] : lower[j]); });
      top[i] = p[i];
    }
    return sum;
  }

  // The volume of a sub-box of `count` clipped rows, from two to
  // kMostInlinePoints, as the division finds it, by a function for each
  // count, so that the loops over rows have known bounds. Its boxes and
  // rows go to `tally`.
  template <int K = 2>
  double inlineVolume(std::int32_t count, const double* rows, std::int32_t best, double bestVolume,
                      const double* lower, const double* upper, Tally& tally) const {
    if constexpr (K == 2) {
      if (count == 2) return pairVolume(rows, best, bestVolume, lower, upper, tally);
    } else if constexpr (K == kMostInlinePoints) {
      return smallVolume<K>(rows, best, bestVolume, lower, upper, tally);
    } else {
      if (count == K) return smallVolume<K>(rows, best, bestVolume, lower, upper, tally);
    }
    if constexpr (K < kMostInlinePoints) return inlineVolume<K + 1>(count, rows, best, bestVolume, lower, upper, tally);
  }

  // The volume of a sub-box of K clipped rows, K >= 3, as the division
  // finds it: the pivot's box, then each sub-box of the pivot's that one
  // or more of the other rows reach into, the rows in their order.
  template <int K>
  double smallVolume(const double* rows, std::int32_t best, double bestVolume, const double* lower,
                     const double* upper, Tally& tally) const {
    constexpr std::size_t kOthers = K - 1;
    const int n = objectives();
    const std::int64_t width = static_cast<std::int64_t>(stride());
    const double* p = rows + best * width;
    const double* others[kOthers];
    for (std::int32_t k = 0, o = 0; k < K; ++k) {
      if (k != best) others[o++] = rows + k * width;
    }
    double sum = bestVolume;
    tally.add(Tally{K, 1});
    double subLower[kMostInline];
    double subUpper[kMostInline];
    double clipped[kOthers * kMostInline];
    double clippedUpper[kMostInline];
    std::copy(upper, upper + n, clippedUpper);
    // Every objective is taken in turn, also those where no other row
    // reaches beyond the pivot: the upper corner that a smaller sub-box
    // gets orders its own sub-boxes.
    std::uint8_t order[kMostObjectives];
    const int sides = byWidestGap(n, upper, p, order);
    for (int k = 0; k < sides; ++k) {
      const int i = order[k];
      const double* reaching[kOthers];
      std::int32_t count = 0;
      for (std::size_t o = 0; o < kOthers; ++o) {
        reaching[count] = others[o];
        count += static_cast<std::int32_t>(others[o][i] > p[i]);
      }
      if (count == 0) {
        clippedUpper[i] = p[i];
        continue;
      }
      std::copy(lower, lower + n, subLower);
      std::copy(clippedUpper, clippedUpper + n, subUpper);
      subLower[i] = p[i];
      clippedUpper[i] = p[i];
      if (count == 1) {
        sum = sum + clippedVolume(reaching[0], subLower, subUpper);
        tally.add(Tally{1, 1});
        continue;
      }
      std::int32_t subBest = 0;
      double subBestVolume = 0.0;
      for (std::int32_t c = 0; c < count; ++c) {
        double* row = clipped + c * width;
        for (int j = 0; j < n; ++j) row[j] = std::min(reaching[c][j], subUpper[j]);
        const double volume = boxProduct(n, [&](int j) { return row[j] - subLower[j]; });
        const bool wins = c == 0 || beats(volume, row, subBestVolume, clipped + subBest * width, subUpper);
        subBest = wins ? c : subBest;
        subBestVolume = wins ? volume : subBestVolume;
      }
      sum = sum + inlineVolume(count, clipped, subBest, subBestVolume, subLower, subUpper, tally);
    }
    return sum;
  }

  const QuickBudget* budget_;
  std::atomic<bool>* overrun_;
  double* lists_;
  std::int32_t* picked_;
  std::int64_t listCapacity_;
  double* boxes_;
  Frame* frames_;
  Tally* tallies_;
  std::uint8_t* orders_;
  int d_;
  int levelsAbove_ = 0;  // of the box that `measure` measures
};

template <class F>
auto withObjectives(int d, F&& f) {
  switch (d) {
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    case 8: return f(std::integral_constant<int, 8>{});
    case 9: return f(std::integral_constant<int, 9>{});
    case 10: return f(std::integral_constant<int, 10>{});
    default: return f(std::integral_constant<int, 0>{});
  }
}

}  // namespace

QuickSpace::QuickSpace(std::int32_t capacity_, int objectives_)
    : capacity(capacity_),
      objectives(objectives_),
      listCapacity(listRoom(capacity_, objectives_)),
      lists(new double[listCapacity]),
      boxes(new double[(atLeastOne(capacity_) + 2) * 3 * static_cast<std::size_t>(objectives_)]),
      frames(new Frame[atLeastOne(capacity_) + 2]),
      tallies(new QuickTally[atLeastOne(capacity_) + 2]),
      picked(new std::int32_t[atLeastOne(capacity_)]),
      orders(new std::uint8_t[(atLeastOne(capacity_) + 2) * static_cast<std::size_t>(objectives_)]) {
  HYPERVOLUME_CHECK(objectives_ <= kMostObjectives);
}

// --- The top of the division on several threads ----------------------------------
//
// Every box's volume is the same, bit for bit, whichever thread measures it
// and from whichever rows: the sub-boxes of a box depend on the box and the
// front alone. So the calling thread cuts the top of the division into
// boxes, splitting the box of the most points until there are a few per
// thread; the task driver (parallel.h) hands them to threads, each measuring
// a box from the front's rows in a space of its own; and the volumes are
// added up the cut in the division's order.

namespace {

// A box of the cut: split into the sub-boxes children[first, first + count)
// that hold a point, or a task.
struct Cut {
  std::int32_t first = -1;
  std::int32_t children = 0;
  std::int32_t points = 0;
  double box = 0.0;     // the pivot's box, once split
  double volume = 0.0;
  QuickTally tally;     // of the box and the boxes below it
  int depth = 0;        // its level in the division
};

// Splits of the cut at most per task wanted, and tasks wanted per thread.
constexpr std::int32_t kSplitsPerTask = 4;
constexpr std::int32_t kTasksPerThread = 8;

// A helper thread's space, for the one run it helps with: the task driver
// starts helpers for a run and ends them with it.
thread_local std::unique_ptr<QuickSpace> helperSpace;

template <int D>
std::optional<double> onThreads(QuickSpace& space, std::int32_t m, int d, const double* r, int threads,
                                Progress* progress, std::atomic<bool>& helpersLeftRange, const QuickBudget* budget,
                                QuickTally* work) {
  const std::size_t n = static_cast<std::size_t>(d);
  const std::int32_t wanted = kTasksPerThread * threads;
  const std::int32_t most = 1 + kSplitsPerTask * wanted * d;
  const std::unique_ptr<Cut[]> cutSpace(new Cut[static_cast<std::size_t>(most)]);
  const std::unique_ptr<double[]> corners(new double[static_cast<std::size_t>(most) * 2 * n]);
  const std::unique_ptr<std::int32_t[]> taskSpace(new std::int32_t[static_cast<std::size_t>(most)]);
  Cut* cut = cutSpace.get();
  std::int32_t* tasks = taskSpace.get();
  const auto lowerOf = [&](std::int32_t c) { return corners.get() + static_cast<std::size_t>(c) * 2 * n; };
  const auto upperOf = [&](std::int32_t c) { return lowerOf(c) + n; };
  Quick<D> quick(space, d);
  const double* rows = space.lists.get();

  std::copy(r, r + d, lowerOf(0));
  std::fill(upperOf(0), upperOf(0) + d, std::numeric_limits<double>::infinity());
  cut[0].points = m;
  std::int32_t size = 1;
  std::int32_t leaves = 1;
  for (std::int32_t split = 0; split < kSplitsPerTask * wanted && leaves < wanted; ++split) {
    // The task of the most points, unless it is too small to split.
    std::int32_t largest = -1;
    for (std::int32_t c = 0; c < size; ++c) {
      if (cut[c].first < 0 && cut[c].points >= 3 && (largest < 0 || cut[c].points > cut[largest].points)) largest = c;
    }
    if (largest < 0 || size + d > most) break;
    Cut& box = cut[largest];
    const double* lower = lowerOf(largest);
    const double* upper = upperOf(largest);
    const double* best = nullptr;
    double bestVolume = 0.0;
    for (std::int32_t k = 0; k < m; ++k) {
      const double* q = rows + static_cast<std::size_t>(k) * n;
      bool inside = true;
      for (int j = 0; j < d; ++j) inside = inside & (q[j] > lower[j]);
      if (!inside) continue;
      const double volume = quick.clippedVolume(q, lower, upper);
      if (quick.beats(volume, q, bestVolume, best, upper)) {
        best = q;
        bestVolume = volume;
      }
    }
    double pivot[kMostObjectives];
    double clippedUpper[kMostObjectives];
    for (int j = 0; j < d; ++j) pivot[j] = std::min(best[j], upper[j]);
    std::copy(upper, upper + d, clippedUpper);
    box.box = bestVolume;
    box.first = size;
    std::uint8_t order[kMostObjectives];
    const int sides = byWidestGap(d, upper, pivot, order);
    for (int side = 0; side < sides; ++side) {
      const int i = order[side];
      double* childLower = lowerOf(size);
      double* childUpper = upperOf(size);
      std::copy(lower, lower + d, childLower);
      std::copy(clippedUpper, clippedUpper + d, childUpper);
      childLower[i] = pivot[i];
      clippedUpper[i] = pivot[i];
      std::int32_t points = 0;
      for (std::int32_t k = 0; k < m; ++k) {
        const double* q = rows + static_cast<std::size_t>(k) * n;
        bool inside = true;
        for (int j = 0; j < d; ++j) inside = inside & (q[j] > childLower[j]);
        points += inside;
      }
      if (points == 0) continue;
      cut[size] = Cut{};
      cut[size].depth = box.depth + 1;
      cut[size++].points = points;
    }
    box.children = size - box.first;
    leaves += box.children - 1;
  }

  // The tasks, the boxes of the most points first.
  std::int32_t taskCount = 0;
  for (std::int32_t c = 0; c < size; ++c) {
    if (cut[c].first < 0) tasks[taskCount++] = c;
  }
  std::stable_sort(tasks, tasks + taskCount,
                   [&](std::int32_t a, std::int32_t b) { return cut[a].points > cut[b].points; });
  const std::int32_t capacity = space.capacity;
  std::atomic<bool> overrun{false};
  runIndexedTasks(
      taskCount, threads,
      [&] {
        helperSpace = std::make_unique<QuickSpace>(capacity, d);
        std::copy(rows, rows + static_cast<std::size_t>(m) * n, helperSpace->lists.get());
      },
      [&](std::int32_t task) {
        const std::int32_t c = tasks[task];
        if (overrun.load(std::memory_order_relaxed)) return;  // the answer is known
        Quick<D> measurer(helperSpace ? *helperSpace : space, d, budget, &overrun);
        cut[c].volume = measurer.measure(lowerOf(c), upperOf(c), m, false, cut[c].depth);
        cut[c].tally = measurer.tally();
        // Helpers start with their flags clear; the calling thread's own
        // are read by the caller.
        if (helperSpace && std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW) != 0) helpersLeftRange = true;
      },
      progress, [&](std::int32_t task) { return std::int64_t{cut[tasks[task]].points}; });

  // Up the cut: children are made after their box. The boxes of the cut
  // face the budget as every box of the division does.
  for (std::int32_t c = size - 1; c >= 0 && !overrun.load(); --c) {
    if (cut[c].first < 0) continue;
    double volume = cut[c].box;
    QuickTally tally{cut[c].points, 1};
    for (std::int32_t k = 0; k < cut[c].children; ++k) {
      volume = volume + cut[cut[c].first + k].volume;
      tally.add(cut[cut[c].first + k].tally);
    }
    cut[c].volume = volume;
    cut[c].tally = tally;
    if (budget != nullptr && overBudget(tally, *budget)) overrun = true;
  }
  if (work != nullptr) *work = cut[0].tally;
  if (overrun.load()) return std::nullopt;
  return cut[0].volume;
}

}  // namespace

namespace {

std::optional<double> divide(const Point* rows, std::int32_t m, int d, const double* r, QuickSpace& space,
                             int threads, Progress* progress, std::atomic<bool>& helpersLeftRange,
                             const QuickBudget* budget, QuickTally* work) {
  // The solid points, in the caller's order (no term depends on it).
  const std::size_t n = static_cast<std::size_t>(d);
  std::int32_t solid = 0;
  for (std::int32_t i = 0; i < m; ++i) {
    const double* v = rows[i].values;
    bool above = true;
    for (int j = 0; j < d; ++j) above = above && v[j] > r[j];
    if (!above) continue;
    std::copy(v, v + d, space.lists.get() + static_cast<std::size_t>(solid) * n);
    ++solid;
  }
  if (work != nullptr) *work = QuickTally{};
  if (solid == 0) return 0.0;
  // Below a few tasks per thread the threads would cost more than they save.
  if (threads > 1 && solid >= std::int64_t{kTasksPerThread} * threads) {
    return withObjectives(d, [&](auto objectives) {
      return onThreads<decltype(objectives)::value>(space, solid, d, r, threads, progress, helpersLeftRange, budget,
                                                    work);
    });
  }
  if (progress != nullptr) progress->total += 1;
  std::atomic<bool> overrun{false};
  const double volume = withObjectives(d, [&](auto objectives) {
    Quick<decltype(objectives)::value> quick(space, d, budget, &overrun);
    double* infinite = quick.upperAt(space.capacity + 1);  // the spare level's slots
    std::fill(infinite, infinite + d, std::numeric_limits<double>::infinity());
    const double measured = quick.measure(r, infinite, solid, true);
    if (work != nullptr) *work = quick.tally();
    return measured;
  });
  if (progress != nullptr) progress->done += 1;
  if (overrun.load()) return std::nullopt;
  return volume;
}

}  // namespace

double quickVolume(const Point* rows, std::int32_t m, int d, const double* r, QuickSpace& space, int threads,
                   Progress* progress, std::atomic<bool>& helpersLeftRange) {
  return *divide(rows, m, d, r, space, threads, progress, helpersLeftRange, nullptr, nullptr);
}

std::optional<double> quickVolumeWithin(const Point* rows, std::int32_t m, int d, const double* r,
                                        QuickSpace& space, int threads, Progress* progress,
                                        std::atomic<bool>& helpersLeftRange, const QuickBudget& budget,
                                        QuickTally* work) {
  return divide(rows, m, d, r, space, threads, progress, helpersLeftRange, &budget, work);
}

}  // namespace hypervolume::fast
