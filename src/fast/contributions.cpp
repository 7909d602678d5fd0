// The fast engine's contributions (contributions.h).
//
// Three objectives (and two, as three with every third value at 1 above a
// reference of 0, which multiplies every box by an exact 1): a sweep from
// the largest third value down. At each level the points seen so far cover
// a region of the (x, y) cross-section, bounded by the staircase of those
// that no other seen point covers in x and y. The part of that region that
// a staircase point covers alone is its box less the boxes of the others,
// all anchored at the reference: a staircase from its corner (x, y) down
// and left. It is kept as strips side by side, by increasing x, each
// (left, right] x (low, y] with the level at which it opened. Invariants:
//   1. a point's strips do not overlap, lie within its box, and their lows
//      do not rise from left to right;
//   2. a strip is open from its level down to the current one, and every
//      part of the point's alone-region at the current level lies in one.
// A new point covers part of the alone-regions of its two neighbours on
// the staircase and the whole of those of the staircase points it
// dominates in x and y (or, when a staircase point dominates it, part of
// that point's); each covered part is closed into its owner's contribution
// as area times the levels it was open, and what is left of a strip opens
// again at this level (restores 1 and 2). Each point opens strips once per
// point it removes from the staircase and twice more, so the strips number
// O(n) in all and the sweep takes n log n.
//
// Four objectives and more: a sweep from the largest last value down that
// keeps, for every kept point, its contribution to the cross-section of
// the points seen so far, in one objective fewer. A new point p takes its
// box less the cross-section volume of the kept points clipped to it; every
// kept point q loses what it covered alone within p's box, which is the
// contribution of q clipped to p among the kept points clipped to p: the
// contributions one objective down, of the clipped points, give every
// loss in one computation. Between two levels a point's contribution grows
// by its cross-section contribution times the distance, added when that
// contribution changes. A seen point that two others cover in the
// cross-section covers nothing that they do not and is no longer kept; one
// that a single other covers is kept, contributing 0, because it still
// hides part of its coverer's box.
#include "fast/contributions.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numeric>
#include <vector>

#include "box.h"
#include "engine/contributions.h"
#include "fast/common.h"
#include "fast/contributions4.h"
#include "fast/fast.h"
#include "fast/meter.h"
#include "fast/methods.h"
#include "fast/quick_contributions.h"
#include "fast/radix.h"
#include "fast/rank_set.h"
#include "fast/sort_steps.h"
#include "tasks/cancel.h"

namespace hypervolume::fast {
namespace {

constexpr int kRangeFlags = FE_OVERFLOW | FE_UNDERFLOW;
// The copies of a front look at the cancel flag once in this many points, less one.
constexpr std::size_t kLookEvery = (std::size_t{1} << 16) - 1;

// Two objectives: below this many rows a comparison sort is as fast as the
// radix sort; the sort's work, in points swept by the staircase's one pass
// (the sort and the passes before it, the entry's checks and copies, which
// count no progress of their own, take about three times that pass).
constexpr std::size_t kFewestForRadix = std::size_t{1} << 12;
constexpr double kTwoObjectiveSortWork = 3.0;
// Three objectives: the two sorts' work, in points swept; up to this many
// points they sort copies of the values, without a look at the meter.
constexpr double kThreeObjectiveSortWork = 1.0;
constexpr std::size_t kFewForKeyedSorts = 1024;

}  // namespace

// A strip of a point's alone-region (see the opening comment).
struct Strip {
  double left, right, low, start;
  std::int32_t next;  // the point's next strip to the right, or -1
};

// A point's three values beside its place, for the sorts of a few points.
struct KeyedPoint {
  double v[3];
  std::int32_t at;    // the point
  std::int32_t rank;  // its place in the sweep order, for the second sort
};

// Scratch memory of the three-objective sweep, kept between the calls one
// level up so that its vectors keep their capacity. A point's strips are a
// list in one pool, left to right; freed strips are taken again first.
struct StripSpace {
  std::vector<std::int32_t> order;   // sweep order
  std::vector<std::int32_t> byRank;  // points by (x, y, z) ascending, equal points by sweep order descending
  std::vector<std::int32_t> rank;    // per point
  std::vector<std::int32_t> head;    // per point: its leftmost strip, or -1
  std::vector<Strip> pool;
  std::vector<Strip> own;  // a new point's strips, left to right
  std::vector<KeyedPoint> keyed;
  std::int32_t freed = -1;
  std::unique_ptr<RankSet> staircase;  // ranks of the points that no other seen point covers in x and y
  std::int32_t capacity = 0;
};

namespace {

// The sweep over rows of `stride` values (x, y, and z when d is 3), in
// sweep order already when there are two. Staircase invariants: members have strictly increasing x and strictly
// decreasing y by rank, as in staircase.h.
class StripSweep {
 public:
  StripSweep(const double* values, int stride, int d, const double* r, double* out, StripSpace& space,
             SweepMeter* meter = nullptr)
      : values_(values), stride_(static_cast<std::size_t>(stride)), d_(d), r_(r), out_(out), space_(space),
        meter_(meter) {}

  double x(std::int32_t i) const { return values_[static_cast<std::size_t>(i) * stride_]; }
  double y(std::int32_t i) const { return values_[static_cast<std::size_t>(i) * stride_ + 1]; }
  double z(std::int32_t i) const { return d_ == 3 ? values_[static_cast<std::size_t>(i) * stride_ + 2] : 1.0; }

