// The least contributor by bounds (quick_least.h).
//
// Which point fastContributions names: the first in the front's order of
// least contribution among the points that no other dominates. A point
// that another equals, or that meets the reference in some objective,
// contributes exactly 0; when one of them is not dominated it is that
// point, found without any volume. Otherwise every point that may be named
// is solid (above the reference in every objective), distinct and not
// dominated, and owns a part of positive volume; the dominated ones own
// nothing and are never named.
//
// The search's bound. The division's contribution of a point is a sum of
// positive terms, each a product of at most 2d - 1 rounded operations, and
// has at most as many terms as the division's work bound W (rows): it lies
// within a relative 2u (W + 2d + 2) of the exact one (u the unit of
// rounding), and so do the bounds' own sums, widened by their own counts of
// terms. A candidate is dropped only when its certain lower bound, lowered
// by that share, still exceeds an eligible point's certain upper bound,
// raised by it: then its contribution as the division gives it exceeds
// that point's, and it is not the one fastContributions names. The
// candidates left are measured by that division, with its bits, and the
// least of them is named, the first in order among equals: exact ties and
// neighbours one unit in the last place apart are told apart as
// fastContributions tells them.
//
// A box that a point owns is at least that point's less what its members
// reach into: its volume less the sum of the members' parts, lowered by the
// rounding of that difference. The boxes of most points give them such a
// lower bound long before they are divided to the end, which drops them.
#include "fast/quick_least.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <limits>
#include <numeric>
#include <vector>

#include "box.h"
#include "fast/fast.h"
#include "fast/methods.h"
#include "fast/quick_contributions.h"
#include "tasks/cancel.h"

namespace hypervolume::fast {
namespace {

// From seven objectives on, where the whole division costs most: below,
// it measured as fast as the search or faster (bench/, spherical fronts).
constexpr int kLeastObjectives = kLeastMethod.first;
constexpr int kMostObjectives = kLeastMethod.last;
constexpr int kRangeFlags = FE_OVERFLOW | FE_UNDERFLOW;

// The search's work, in member rows its boxes take in, at most this many
// per point and squared objective; beyond it the caller computes every
// contribution (a fraction of what the whole division may take).
constexpr std::int64_t kSearchRowsPerPoint = 64;

// Rows between two looks at the cancel flag (about a millisecond).
constexpr std::int64_t kRowsBetweenLooks = 8192;

constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;

// Whether row u dominates row v: at least as large everywhere, not equal.
bool dominates(const double* u, const double* v, int d) {
  bool differs = false;
  for (int j = 0; j < d; ++j) {
    if (u[j] < v[j]) return false;
    differs = differs || u[j] != v[j];
  }
  return differs;
}

bool dominatedInFront(Front ps, const double* v) {
  for (std::int32_t k = 0; k < ps.pointCount; ++k) {
    if (dominates(ps.points[k].values, v, ps.valueCount)) return true;
  }
  return false;
}

bool isSolid(const double* v, int d, const double* r) {
  for (int j = 0; j < d; ++j) {
    if (!(v[j] > r[j])) return false;
  }
  return true;
}

// The first point, in the front's order, that contributes exactly 0 and
// that no other dominates: one that meets the reference in some objective
// or that another point equals; -1 when there is none.
std::int32_t firstUndominatedZero(Front ps, const double* r) {
  const int d = ps.valueCount;
  std::vector<std::int32_t> solid;
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    const double* v = ps.points[i].values;
    if (isSolid(v, d, r)) {
      solid.push_back(i);
    } else if (first < 0 && !dominatedInFront(ps, v)) {
      first = i;
    }
  }
  const auto values = [&ps](std::int32_t i) { return ps.points[i].values; };
  const auto before = [&](std::int32_t a, std::int32_t b) {
    const double* u = values(a);
    const double* v = values(b);
    for (int j = 0; j < d; ++j) {
      if (u[j] != v[j]) return u[j] < v[j];
    }
    return a < b;  // equal rows by their order, the first of a run first
  };
  std::sort(solid.begin(), solid.end(), before);
  for (std::size_t k = 0; k + 1 < solid.size();) {
    std::size_t end = k + 1;
    while (end < solid.size() && std::equal(values(solid[k]), values(solid[k]) + d, values(solid[end]))) ++end;
    if (end - k > 1 && (first < 0 || solid[k] < first) && !dominatedInFront(ps, values(solid[k]))) {
      first = solid[k];
    }
    k = end;
  }
  return first;
}

// Whether no product of extents that the division forms can leave the
// double range: the least gap between two values of an objective (or a
// value and the reference) and the largest extent, multiplied over the
// objectives, by their exponents alone.
bool productsStayInRange(const std::vector<double>& rows, std::int32_t n, int d, const double* r) {
  int smallest = 0;
  int largest = 0;
  std::vector<double> column(static_cast<std::size_t>(n) + 1);
  for (int j = 0; j < d; ++j) {
    for (std::int32_t i = 0; i < n; ++i) {
      column[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i) * static_cast<std::size_t>(d) + static_cast<std::size_t>(j)];
    }
    column[static_cast<std::size_t>(n)] = r[j];
    std::sort(column.begin(), column.end());
    double gap = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < column.size(); ++k) {
      if (column[k] != column[k - 1]) gap = std::min(gap, column[k] - column[k - 1]);
    }
    if (gap < 1.0) smallest += std::ilogb(gap);
    const double extent = column.back() - r[j];
    if (extent >= 1.0) largest += std::ilogb(extent) + 1;
  }
  return smallest > -1000 && largest < 1000;
}