  double run(std::int32_t m, unsigned char* dominated) {
    if (d_ == 2) return runTwo(m, dominated);
    const double rz = d_ == 3 ? r_[2] : 0.0;
    prepare(m);
    // Work: a point swept, or a sort's handling of kSortWork points.
    const double expected = static_cast<double>(m) * (1.0 + sortWork_);
    double worked = static_cast<double>(m) * sortWork_;
    for (std::int32_t i = 0; i < m; ++i) {
      out_[i] = 0.0;
      if (dominated != nullptr) dominated[i] = 0;
    }
    RankSet& stair = *space_.staircase;
    const auto pointAt = [this](std::int32_t rank) { return space_.byRank[static_cast<std::size_t>(rank)]; };
    Slabs volume(m > 0 ? z(space_.order[0]) : rz);
    for (const std::int32_t p : space_.order) {
      if (meter_ != nullptr) meter_->advance(worked += 1.0, expected);
      const double px = x(p), py = y(p), pz = z(p);
      const std::int32_t at = space_.rank[static_cast<std::size_t>(p)];
      const std::int32_t above = stair.next(at);
      if (above >= 0 && y(pointAt(above)) >= py) {
        // Covered in x and y by s, which the sweep met first: p adds nothing
        // and covers part of s's alone-region only.
        const std::int32_t s = pointAt(above);
        if (dominated != nullptr) {
          const std::int32_t next = stair.next(above);
          dominated[p] = !sameRow(s, p) || (next >= 0 && y(pointAt(next)) >= py);
        }
        cut(s, px, py, pz);
        continue;
      }
      // The staircase points that p covers in x and y lie just below it.
      std::int32_t lowest = at;
      for (std::int32_t c = stair.prev(at); c >= 0 && y(pointAt(c)) <= py; c = stair.prev(c)) lowest = c;
      const std::int32_t leftRank = stair.prev(lowest);
      const std::int32_t left = leftRank < 0 ? -1 : pointAt(leftRank);
      const std::int32_t right = above < 0 ? -1 : pointAt(above);

      // p's alone-region: a strip under p's y beside each point it covers.
      double gain = 0.0;
      double from = left < 0 ? r_[0] : x(left);
      auto& own = space_.own;
      own.clear();
      for (std::int32_t c = lowest == at ? -1 : lowest; c >= 0 && c < at; c = stair.next(c)) {
        const std::int32_t q = pointAt(c);
        closeAll(q, pz);
        stair.erase(c);
        if (x(q) > from && y(q) < py) {
          own.push_back(Strip{from, x(q), y(q), pz, -1});
          gain = gain + (x(q) - from) * (py - y(q));
        }
        from = std::max(from, x(q));
      }
      const double floor = right < 0 ? r_[1] : y(right);
      if (px > from) {
        own.push_back(Strip{from, px, floor, pz, -1});
        gain = gain + (px - from) * (py - floor);
      }
      std::int32_t list = -1;
      for (auto strip = own.rbegin(); strip != own.rend(); ++strip) {
        strip->next = list;
        list = take(*strip);
      }
      space_.head[static_cast<std::size_t>(p)] = list;
      if (left >= 0) cut(left, px, py, pz);
      if (right >= 0) cut(right, px, py, pz);
      stair.insert(at);
      volume.change(gain, pz);
    }
    for (std::int32_t c = stair.first(); c >= 0; c = stair.next(c)) closeAll(pointAt(c), rz);
    stair.clear();
    return volume.close(rz);
  }

  // Two objectives, over rows of (x, y) in sweep order: the same strips
  // and cuts, all at the one level 1, in the same sweep order, so the same
  // bits; but a point the sweep meets later never has a larger y, so the
  // staircase only grows at its right end and is a stack by x, with no
  // ranks to sort for.
  double runTwo(std::int32_t m, unsigned char* dominated) {
    const std::size_t count = static_cast<std::size_t>(m);
    space_.head.assign(count, -1);
    space_.pool.clear();
    // A point's strips number one on a front, a few more where points it
    // dominates cut into them: room for that, so the pool seldom grows.
    space_.pool.reserve(count + count / 8);
    space_.freed = -1;
    for (std::int32_t i = 0; i < m; ++i) {
      out_[i] = 0.0;
      if (dominated != nullptr) dominated[i] = 0;
    }
    auto& stack = space_.byRank;  // the staircase, by increasing x
    stack.clear();
    Slabs volume(1.0);
    // Work: a point swept, or a pass of the sort over every point.
    const double expected = static_cast<double>(m) * (1.0 + kTwoObjectiveSortWork);
    double worked = static_cast<double>(m) * kTwoObjectiveSortWork;
    for (std::int32_t p = 0; p < m; ++p) {
      if (meter_ != nullptr) meter_->advance(worked += 1.0, expected);
      const double px = x(p), py = y(p);
      if (!stack.empty() && x(stack.back()) >= px) {
        const auto at = std::partition_point(stack.begin(), stack.end(), [&](std::int32_t q) { return x(q) < px; });
        const std::int32_t s = *at;
        if (dominated != nullptr) dominated[p] = !sameRow(s, p) || std::next(at) != stack.end();
        cut(s, px, py, 1.0);
        continue;
      }
      auto& own = space_.own;
      own.clear();
      std::size_t lowest = stack.size();
      while (lowest > 0 && y(stack[lowest - 1]) <= py) --lowest;
      const std::int32_t left = lowest == 0 ? -1 : stack[lowest - 1];
      double gain = 0.0;
      double from = left < 0 ? r_[0] : x(left);
      for (std::size_t k = lowest; k < stack.size(); ++k) {
        const std::int32_t q = stack[k];
        closeAll(q, 1.0);
        if (x(q) > from && y(q) < py) {
          own.push_back(Strip{from, x(q), y(q), 1.0, -1});
          gain = gain + (x(q) - from) * (py - y(q));
        }
        from = std::max(from, x(q));
      }
      stack.resize(lowest);
      if (px > from) {
        own.push_back(Strip{from, px, r_[1], 1.0, -1});
        gain = gain + (px - from) * (py - r_[1]);
      }
      std::int32_t list = -1;
      for (auto strip = own.rbegin(); strip != own.rend(); ++strip) {
        strip->next = list;
        list = take(*strip);
      }
      space_.head[static_cast<std::size_t>(p)] = list;
      if (left >= 0) cut(left, px, py, 1.0);
      stack.push_back(p);
      volume.change(gain, 1.0);
    }
    for (const std::int32_t q : stack) closeAll(q, 0.0);
    return volume.close(0.0);
  }

 private:
  void prepare(std::int32_t m) {
    const std::size_t count = static_cast<std::size_t>(m);
    auto& order = space_.order;
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
    // Three objectives (two take runTwo): the comparisons unrolled.
    constexpr int kObjectives = 3;
    const auto row = [this](std::int32_t i) { return values_ + static_cast<std::size_t>(i) * stride_; };
    // Each of the two sorts is half the sorts' work.
    sortWork_ = kThreeObjectiveSortWork;
    const double expected = static_cast<double>(m) * (1.0 + sortWork_);
    double worked = 0.0;
    const auto sorted = [&](std::size_t points) {
      if (meter_ != nullptr) meter_->advance(worked += static_cast<double>(points) * sortWork_ / 2.0, expected);
    };
    if (count <= kFewForKeyedSorts) {
      sortFew(count);
    } else {
      sortInSteps(order.begin(), order.end(),
                  [&](std::int32_t a, std::int32_t b) { return sweepsBefore(row(a), row(b), kObjectives); }, sorted);
      // Ranks by (x, y, z) ascending; of equal points the one the sweep
      // takes first ranks higher, so that it covers the later ones
      // (staircase.h).
      space_.rank.resize(count);
      for (std::size_t k = 0; k < count; ++k) space_.rank[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
      auto& byRank = space_.byRank;
      byRank.assign(order.begin(), order.end());
      sortInSteps(
          byRank.begin(), byRank.end(),
          [&](std::int32_t a, std::int32_t b) {
            const double* u = row(a);
            const double* v = row(b);
            for (int j = 0; j < kObjectives; ++j) {
              if (u[j] != v[j]) return u[j] < v[j];
            }
            return space_.rank[static_cast<std::size_t>(a)] > space_.rank[static_cast<std::size_t>(b)];
          },
          sorted);
    }
    for (std::size_t k = 0; k < count; ++k) space_.rank[static_cast<std::size_t>(space_.byRank[k])] = static_cast<std::int32_t>(k);
    if (space_.capacity < m || !space_.staircase) {
      space_.staircase = std::make_unique<RankSet>(m);
      space_.capacity = m;
    }
    space_.head.assign(count, -1);
    space_.pool.clear();
    space_.freed = -1;
  }

  // The two sorts of prepare for a few points, as the three-objective
  // sweeps one objective up call it at every point: on copies of the
  // values beside the places, so that a comparison reads one record of
  // each point. The same orders (equal points, which are interchangeable,
  // aside), and no look at the meter, which these few points need not.
  void sortFew(std::size_t count) {
    using Keyed = KeyedPoint;
    auto& keyed = space_.keyed;
    keyed.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      const double* v = values_ + k * stride_;
      keyed[k] = Keyed{{v[0], v[1], v[2]}, static_cast<std::int32_t>(k), 0};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return sweepsBefore(a.v, b.v, 3); });
    space_.rank.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      space_.order[k] = keyed[k].at;
      keyed[k].rank = static_cast<std::int32_t>(k);
    }
    // By (x, y, z) ascending; of equal points the one the sweep takes
    // first ranks higher, so that it covers the later ones (staircase.h).
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      for (int j = 0; j < 3; ++j) {
        if (a.v[j] != b.v[j]) return a.v[j] < b.v[j];
      }
      return a.rank > b.rank;
    });
    space_.byRank.resize(count);
    for (std::size_t k = 0; k < count; ++k) space_.byRank[k] = keyed[k].at;
  }

  std::int32_t take(const Strip& strip) {
    if (space_.freed >= 0) {
      const std::int32_t i = space_.freed;
      space_.freed = space_.pool[static_cast<std::size_t>(i)].next;
      space_.pool[static_cast<std::size_t>(i)] = strip;
      return i;
    }
    space_.pool.push_back(strip);
    return static_cast<std::int32_t>(space_.pool.size() - 1);
  }

  void release(std::int32_t i) {
    space_.pool[static_cast<std::size_t>(i)].next = space_.freed;
    space_.freed = i;
  }

  bool sameRow(std::int32_t a, std::int32_t b) const {
    const double* u = values_ + static_cast<std::size_t>(a) * stride_;
    const double* v = values_ + static_cast<std::size_t>(b) * stride_;
    return std::equal(u, u + d_, v);
  }

  void close(std::int32_t q, const Strip& s, double right, double level) {
    out_[q] = out_[q] + ((right - s.left) * (y(q) - s.low)) * (s.start - level);
  }

  void closeAll(std::int32_t q, double level) {
    std::int32_t& head = space_.head[static_cast<std::size_t>(q)];
    for (std::int32_t i = head; i >= 0;) {
      const Strip s = space_.pool[static_cast<std::size_t>(i)];
      close(q, s, s.right, level);
      release(i);
      i = s.next;
    }
    head = -1;
  }

  // Takes the box from the reference up to (ux, uy) out of q's alone-region
  // at `level` (restores 1 and 2): the strips it meets are those left of ux
  // (a prefix) whose low is below uy (a suffix, by 1). They are closed and
  // replaced by one strip above uy and what is left right of ux.
  void cut(std::int32_t q, double ux, double uy, double level) {
    auto& pool = space_.pool;
    std::int32_t before = -1;
    std::int32_t i = space_.head[static_cast<std::size_t>(q)];
    while (i >= 0 && pool[static_cast<std::size_t>(i)].low >= uy) {
      before = i;
      i = pool[static_cast<std::size_t>(i)].next;
    }
    if (i < 0 || !(pool[static_cast<std::size_t>(i)].left < ux)) return;
    const double top = y(q);
    const double mergedLeft = pool[static_cast<std::size_t>(i)].left;
    double mergedRight = mergedLeft;
    bool remainder = false;
    Strip rest{};
    while (i >= 0 && pool[static_cast<std::size_t>(i)].left < ux) {
      const Strip s = pool[static_cast<std::size_t>(i)];
      const double right = std::min(s.right, ux);
      close(q, s, right, level);
      mergedRight = right;
      if (s.right > ux) {
        remainder = true;
        rest = Strip{ux, s.right, s.low, s.start, s.next};
      }
      release(i);
      i = s.next;
    }
    // Relink: before -> [merged] -> [rest] -> i.
    std::int32_t tail = i;
    if (remainder) {
      rest.next = tail;
      tail = take(rest);
    }
    if (uy < top && mergedRight > mergedLeft) tail = take(Strip{mergedLeft, mergedRight, uy, level, tail});
    if (before < 0) {
      space_.head[static_cast<std::size_t>(q)] = tail;
    } else {
      pool[static_cast<std::size_t>(before)].next = tail;
    }
  }

  const double* values_;
  std::size_t stride_;
  int d_;
  const double* r_;
  double* out_;
  StripSpace& space_;
  SweepMeter* meter_;
  double sortWork_ = 0.0;   // the sorts' work before the sweep, per point
};