// The search over the solid rows: the division's boxes, largest first,
// with each row's bounds, until few enough rows may still be the least
// for the division to measure them all.
class Search {
 public:
  Search(std::vector<double> rows, std::int32_t n, int d, const double* r)
      : d_(d),
        n_(n),
        rows_(std::move(rows)),
        lower_(static_cast<std::size_t>(n), 0.0),
        lowerTerms_(static_cast<std::size_t>(n), 0),
        pending_(static_cast<std::size_t>(n), 0.0),
        pendingTerms_(static_cast<std::size_t>(n), 0),
        pendingLower_(static_cast<std::size_t>(n), 0.0),
        pendingLowerTerms_(static_cast<std::size_t>(n), 0),
        state_(static_cast<std::size_t>(n), kLive),
        live_(n),
        budget_(kSearchRowsPerPoint * std::int64_t{n} * d * d),
        cancel_(currentCancelFlag()) {
    // The division's sums have at most as many terms as its work allows.
    slack_ = 2.0 * kUnit * static_cast<double>(quickContributionsWork(n, d) + 2 * d + 2);
    const std::size_t at = slot();
    Box& top = boxes_[at];
    top.corners.assign(r, r + d);
    top.corners.insert(top.corners.end(), rows_.begin(), rows_.begin() + d);
    double* upper = top.corners.data() + d;
    for (std::int32_t i = 1; i < n; ++i) {
      for (int j = 0; j < d; ++j) upper[j] = std::max(upper[j], row(i)[j]);
    }
    top.rows.assign(rows_.begin(), rows_.end());
    top.ids.resize(static_cast<std::size_t>(n));
    std::iota(top.ids.begin(), top.ids.end(), 0);
    settle(at, -1);
  }

  // Refines the bounds until at most `few` rows may still be the least,
  // no box is left or the work runs past its bound.
  void run(std::int32_t few) {
    std::int64_t nextCheck = 0;
    while (!heap_.empty() && work_ <= budget_) {
      if (work_ >= nextCheck) {
        check();
        if (live_ <= few) return;
        nextCheck = work_ + std::max<std::int64_t>(pendingRows_, n_);
      }
      std::pop_heap(heap_.begin(), heap_.end(), Larger{});
      const std::size_t at = heap_.back().at;
      heap_.pop_back();
      pendingRows_ -= static_cast<std::int64_t>(boxes_[at].ids.size());
      if (concernsLive(boxes_[at])) expand(at);
      free_.push_back(at);
    }
    check();
  }

  // Whether row i may still be the least: the rest certainly are not.
  bool mayBeLeast(std::int32_t i) const { return state_[static_cast<std::size_t>(i)] != kDropped; }

 private:
  enum State : unsigned char { kLive, kDropped, kChecked };