// Two objectives: a row's second value beside its place, 16 bytes for the
// sort to move; the first value is read through the place where ties need it.
struct Row {
  double y;
  std::int32_t index;
};

// The rows by (y, x) descending: by radix on large fronts, the sort the
// two-objective volume uses, with a look at the meter between stretches.
// Returns rows' data or spare's, whichever holds them sorted; spare, as
// many rows, is taken only by the radix sort, and filled before it is read.
template <class XOf>
const Row* sortInSweepOrder(std::vector<Row>& rows, std::unique_ptr<Row[]>& spare, XOf xOf, SweepMeter* meter) {
  const std::size_t count = rows.size();
  const auto byX = [&xOf](const Row& a, const Row& b) { return xOf(a.index) > xOf(b.index); };
  if (count < kFewestForRadix) {
    std::sort(rows.begin(), rows.end(), [&byX](const Row& a, const Row& b) { return a.y != b.y ? a.y > b.y : byX(a, b); });
    return rows.data();
  }
  spare = std::make_unique_for_overwrite<Row[]>(count);
  const auto histogram = std::make_unique_for_overwrite<std::uint32_t[]>(kRadixDigits * kRadixBuckets);
  // Each item's share of the sort's work, of the passes there may be.
  const double item = kTwoObjectiveSortWork / (kRadixDigits + 2);
  double worked = 0.0;
  const double expected = static_cast<double>(count) * (1.0 + kTwoObjectiveSortWork);
  const auto afterPass = [&](std::size_t items) {
    if (meter != nullptr) meter->advance(worked += static_cast<double>(items) * item, expected);
  };
  // By y alone, then each run of equal y by x: runs are short on fronts,
  // so this takes half the passes of a sort by both keys.
  Row* sorted = radixSort(rows.data(), spare.get(), count, histogram.get(),
                          [](const Row& row) { return descendingKey(row.y); }, afterPass);
  for (std::size_t from = 0; from < count;) {
    std::size_t to = from + 1;
    while (to < count && sorted[to].y == sorted[from].y) ++to;
    if (to - from > 1) std::sort(sorted + from, sorted + to, byX);
    from = to;
  }
  afterPass(count);
  return sorted;
}

// Whether rows of (x, y) in sweep order form a staircase in which no point
// covers or ties with another: x rising strictly as y falls strictly, as on
// most fronts.
bool strictStaircase(const double* inOrder, std::size_t count) {
  for (std::size_t k = 1; k < count; ++k) {
    if (!(inOrder[2 * k] > inOrder[2 * k - 2]) || !(inOrder[2 * k + 1] < inOrder[2 * k - 1])) return false;
  }
  return true;
}

// The strip sweep on a strict staircase, its sums written out: each point
// opens one strip, from its left neighbour's x to its own, which its right
// neighbour raises to that one's y, and closes it at the end, the strips
// closed at the one level 1 adding exactly 0. Every product the sweep forms
// is formed here too (the gains, which its strips closed at level 1
// multiply by 0, and the strips at the end), so the bits, the volume and
// the range flags are the sweep's; no point is dominated.
double strictStaircaseContributions(const double* inOrder, const Row* sorted, std::size_t count, const double* r,
                                    double* out, unsigned char* dominated, SweepMeter* meter) {
  const double expected = static_cast<double>(count) * (1.0 + kTwoObjectiveSortWork);
  double worked = static_cast<double>(count) * kTwoObjectiveSortWork;
  double area = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    if (meter != nullptr) meter->advance(worked += 1.0, expected);
    const double x = inOrder[2 * k], y = inOrder[2 * k + 1];
    const double from = k == 0 ? r[0] : inOrder[2 * k - 2];
    const double low = k + 1 == count ? r[1] : inOrder[2 * k + 3];
    area = area + (x - from) * (y - r[1]);
    out[sorted[k].index] = (x - from) * (y - low);
    if (dominated != nullptr) dominated[sorted[k].index] = 0;
  }
  return area;
}

// The contributions of two objectives into out[index] (and dominated[index],
// which may be null) for the rows' points, whose first values xOf(index)
// gives, every value above the reference's; returns their volume. The rows
// are copied in sweep order, (x, y) side by side, so that the sweep reads
// them one after another; equal rows are interchangeable, so the bits are
// those of any sweep order. Consumes the rows.
template <class XOf>
double twoObjectiveContributions(std::vector<Row>& rows, XOf xOf, const double* r, double* out,
                                 unsigned char* dominated, StripSpace& space, SweepMeter* meter) {
  const std::size_t count = rows.size();
  if (count == 0) return 0.0;
  if (count == 1) {
    // What the sweep gives a lone point: its box.
    const double v[2] = {xOf(rows[0].index), rows[0].y};
    out[rows[0].index] = boxOf(v, 2, r);
    if (dominated != nullptr) dominated[rows[0].index] = 0;
    return out[rows[0].index];
  }
  std::unique_ptr<Row[]> spare;
  const Row* sorted = sortInSweepOrder(rows, spare, xOf, meter);
  // Given back before the sweep, so that a large front holds less.
  if (sorted == rows.data()) {
    spare.reset();
  } else {
    std::vector<Row>().swap(rows);
  }
  // The copy takes a while on large fronts: the cancel flag is looked at
  // between stretches of it, and its memory is taken as it fills it, not
  // cleared first.
  if (meter != nullptr) checkCancelled();
  const auto inOrder = std::make_unique_for_overwrite<double[]>(2 * count);
  for (std::size_t k = 0; k < count; ++k) {
    if (meter != nullptr && (k & kLookEvery) == 0) checkCancelled();
    inOrder[2 * k] = xOf(sorted[k].index);
    inOrder[2 * k + 1] = sorted[k].y;
  }
  if (strictStaircase(inOrder.get(), count)) {
    return strictStaircaseContributions(inOrder.get(), sorted, count, r, out, dominated, meter);
  }
  const auto found = std::make_unique_for_overwrite<double[]>(count);
  std::vector<unsigned char> covered(dominated != nullptr ? count : 0);
  const double volume = StripSweep(inOrder.get(), 2, 2, r, found.get(), space, meter)
                            .run(static_cast<std::int32_t>(count), dominated != nullptr ? covered.data() : nullptr);
  for (std::size_t k = 0; k < count; ++k) {
    out[sorted[k].index] = found[k];
    if (dominated != nullptr) dominated[sorted[k].index] = covered[k];
  }
  return volume;
}

// Scratch memory of withoutTwiceCovered.
struct FilterSpace {
  std::vector<std::int32_t> strong;  // a few points with the largest boxes
  std::vector<double> boxes;
  std::vector<std::int32_t> survivors;
  std::vector<double> survivorValues;
  std::vector<double> survivorOut;
};

// The contributions (into out) and the volume of m points, by `compute`
// on the points that two others do not both cover. Such a point lies
// inside both: while they stay it changes no point's alone-region and
// contributes 0, so it is left out. They are found against the few points
// of largest box, which cover most of the rest in the clipped sets of the
// sweeps; those few always stay, so that every point left out has its two
// coverers in the computation (two equal points would otherwise leave each
// other out). The choice depends on the values alone, and so do the bits.
template <class Compute>
double withoutTwiceCovered(const double* values, std::size_t count, int d, const double* r, double* out,
                           FilterSpace& F, Compute compute) {
  constexpr std::size_t kStrong = 8;
  const std::size_t width = static_cast<std::size_t>(d);
  if (count <= 2 * kStrong) return compute(values, static_cast<std::int32_t>(count), d, r, out);
  F.boxes.resize(count);
  for (std::size_t t = 0; t < count; ++t) F.boxes[t] = boxOf(values + t * width, d, r);
  F.strong.resize(count);
  std::iota(F.strong.begin(), F.strong.end(), 0);
  const auto larger = [&F](std::int32_t a, std::int32_t b) {
    const double u = F.boxes[static_cast<std::size_t>(a)];
    const double v = F.boxes[static_cast<std::size_t>(b)];
    return u != v ? u > v : a < b;
  };
  std::nth_element(F.strong.begin(), F.strong.begin() + kStrong, F.strong.end(), larger);
  F.strong.resize(kStrong);
  std::sort(F.strong.begin(), F.strong.end(), larger);  // the likeliest coverers first
  F.survivors.clear();
  F.survivorValues.clear();
  for (std::size_t t = 0; t < count; ++t) {
    const double* c = values + t * width;
    const bool strong = std::find(F.strong.begin(), F.strong.end(), static_cast<std::int32_t>(t)) != F.strong.end();
    int coverers = 0;
    for (std::size_t k = 0; k < kStrong && coverers < 2 && !strong; ++k) {
      const auto a = static_cast<std::size_t>(F.strong[k]);
      const double* u = values + a * width;
      bool covers = true;
      for (int j = 0; j < d && covers; ++j) covers = u[j] >= c[j];
      coverers += covers ? 1 : 0;
    }
    out[t] = 0.0;
    if (coverers >= 2) continue;
    F.survivors.push_back(static_cast<std::int32_t>(t));
    F.survivorValues.insert(F.survivorValues.end(), c, c + width);
  }
  F.survivorOut.resize(F.survivors.size());
  const double volume =
      compute(F.survivorValues.data(), static_cast<std::int32_t>(F.survivors.size()), d, r, F.survivorOut.data());
  for (std::size_t k = 0; k < F.survivors.size(); ++k) out[static_cast<std::size_t>(F.survivors[k])] = F.survivorOut[k];
  return volume;
}