  // The boxes' memory comes from one pool, which a cancelled search gives
  // back at once rather than vector by vector.
  struct Box {
    explicit Box(std::pmr::memory_resource* memory)
        : corners(memory), rows(memory), parts(memory), ids(memory) {}
    std::pmr::vector<double> corners;  // lower, then upper
    std::pmr::vector<double> rows;     // the members, clipped to upper, none covering it whole
    std::pmr::vector<double> parts;    // per member: the volume between lower and its row
    std::pmr::vector<std::int32_t> ids;
    std::int32_t owner = -1;  // the row known to cover it whole, or -1
    double volume = 0.0;
    double ownerLower = 0.0;  // what the owner certainly owns of it, at least 0
  };

  // A queued box: its volume, then its slot.
  struct Queued {
    double volume;
    std::size_t at;
  };

  // Largest box first, ties by slot, for a heap whose top is the largest.
  struct Larger {
    bool operator()(const Queued& a, const Queued& b) const {
      return a.volume < b.volume || (a.volume == b.volume && a.at > b.at);
    }
  };

  const double* row(std::int32_t i) const { return rows_.data() + static_cast<std::size_t>(i) * width(); }
  std::size_t width() const { return static_cast<std::size_t>(d_); }

  double volumeBetween(const double* lower, const double* upper) const {
    return boxProduct(d_, [&](int j) { return upper[j] - lower[j]; });
  }

  bool isWhole(const double* q, const double* upper) const { return std::equal(q, q + d_, upper); }

  bool sweepsFirst(const double* a, const double* b) const {
    for (int j = d_ - 1; j >= 0; --j) {
      if (a[j] != b[j]) return a[j] > b[j];
    }
    return false;
  }

  bool concernsLive(const Box& box) const {
    if (box.owner >= 0) return state_[static_cast<std::size_t>(box.owner)] != kDropped;
    for (const std::int32_t id : box.ids) {
      if (state_[static_cast<std::size_t>(id)] != kDropped) return true;
    }
    return false;
  }

  void own(std::int32_t id, double volume) {
    lower_[static_cast<std::size_t>(id)] += volume;
    ++lowerTerms_[static_cast<std::size_t>(id)];
  }

  void takeIn(std::size_t rows) {
    work_ += 1 + static_cast<std::int64_t>(rows);
    look(0);
  }