// Scratch memory of one level of the sweep of four objectives and more.
struct SliceLevel {
  std::vector<std::int32_t> order;
  std::vector<std::int32_t> kept;
  std::vector<std::int32_t> coverers;  // per point: seen points that cover it in the cross-section
  std::vector<double> current;         // per point: its cross-section contribution
  std::vector<double> since;           // per point: the level where `current` last changed
  std::vector<unsigned char> hidden;   // per point: covered in the cross-section (contributes 0)
  std::vector<double> clipped;         // the kept points clipped to the new point
  std::vector<double> losses;          // their contributions
  std::vector<unsigned char> coveredNow;
  FilterSpace filter;
};

class Contributions {
 public:
  explicit Contributions(int d) : levels_(static_cast<std::size_t>(std::max(d - 3, 0))) {}

  // meter: the top-level call's (null one level down).
  double run(const double* values, std::int32_t m, int d, const double* r, double* out, unsigned char* dominated,
             SweepMeter* meter = nullptr) {
    if (m == 1) {
      // What the sweeps give a lone point: its box, multiplied out from the
      // first objective, as they multiply it.
      if (dominated != nullptr) dominated[0] = 0;
      out[0] = boxOf(values, d, r);
      return out[0];
    }
    if (d == 2) {
      std::vector<Row> rows(static_cast<std::size_t>(m));
      for (std::int32_t i = 0; i < m; ++i) rows[static_cast<std::size_t>(i)] = Row{values[2 * static_cast<std::size_t>(i) + 1], i};
      return twoObjectiveContributions(
          rows, [values](std::int32_t i) { return values[2 * static_cast<std::size_t>(i)]; }, r, out, dominated,
          strips_, meter);
    }
    if (d == 3) return StripSweep(values, 3, 3, r, out, strips_, meter).run(m, dominated);
    if (d == 4) return contributions4(values, m, r, out, dominated, meter);
    return sweep(values, m, d, r, out, dominated);
  }

 private:
  // Four objectives and more (see the opening comment).
  double sweep(const double* values, std::int32_t m, int d, const double* r, double* out, unsigned char* dominated) {
    SliceLevel& L = levels_[static_cast<std::size_t>(d - 4)];
    const std::size_t width = static_cast<std::size_t>(d);
    const int lower = d - 1;
    const auto row = [values, width](std::int32_t i) { return values + static_cast<std::size_t>(i) * width; };
    L.order.resize(static_cast<std::size_t>(m));
    std::iota(L.order.begin(), L.order.end(), 0);
    std::sort(L.order.begin(), L.order.end(),
              [&](std::int32_t a, std::int32_t b) { return sweepsBefore(row(a), row(b), d); });
    const std::size_t count = static_cast<std::size_t>(m);
    L.coverers.assign(count, 0);
    L.current.assign(count, 0.0);
    L.since.assign(count, 0.0);
    L.hidden.assign(count, 0);
    L.kept.clear();
    for (std::int32_t i = 0; i < m; ++i) {
      out[i] = 0.0;
      if (dominated != nullptr) dominated[i] = 0;
    }
    const auto close = [&](std::int32_t q, double level) {
      const std::size_t k = static_cast<std::size_t>(q);
      out[q] = out[q] + L.current[k] * (L.since[k] - level);
      L.since[k] = level;
    };

    Slabs volume(m > 0 ? row(L.order[0])[lower] : r[lower]);
    for (const std::int32_t p : L.order) {
      // Each point's work one level down is a fraction of a millisecond on
      // the fronts it takes in time, so a look per point is often enough.
      if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) throw Cancelled();
      const double* pv = row(p);
      const double level = pv[lower];
      const std::size_t keptCount = L.kept.size();
      L.clipped.resize(keptCount * static_cast<std::size_t>(lower));
      L.losses.resize(keptCount);
      L.coveredNow.resize(keptCount);
      // A kept point with p's cross-section stands for p (one of two equal
      // cross-sections covers what the other covers); the others count
      // only as coverers that strictly cover, so that no cycle of equal
      // points drops every one of them.
      std::int32_t coverersOfP = 0;
      bool copy = false;
      for (std::size_t t = 0; t < keptCount; ++t) {
        const double* av = row(L.kept[t]);
        double* c = L.clipped.data() + t * static_cast<std::size_t>(lower);
        bool aCovers = true;
        bool pCovers = true;
        for (int j = 0; j < lower; ++j) {
          c[j] = av[j] < pv[j] ? av[j] : pv[j];
          aCovers = aCovers && av[j] >= pv[j];
          pCovers = pCovers && pv[j] >= av[j];
        }
        if (aCovers && dominated != nullptr && !std::equal(av, av + d, pv)) dominated[p] = 1;
        copy = copy || (aCovers && pCovers);
        if (aCovers && !pCovers) ++coverersOfP;
        L.coveredNow[t] = pCovers ? (aCovers ? 2 : 1) : 0;
      }
      const bool keep = !copy && coverersOfP < 2;
      double gain = 0.0;
      if (!copy && coverersOfP == 0) {
        gain = boxOf(pv, lower, r);
        if (keptCount > 0) {
          const double covered = clippedContributions(L, keptCount, lower, r);
          gain = std::max(0.0, gain - covered);
        }
      } else if (keep && keptCount > 0) {
        // Covered by one kept point, p still hides part of that point's box.
        clippedContributions(L, keptCount, lower, r);
      } else {
        // Two kept points, or one equal to it, cover p's box: nobody loses.
        std::fill(L.losses.begin(), L.losses.end(), 0.0);
      }
      for (std::size_t t = 0; t < keptCount; ++t) {
        const std::int32_t q = L.kept[t];
        const std::size_t k = static_cast<std::size_t>(q);
        if (L.coveredNow[t] != 0) {
          // p's cross-section covers q's: q contributes 0 from here on.
          if (keep && L.coveredNow[t] == 1) ++L.coverers[k];
          if (L.hidden[k] == 0) {
            close(q, level);
            L.current[k] = 0.0;
            L.hidden[k] = 1;
          }
        } else if (L.hidden[k] == 0 && L.losses[t] > 0.0) {
          close(q, level);
          L.current[k] = std::max(0.0, L.current[k] - L.losses[t]);
        }
      }
      volume.change(gain, level);
      if (keep) {
        const std::size_t pk = static_cast<std::size_t>(p);
        L.coverers[pk] = coverersOfP;
        L.current[pk] = gain;
        L.since[pk] = level;
        L.hidden[pk] = coverersOfP > 0 ? 1 : 0;
        L.kept.push_back(p);
      }
      // Points that two kept points strictly cover leave the kept points.
      L.kept.erase(std::remove_if(L.kept.begin(), L.kept.end(),
                                  [&](std::int32_t q) { return L.coverers[static_cast<std::size_t>(q)] >= 2; }),
                   L.kept.end());
    }
    for (const std::int32_t q : L.kept) {
      if (L.hidden[static_cast<std::size_t>(q)] == 0) close(q, r[lower]);
    }
    return volume.close(r[lower]);
  }

  double clippedContributions(SliceLevel& L, std::size_t count, int d, const double* r) {
    return withoutTwiceCovered(L.clipped.data(), count, d, r, L.losses.data(), L.filter,
                               [this](const double* values, std::int32_t m, int k, const double* ref, double* out) {
                                 return run(values, m, k, ref, out, nullptr);
                               });
  }

  std::vector<SliceLevel> levels_;
  const std::atomic<bool>* cancel_ = currentCancelFlag();
  StripSpace strips_;

  friend double hypervolume::fast::levelSweepContributionsAndVolume(const double*, std::int32_t, int, const double*,
                                                                    double*, unsigned char*);
};

// One objective: the largest value alone contributes its lead over the
// next one (or the reference).
void oneObjective(const double* values, std::int32_t m, const double* r, double* out, unsigned char* dominated) {
  double best = r[0];
  double second = r[0];
  std::int32_t at = -1;
  for (std::int32_t i = 0; i < m; ++i) {
    const double v = values[i];
    if (at < 0 || v > best) {
      second = std::max(second, at < 0 ? r[0] : best);
      best = v;
      at = i;
    } else {
      second = std::max(second, v);
    }
  }
  for (std::int32_t i = 0; i < m; ++i) {
    out[i] = 0.0;
    dominated[i] = values[i] < best ? 1 : 0;
  }
  if (at >= 0 && best > second) out[at] = best - second;
}

// Whether another point of ps dominates point i: for the few points that
// meet the reference in some objective, which the sweeps leave out.
bool dominatedInFront(Front ps, std::int32_t i) {
  const int d = ps.valueCount;
  const double* v = ps.points[i].values;
  for (std::int32_t k = 0; k < ps.pointCount; ++k) {
    const double* u = ps.points[k].values;
    bool covers = true;
    bool differs = false;
    for (int j = 0; j < d && covers; ++j) {
      covers = u[j] >= v[j];
      differs = differs || u[j] != v[j];
    }
    if (covers && differs) return true;
  }
  return false;
}

// A point that meets the reference in some objective covers nothing and
// contributes 0; the sweeps see only the others, so such points change no
// bit of theirs.
bool aboveReference(const double* v, int d, const double* r) {
  bool above = true;
  for (int j = 0; j < d && above; ++j) above = v[j] > r[j];
  return above;
}

// Two objectives: the sweep reads the records' values where they lie.
void twoObjectiveFront(Front ps, const double* reference, double* contributions, unsigned char* dominated,
                       SweepMeter& meter, StripSpace& space) {
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(ps.pointCount));
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    if ((static_cast<std::size_t>(i) & kLookEvery) == 0) checkCancelled();  // a copy of a large front takes a while
    const double* v = ps.points[i].values;
    if (aboveReference(v, 2, reference)) rows.push_back(Row{v[1], i});
  }
  if (rows.empty()) return;
  twoObjectiveContributions(
      rows, [points = ps.points](std::int32_t i) { return points[i].values[0]; }, reference, contributions, dominated,
      space, &meter);
}