  // The cancel flag, every kRowsBetweenLooks rows of work or of reading.
  void look(std::size_t rows) {
    seen_ += static_cast<std::int64_t>(rows);
    if (work_ + seen_ < nextLook_) return;
    nextLook_ = work_ + seen_ + kRowsBetweenLooks;
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) throw Cancelled();
  }

  // A slot for a new box, its vectors' memory kept from an earlier one.
  std::size_t slot() {
    if (free_.empty()) {
      boxes_.emplace_back(&memory_);
      return boxes_.size() - 1;
    }
    const std::size_t at = free_.back();
    free_.pop_back();
    Box& box = boxes_[at];
    box.corners.clear();
    box.rows.clear();
    box.ids.clear();
    return at;
  }

  // A lower bound on a - b, where a is a product of d rounded differences
  // and b a sum of `terms` of them, whatever their rounding.
  double sureDifference(double a, double b, std::size_t terms) const {
    const double share = 2.0 * kUnit * static_cast<double>(2 * d_ + static_cast<int>(terms) + 8);
    return (a - b) - share * (a + b);
  }

  // A box whose corners and members are filled in, owner `owner`: the
  // members that cover it whole leave (one becomes its owner; beside
  // another, nothing in it is anyone's alone), the rest are measured. A
  // box of no member is its owner's; one of one member is divided at once
  // (its children have none); the rest wait in the queue.
  void settle(std::size_t at, std::int32_t owner) {
    Box& box = boxes_[at];
    const double* lower = box.corners.data();
    const double* upper = lower + d_;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < box.ids.size(); ++k) {
      const double* q = box.rows.data() + k * width();
      if (isWhole(q, upper)) {
        if (owner >= 0) {
          free_.push_back(at);
          return;
        }
        owner = box.ids[k];
        continue;
      }
      if (kept != k) {
        std::copy(q, q + d_, box.rows.data() + kept * width());
        box.ids[kept] = box.ids[k];
      }
      ++kept;
    }
    box.rows.resize(kept * width());
    box.ids.resize(kept);
    box.owner = owner;
    box.volume = volumeBetween(lower, upper);
    if (kept == 0) {
      if (owner >= 0) own(owner, box.volume);
      free_.push_back(at);
      return;
    }
    box.parts.resize(kept);
    double sum = 0.0;
    for (std::size_t k = 0; k < kept; ++k) {
      box.parts[k] = volumeBetween(lower, box.rows.data() + k * width());
      sum += box.parts[k];
    }
    box.ownerLower = owner >= 0 ? std::max(0.0, sureDifference(box.volume, sum, kept)) : 0.0;
    if (kept == 1) {
      ownAroundOne(box);
      free_.push_back(at);
      return;
    }
    queue(at);
  }

  // A box of one member, as its division ends: without an owner the
  // member's cell is its alone; with one, each sub-box beyond the member
  // is the owner's.
  void ownAroundOne(const Box& box) {
    takeIn(1);
    if (box.owner < 0) {
      own(box.ids[0], box.parts[0]);
      return;
    }
    const double* lower = box.corners.data();
    eachBeyond(lower, lower + d_, box.rows.data(), leafLower_, leafUpper_,
               [&](int, const double* subLower, const double* subUpper) {
                 own(box.owner, volumeBetween(subLower, subUpper));
               });
  }

  // The sub-boxes of [lower, upper] beyond `pivot`, as the division makes
  // them: one per objective i in which the box reaches past the pivot, the
  // objectives before i up to the pivot's value, i from it; visit(i,
  // subLower, subUpper) for each in turn, the corners built in the scratch
  // given.
  template <typename Visit>
  void eachBeyond(const double* lower, const double* upper, const double* pivot, std::vector<double>& subLower,
                  std::vector<double>& subUpper, Visit visit) const {
    subLower.assign(lower, lower + d_);
    subUpper.assign(upper, upper + d_);
    for (int i = 0; i < d_; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (i > 0) {
        subLower[k - 1] = lower[i - 1];
        subUpper[k - 1] = pivot[i - 1];
      }
      if (!(upper[i] > pivot[i])) continue;
      subLower[k] = pivot[i];
      visit(i, subLower.data(), subUpper.data());
    }
  }

  void queue(std::size_t at) {
    if (!concernsLive(boxes_[at])) {
      free_.push_back(at);
      return;
    }
    pendingRows_ += static_cast<std::int64_t>(boxes_[at].ids.size());
    heap_.push_back(Queued{boxes_[at].volume, at});
    std::push_heap(heap_.begin(), heap_.end(), Larger{});
  }

  // A child [lower, upper] of the box in slot `parentAt`, of the members
  // `take` picks, clipped to the child's upper corner; owned by `owner`.
  template <typename Take>
  void child(const double* lower, const double* upper, std::size_t parentAt, std::int32_t owner, Take take) {
    const std::size_t at = slot();
    Box& box = boxes_[at];
    const Box& parent = boxes_[parentAt];  // new slots leave it in place (a deque)
    box.corners.assign(lower, lower + d_);
    box.corners.insert(box.corners.end(), upper, upper + d_);
    for (std::size_t k = 0; k < parent.ids.size(); ++k) {
      if (take(parent.rows.data() + k * width())) box.ids.push_back(parent.ids[k]);
    }
    box.rows.resize(box.ids.size() * width());
    double* out = box.rows.data();
    for (std::size_t k = 0; k < parent.ids.size(); ++k) {
      const double* q = parent.rows.data() + k * width();
      if (!take(q)) continue;
      for (int j = 0; j < d_; ++j) out[j] = std::min(q[j], upper[j]);
      out += d_;
    }
    settle(at, owner);
  }

  // One level of the division of the box in slot `at`, whose members all
  // reach into it partly: the pivot, the member of the largest volume,
  // takes the cell below it when the box has no owner; the rest falls
  // into one sub-box per objective.
  void expand(std::size_t at) {
    const Box& box = boxes_[at];
    takeIn(box.ids.size());
    const double* lower = box.corners.data();
    const double* upper = lower + d_;
    std::size_t best = 0;
    for (std::size_t k = 1; k < box.ids.size(); ++k) {
      const double* q = box.rows.data() + k * width();
      if (box.parts[k] > box.parts[best] ||
          (box.parts[k] == box.parts[best] && sweepsFirst(q, box.rows.data() + best * width()))) {
        best = k;
      }
    }
    pivot_.assign(box.rows.begin() + static_cast<std::ptrdiff_t>(best * width()),
                  box.rows.begin() + static_cast<std::ptrdiff_t>((best + 1) * width()));
    const double* pivotRow = box.rows.data() + best * width();
    if (box.owner < 0) {
      child(lower, pivotRow, at, box.ids[best], [pivotRow](const double* q) { return q != pivotRow; });
    }
    eachBeyond(lower, upper, pivot_.data(), childLower_, childUpper_,
               [&](int i, const double* subLower, const double* subUpper) {
                 const double edge = pivot_[static_cast<std::size_t>(i)];
                 child(subLower, subUpper, at, box.owner, [edge, i](const double* q) { return q[i] > edge; });
               });
  }

  // Each live row's pending bounds: all of a box it owns (and at least
  // what its members leave of it), its own part of a box without an owner.
  void measurePending() {
    std::fill(pending_.begin(), pending_.end(), 0.0);
    std::fill(pendingTerms_.begin(), pendingTerms_.end(), 0);
    std::fill(pendingLower_.begin(), pendingLower_.end(), 0.0);
    std::fill(pendingLowerTerms_.begin(), pendingLowerTerms_.end(), 0);
    for (const Queued& queued : heap_) {
      const Box& box = boxes_[queued.at];
      look(box.ids.size());
      if (box.owner >= 0) {
        const auto owner = static_cast<std::size_t>(box.owner);
        pending_[owner] += box.volume;
        ++pendingTerms_[owner];
        if (box.ownerLower > 0.0) {
          pendingLower_[owner] += box.ownerLower;
          ++pendingLowerTerms_[owner];
        }
        continue;
      }
      for (std::size_t k = 0; k < box.ids.size(); ++k) {
        const auto id = static_cast<std::size_t>(box.ids[k]);
        pending_[id] += box.parts[k];
        ++pendingTerms_[id];
      }
    }
  }

  // Bounds that hold whatever the rounding of their sums of positive terms.
  double sureLower(std::size_t i) const {
    const auto terms = static_cast<double>(lowerTerms_[i] + pendingLowerTerms_[i] + 2 * d_ + 3);
    return (lower_[i] + pendingLower_[i]) * (1.0 - 2.0 * kUnit * terms);
  }
  double sureUpper(std::size_t i) const {
    const auto terms = static_cast<double>(lowerTerms_[i] + pendingTerms_[i] + 2 * d_ + 3);
    return (lower_[i] + pending_[i]) * (1.0 + 2.0 * kUnit * terms);
  }

  bool dominated(std::int32_t i) const {
    for (std::int32_t k = 0; k < n_; ++k) {
      if (dominates(row(k), row(i), d_)) return true;
    }
    return false;
  }

  // Drops the rows that cannot be the least against the eligible live row
  // of least upper bound.
  void check() {
    measurePending();
    std::int32_t least = -1;
    while (least < 0) {
      double lowest = std::numeric_limits<double>::infinity();
      for (std::int32_t i = 0; i < n_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (state_[k] == kDropped) continue;
        const double upper = sureUpper(k);
        if (least < 0 || upper < lowest) {
          least = i;
          lowest = upper;
        }
      }
      if (least < 0) return;
      // A row with a part of its own is not dominated; another is looked
      // at once. A dominated row is never named.
      const auto k = static_cast<std::size_t>(least);
      if (lower_[k] > 0.0 || pendingLower_[k] > 0.0 || state_[k] == kChecked) break;
      if (dominated(least)) {
        state_[k] = kDropped;
        --live_;
        least = -1;
      } else {
        state_[k] = kChecked;
      }
    }
    const double bar = sureUpper(static_cast<std::size_t>(least)) * (1.0 + slack_);
    for (std::int32_t i = 0; i < n_; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (i == least || state_[k] == kDropped || !(sureLower(k) * (1.0 - slack_) > bar)) continue;
      state_[k] = kDropped;
      --live_;
    }
  }

  int d_;
  std::int32_t n_;
  std::vector<double> rows_;
  std::vector<double> lower_;                    // per row: the volume known to be its alone
  std::vector<std::int64_t> lowerTerms_;         // the terms of that sum
  std::vector<double> pending_;                  // per row: what it may still own, at the last check
  std::vector<std::int64_t> pendingTerms_;       // the terms of that sum
  std::vector<double> pendingLower_;             // per row: what it certainly owns of the boxes left
  std::vector<std::int64_t> pendingLowerTerms_;  // the terms of that sum
  std::vector<State> state_;
  std::int32_t live_;
  std::pmr::unsynchronized_pool_resource memory_;
  std::deque<Box> boxes_;
  std::vector<std::size_t> free_;
  std::vector<Queued> heap_;
  std::vector<double> pivot_;       // expand's pivot and children's corners
  std::vector<double> childLower_;
  std::vector<double> childUpper_;
  std::vector<double> leafLower_;   // ownAroundOne's sub-boxes
  std::vector<double> leafUpper_;
  std::int64_t pendingRows_ = 0;
  std::int64_t work_ = 0;      // rows the boxes took in
  std::int64_t seen_ = 0;      // rows the checks read
  std::int64_t nextLook_ = 0;  // work and reading at which the cancel flag is next looked at
  std::int64_t budget_;
  double slack_ = 0.0;  // relative: the rounding of the division's contributions
  const std::atomic<bool>* cancel_;
};

// The rows that may still be the least, few enough to measure them all:
// a share of the front that falls with the objectives, as measuring one
// row costs more of the whole division the more objectives there are
// (spherical fronts of bench/).
std::int32_t fewToMeasure(std::int32_t n, int d) { return std::max(1, n >> (d - 4)); }

// The search and the measure of the rows it leaves, on solid rows: the
// least of those by the bits the division gives them, the first in order
// among equals; a row measured as 0 is dominated and never named.
bool leastOfSolid(Front ps, const double* r, LeastContributor& least) {
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  std::vector<std::int32_t> solid;
  std::vector<double> rows;
  for (std::int32_t i = 0; i < m; ++i) {
    const double* v = ps.points[i].values;
    if (!isSolid(v, d, r)) continue;
    solid.push_back(i);
    rows.insert(rows.end(), v, v + d);
  }
  const auto n = static_cast<std::int32_t>(solid.size());
  if (!productsStayInRange(rows, n, d, r)) return false;
  std::vector<unsigned char> targets(static_cast<std::size_t>(n), 0);
  {
    Search search(rows, n, d, r);
    search.run(fewToMeasure(n, d));
    for (std::int32_t i = 0; i < n; ++i) targets[static_cast<std::size_t>(i)] = search.mayBeLeast(i) ? 1 : 0;
  }
  std::vector<double> out(static_cast<std::size_t>(n));
  if (!quickContributionsOf(rows.data(), n, d, r, targets.data(), out.data())) return false;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const double c = out[static_cast<std::size_t>(i)];
    if (targets[static_cast<std::size_t>(i)] == 0 || !(c > 0.0)) continue;
    if (found < 0 || c < out[static_cast<std::size_t>(found)]) found = i;
  }
  if (found < 0) return false;
  least.index = solid[static_cast<std::size_t>(found)];
  least.contribution = out[static_cast<std::size_t>(found)];
  return true;
}

}  // namespace

bool quickLeast(Front ps, const double* reference, LeastContributor& least) {
  const int d = ps.valueCount;
  if (d < kLeastObjectives || d > kMostObjectives || ps.pointCount <= 0) return false;
  if (!takenByFastEngine(ps, reference)) return false;
  const std::int32_t zero = firstUndominatedZero(ps, reference);
  if (zero >= 0) {
    least = LeastContributor{zero, 0.0};
    return true;
  }
  // The products stay in range by construction; the flags are looked at
  // all the same, as the fast contributions look at them.
  std::fexcept_t found;
  std::fegetexceptflag(&found, kRangeFlags);
  std::feclearexcept(kRangeFlags);
  LeastContributor result;
  bool taken = false;
  try {
    taken = leastOfSolid(ps, reference, result) && std::fetestexcept(kRangeFlags) == 0;
  } catch (...) {
    std::fesetexceptflag(&found, kRangeFlags);
    throw;
  }
  std::fesetexceptflag(&found, kRangeFlags);
  if (taken) least = result;
  return taken;
}

}  // namespace hypervolume::fast