// Three objectives and more: the sweeps and the division read rows of
// their own, copied side by side.
void copiedFront(Front ps, const double* reference, double* contributions, unsigned char* dominated,
                 SweepMeter& meter) {
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  const std::size_t width = static_cast<std::size_t>(d);
  std::vector<std::int32_t> solid;
  std::vector<double> values;
  solid.reserve(static_cast<std::size_t>(m));
  values.reserve(static_cast<std::size_t>(m) * width);
  for (std::int32_t i = 0; i < m; ++i) {
    if ((static_cast<std::size_t>(i) & kLookEvery) == 0) checkCancelled();  // a copy of a large front takes a while
    const double* v = ps.points[i].values;
    if (!aboveReference(v, d, reference)) continue;
    solid.push_back(i);
    values.insert(values.end(), v, v + width);
  }
  const auto count = static_cast<std::int32_t>(solid.size());
  std::vector<double> out(solid.size());
  std::vector<unsigned char> solidDominated(solid.size());
  // The quick division where the table names it, unless it gives up.
  if (methodFor(kContributionMethods, d) != Method::kQuick ||
      !quickContributions(values.data(), count, d, reference, out.data(), solidDominated.data(), &meter)) {
    Contributions(d).run(values.data(), count, d, reference, out.data(), solidDominated.data(), &meter);
  }
  for (std::size_t k = 0; k < solid.size(); ++k) {
    contributions[solid[k]] = out[k];
    dominated[static_cast<std::size_t>(solid[k])] = solidDominated[k];
  }
}

bool computeContributions(Front ps, const double* reference, double* contributions, std::int32_t& least,
                          SweepMeter& meter) {
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  std::vector<unsigned char> dominated(static_cast<std::size_t>(m), 0);
  if (d == 1) {
    std::vector<double> values(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i) values[static_cast<std::size_t>(i)] = ps.points[i].values[0];
    oneObjective(values.data(), m, reference, contributions, dominated.data());
  } else {
    std::fill(contributions, contributions + m, 0.0);
    if (d == 2) {
      StripSpace space;
      twoObjectiveFront(ps, reference, contributions, dominated.data(), meter, space);
    } else {
      copiedFront(ps, reference, contributions, dominated.data(), meter);
    }
    for (std::int32_t i = 0; i < m; ++i) {
      if (!aboveReference(ps.points[i].values, d, reference)) {
        dominated[static_cast<std::size_t>(i)] = dominatedInFront(ps, i) ? 1 : 0;
      }
    }
  }
  least = -1;
  for (std::int32_t i = 0; i < m; ++i) {
    if (dominated[static_cast<std::size_t>(i)] != 0) continue;
    if (least < 0 || contributions[i] < contributions[least]) least = i;
  }
  return true;
}

}  // namespace

ThreeObjectiveSweep::ThreeObjectiveSweep() : space_(std::make_unique<StripSpace>()) {}

ThreeObjectiveSweep::~ThreeObjectiveSweep() = default;

double ThreeObjectiveSweep::run(const double* values, std::int32_t m, const double* r, double* out) {
  if (m == 1) {
    out[0] = boxOf(values, 3, r);
    return out[0];
  }
  return StripSweep(values, 3, 3, r, out, *space_).run(m, nullptr);
}

double contributionsAndVolume(const double* values, std::int32_t m, int d, const double* r, double* out,
                              unsigned char* dominated) {
  return Contributions(d).run(values, m, d, r, out, dominated);
}

double levelSweepContributionsAndVolume(const double* values, std::int32_t m, int d, const double* r, double* out,
                                        unsigned char* dominated) {
  if (m <= 0) return 0.0;
  Contributions contributions(d);
  return contributions.sweep(values, m, d, r, out, dominated);
}

double clippedContributionsAndVolume(const double* values, std::int32_t m, int d, const double* r, double* out) {
  Contributions contributions(d);
  FilterSpace filter;
  return withoutTwiceCovered(values, static_cast<std::size_t>(m), d, r, out, filter,
                             [&contributions](const double* v, std::int32_t k, int e, const double* ref, double* o) {
                               return contributions.run(v, k, e, ref, o, nullptr);
                             });
}

bool fastContributions(Front ps, const double* reference, double* contributions, std::int32_t& least,
                       Progress* progress) {
  if (ps.pointCount <= 0) {
    least = -1;
    return true;
  }
  if (!takenByFastEngine(ps, reference)) return false;
  // A look at the cancel flag and the progress about every thousand points
  // swept or met: tens of microseconds of work.
  constexpr double kGrain = 1024.0;
  SweepMeter meter(progress, engine::contributionUnitsEstimate(ps.pointCount, ps.pointCount), kGrain);
  // As the fast volume: finite values can still leave the double range on
  // the way, which the flags tell; the thread's flags are given back.
  std::fexcept_t found;
  std::fegetexceptflag(&found, kRangeFlags);
  std::feclearexcept(kRangeFlags);
  bool leftRange = true;
  try {
    computeContributions(ps, reference, contributions, least, meter);
    leftRange = std::fetestexcept(kRangeFlags) != 0;
  } catch (...) {
    std::fesetexceptflag(&found, kRangeFlags);
    throw;
  }
  std::fesetexceptflag(&found, kRangeFlags);
  return !leftRange;
}

}  // namespace hypervolume::fast
