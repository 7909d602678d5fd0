// The contributions by the quick division (quick_contributions.h).
//
// A box [lower, upper] holds its members, the points that reach into it
// (every value above `lower`), clipped to `upper`, and the owner: the one
// point, if any, known to cover it whole. A member clipped to `upper` is
// `upper` itself covers the box whole too; with two such points nothing in
// the box is anyone's alone, and the box is left. Otherwise the rest of the
// members, the partial ones, are divided as the volume divides them: the
// pivot, the partial member of the largest volume in the box, covers the
// cell [lower, pivot]; the rest of the box falls into one sub-box per
// objective i (objectives before i at most the pivot's value, objective i
// above it), whose members are the partial members beyond the pivot in i.
//   - Without an owner, the cell is a box of its own, owned by the pivot,
//     with the other partial members clipped to it; the sub-boxes have no
//     owner.
//   - With an owner, the cell is covered twice and left; the sub-boxes keep
//     the owner, and a sub-box that no member reaches into is the owner's
//     alone: its volume goes to the owner's contribution.
// Every part of the space that exactly one point covers ends in a box of
// that point's and no other member, and nothing else adds to anyone.
//
// Each level down drops a member (the pivot is neither in its cell's
// members nor beyond itself), so the division is as deep as the box has
// members at most. Its work is bounded by a count of boxes that the
// points' count and objectives set; beyond it, or deeper than a fixed
// depth, the division gives up, so that the caller takes another method
// for the fronts on which it degrades, whatever the machine.
#include "fast/quick_contributions.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "box.h"
#include "fast/meter.h"
#include "fast/methods.h"
#include "tasks/cancel.h"

namespace hypervolume::fast {
namespace {

// The division's work is counted in member rows that its boxes take in; it
// gives up beyond this many per point and squared objective. The fronts of
// bench/shape_matrix.sh take from 10 to 1,000 up to eight objectives and up
// to 10,000 on the sagging, plane and mixed ones at nine and ten, where the
// sweep that took over at 4,000 was three times slower than the division
// and slower than the default engine's contributions.
constexpr std::int64_t kRowsPerPoint = 16000;

// Levels of the division at most: recursion that deep stays well inside a
// thread's stack.
constexpr std::int32_t kMostLevels = 2000;

// Objectives at most (methods.h), as for the quick volume: beyond them the
// division's boxes multiply (125 spherical points in fifteen objectives took
// over four minutes).
constexpr int kMostObjectives = rowOf(kContributionMethods, Method::kQuick).last;
static_assert(kMostObjectives == rowOf(kVolumeMethods, Method::kQuick).last);

// Rows between two looks at the cancel flag (about a millisecond).
constexpr std::int64_t kRowsBetweenLooks = 8192;

// Members from which a box shares its part of the progress out among its
// children; a smaller box, a small part of the run, counts whole when it
// ends.
constexpr std::int32_t kLeastSharing = 32;

// The meter counts the division's progress in this many parts of the run.
constexpr double kProgressParts = 1 << 30;

struct GaveUp {};

// D is the number of objectives when known at compile time, else 0.
template <int D>
class Division {
 public:
  Division(const double* values, std::int32_t m, int d, const double* r, double* out,
           const unsigned char* targets, SweepMeter* meter)
      : d_(D > 0 ? D : d),
        width_(static_cast<std::size_t>(d)),
        out_(out),
        targets_(targets),
        budget_(quickContributionsWork(m, d)),
        levels_(std::min(m + 2, kMostLevels)),
        cancel_(currentCancelFlag()),
        meter_(meter) {
    rows_.assign(values, values + static_cast<std::size_t>(m) * width_);
    ids_.resize(static_cast<std::size_t>(m));
    picked_.resize(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i) ids_[static_cast<std::size_t>(i)] = i;
    corners_.resize(static_cast<std::size_t>(levels_) * 3 * width_);
    orders_.resize(static_cast<std::size_t>(levels_) * width_);
    shares_.resize(static_cast<std::size_t>(levels_) * (width_ + 1));
    scratch_.resize(5 * width_);
    std::copy(r, r + d, lowerAt(0));
    // The top box reaches up to the largest value in each objective.
    double* upper = upperAt(0);
    std::copy(values, values + d, upper);
    for (std::int32_t i = 1; i < m; ++i) {
      const double* v = values + static_cast<std::size_t>(i) * width_;
      for (int j = 0; j < d; ++j) upper[j] = std::max(upper[j], v[j]);
    }
    std::fill(out, out + m, 0.0);
    count_ = m;
  }

  void run() {
    for (std::int32_t k = 0; k < count_; ++k) picked_[static_cast<std::size_t>(k)] = static_cast<std::size_t>(k);
    makeRoom(static_cast<std::size_t>(count_), static_cast<std::size_t>(count_));
    enter(0, gather(static_cast<std::size_t>(count_), count_, 0u, lowerAt(0), upperAt(0)), -1, 1.0);
  }

  int objectives() const { return D > 0 ? D : d_; }

 private:
  double* lowerAt(std::int32_t depth) { return corners_.data() + static_cast<std::size_t>(depth) * 3 * width_; }
  double* upperAt(std::int32_t depth) { return lowerAt(depth) + width_; }
  double* pivotAt(std::int32_t depth) { return lowerAt(depth) + 2 * width_; }
  std::uint8_t* orderAt(std::int32_t depth) { return orders_.data() + static_cast<std::size_t>(depth) * width_; }
  double* sharesAt(std::int32_t depth) { return shares_.data() + static_cast<std::size_t>(depth) * (width_ + 1); }
  double* rowAt(std::size_t k) { return rows_.data() + k * width_; }

  // The volume between two corners, multiplied out from the first objective.
  double volumeBetween(const double* lower, const double* upper) const {
    return boxProduct(objectives(), [&](int j) { return upper[j] - lower[j]; });
  }

  // True when a comes before b in the sweep order (largest last value
  // first): the pivot's tie-break, so that it depends on the values alone.
  bool sweepsFirst(const double* a, const double* b) const {
    for (int j = objectives() - 1; j >= 0; --j) {
      if (a[j] != b[j]) return a[j] > b[j];
    }
    return false;
  }

  void takeIn(std::int32_t rows) {
    work_ += 1 + rows;
    if (work_ < nextLook_) return;
    nextLook_ = work_ + kRowsBetweenLooks;
    if (meter_ != nullptr) meter_->advance(done_ * kProgressParts, kProgressParts);
    if (work_ > budget_) throw GaveUp{};
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) throw Cancelled();
  }

  // Room above `top` for the members of a child of a box of `count`.
  void makeRoom(std::size_t top, std::size_t count) {
    if ((top + count) * width_ <= rows_.size()) return;
    rows_.resize(std::max(rows_.size() * 2, (top + count) * width_));
    ids_.resize(rows_.size() / width_);
  }

  // after[j]: the product of the box's extents beyond objective j, so that
  // sub-box i of a pivot q is before_i * (upper_i - q_i) * after[i], before_i
  // the product of q's extents before i.
  void extentsAfter(const double* lower, const double* upper, double* after) const {
    after[objectives() - 1] = 1.0;
    for (int j = objectives() - 1; j > 0; --j) after[j - 1] = after[j] * (upper[j] - lower[j]);
  }

  // The part of the box [lower, upper] beyond q (below upper): the sub-boxes
  // of q as the division makes them, added in their order. Sub-box i spans
  // q's extent before objective i, q to upper in i and the box's extent
  // after i; its volume is the product of those before i, times its extent
  // in i, times the product of those after i, each product taken once.
  double beyond(const double* lower, const double* upper, const double* q) {
    double* after = scratch_.data() + 3 * width_;
    extentsAfter(lower, upper, after);
    double sum = 0.0;
    double before = 1.0;
    for (int i = 0; i < objectives(); ++i) {
      if (upper[i] > q[i]) sum = sum + before * (upper[i] - q[i]) * after[i];
      before = before * (q[i] - lower[i]);
    }
    return sum;
  }

  bool isWhole(const double* q, const double* upper) const {
    for (int j = objectives() - 1; j >= 0; --j) {
      if (q[j] != upper[j]) return false;
    }
    return true;
  }

  // A box of one partial member q (clipped to it), with the terms its
  // division would find: all of q's own without an owner, else what lies
  // beyond q.
  void single(const double* lower, const double* upper, const double* q, std::int32_t id, std::int32_t owner) {
    if (owner < 0) {
      out_[id] = out_[id] + volumeBetween(lower, q);
      return;
    }
    out_[owner] = out_[owner] + beyond(lower, upper, q);
  }

  // A box of two partial members, the pivot p and q (clipped to it), as its
  // division finds it: q in p's cell and in the sub-boxes of p that q
  // reaches into.
  void pair(const double* lower, const double* upper, const double* p, std::int32_t pId, const double* q,
            std::int32_t qId, std::int32_t owner) {
    double* clipped = scratch_.data();
    double* subLower = clipped + width_;
    double* subUpper = subLower + width_;
    double* after = subUpper + 2 * width_;  // beyond() has the slot between
    if (owner < 0) {
      for (int j = 0; j < objectives(); ++j) clipped[j] = std::min(q[j], p[j]);
      out_[pId] = out_[pId] + beyond(lower, p, clipped);
    }
    extentsAfter(lower, upper, after);
    double before = 1.0;
    for (int i = 0; i < objectives(); ++i) {
      const double extent = upper[i] - p[i];
      if (extent > 0.0) {
        if (q[i] > p[i]) {
          for (int j = 0; j < objectives(); ++j) {
            subLower[j] = lower[j];
            subUpper[j] = j < i ? p[j] : upper[j];
            clipped[j] = std::min(q[j], subUpper[j]);
          }
          subLower[i] = p[i];
          single(subLower, subUpper, clipped, qId, owner);
        } else if (owner >= 0) {
          out_[owner] = out_[owner] + before * extent * after[i];
        }
      }
      before = before * (p[i] - lower[i]);
    }
  }

  // Whether a box of these partial members and owner can add to a target's
  // contribution: only its owner gains from an owned box, only its members
  // from one without.
  bool concernsTargets(std::size_t begin, std::int32_t count, std::int32_t owner) const {
    if (targets_ == nullptr) return true;
    if (owner >= 0) return targets_[owner] != 0;
    for (std::size_t k = begin; k < begin + static_cast<std::size_t>(count); ++k) {
      if (targets_[ids_[k]] != 0) return true;
    }
    return false;
  }

  // The members of a box being made, as one pass over their sources finds
  // them: the partial ones, clipped, from `begin` on; those that cover the
  // box whole; and the pivot, the partial member of the largest volume.
  struct Members {
    std::size_t begin;
    std::int32_t partial = 0;
    std::int32_t whole = 0;
    std::int32_t wholeId = -1;   // the point of a member that covers the box whole
    std::size_t pivot = 0;       // the pivot's row
    double pivotVolume = 0.0;
  };

  // Gathers the rows picked_[0, count) as members of the box [lower, upper],
  // their values in the objectives of `clipped` clipped to `upper` (the rest
  // lie within the box already), from row `top` on.
  Members gather(std::size_t top, std::int32_t count, std::uint32_t clipped, const double* lower, const double* upper) {
    Members members{top};
    const double* best = nullptr;
    for (std::int32_t c = 0; c < count; ++c) {
      const std::size_t k = picked_[static_cast<std::size_t>(c)];
      const double* q = rowAt(k);
      double* row = rowAt(top);
      for (int j = 0; j < objectives(); ++j) row[j] = (clipped >> j & 1u) != 0 ? std::min(q[j], upper[j]) : q[j];
      if (isWhole(row, upper)) {
        ++members.whole;
        members.wholeId = ids_[k];
        continue;
      }
      ids_[top] = ids_[k];
      const double volume = volumeBetween(lower, row);
      if (best == nullptr || volume > members.pivotVolume ||
          (volume == members.pivotVolume && sweepsFirst(row, best))) {
        best = row;
        members.pivot = top;
        members.pivotVolume = volume;
      }
      ++top;
      ++members.partial;
    }
    return members;
  }

  // The box [lower, upper] of level `depth` with these members, made by its
  // parent; owner: the point known to cover it whole, or -1. A box that two
  // points cover whole adds to nobody; a box of no partial member is its
  // owner's alone; one or two are measured here, with the terms its
  // division would find; more are divided. A box that no target can gain
  // from is left.
  void enter(std::int32_t depth, const Members& members, std::int32_t owner, double share) {
    const bool coveredTwice = members.whole + (owner >= 0 ? 1 : 0) >= 2;
    if (members.whole == 1) owner = members.wholeId;
    const double* lower = lowerAt(depth);
    const double* upper = upperAt(depth);
    if (coveredTwice || !concernsTargets(members.begin, members.partial, owner)) {
      // Nobody's, or no target's.
    } else if (members.partial == 0) {
      out_[owner] = out_[owner] + volumeBetween(lower, upper);
    } else if (members.partial == 1) {
      single(lower, upper, rowAt(members.begin), ids_[members.begin], owner);
    } else if (members.partial == 2) {
      const std::size_t other = members.pivot == members.begin ? members.begin + 1 : members.begin;
      pair(lower, upper, rowAt(members.pivot), ids_[members.pivot], rowAt(other), ids_[other], owner);
    } else {
      measure(depth, members, owner, share);
      return;
    }
    done_ += share;
  }

  // The objectives in which the pivot of level `depth` leaves a gap below
  // the box's upper corner, widest gap first (the lowest objective first
  // among equal gaps), into orderAt(depth); their count. The sub-boxes go in
  // this order, each clipped in the objectives before it, so the last and
  // most clipped are the thinnest: as the volume's division takes them.
  int byWidestGap(std::int32_t depth) {
    const double* upper = upperAt(depth);
    const double* pivot = pivotAt(depth);
    std::uint8_t* order = orderAt(depth);
    double gaps[kMostObjectives];
    int count = 0;
    for (int j = 0; j < objectives(); ++j) {
      const double gap = upper[j] - pivot[j];
      if (!(gap > 0.0)) continue;
      int k = count++;
      for (; k > 0 && gap > gaps[k - 1]; --k) {
        gaps[k] = gaps[k - 1];
        order[k] = order[k - 1];
      }
      gaps[k] = gap;
      order[k] = static_cast<std::uint8_t>(j);
    }
    return count;
  }

  // Sets level `depth` + 1 to the sub-box of the pivot of level `depth` in
  // objective i: above the pivot in i, at most its value in the objectives
  // of `clipped`.
  void setSubBox(std::int32_t depth, int i, std::uint32_t clipped) {
    const double* lower = lowerAt(depth);
    const double* upper = upperAt(depth);
    const double* pivot = pivotAt(depth);
    double* childLower = lowerAt(depth + 1);
    double* childUpper = upperAt(depth + 1);
    for (int j = 0; j < objectives(); ++j) {
      childLower[j] = lower[j];
      childUpper[j] = (clipped >> j & 1u) != 0 ? pivot[j] : upper[j];
    }
    childLower[i] = pivot[i];
  }

  // The rows of the box of level `depth` beyond its pivot in i.
  std::int32_t reaching(std::size_t begin, std::size_t end, const double* pivot, int i) const {
    std::int32_t count = 0;
    for (std::size_t k = begin; k < end; ++k) count += rows_[k * width_ + static_cast<std::size_t>(i)] > pivot[i] ? 1 : 0;
    return count;
  }

  // The shares of the run that the children of a large box get: the box's
  // share in proportion to their expected work (the cell's first, then the
  // sub-boxes' in their order). The work of a sub-box grows as the square
  // of its members and falls with the objectives they are clipped in (those
  // before it); the cell's, whose members it clips in every objective, is
  // about its members. These weights kept the progress of spherical fronts
  // of six and eight objectives within a tenth of their time.
  void shareOut(std::int32_t depth, const Members& members, std::int32_t owner, int sides, double share,
                double* shares) {
    const int n = objectives();
    const std::size_t begin = members.begin;
    const std::size_t end = begin + static_cast<std::size_t>(members.partial);
    shares[0] = owner < 0 ? static_cast<double>(members.partial - 1) : 0.0;
    double total = shares[0];
    for (int t = 0; t < sides; ++t) {
      const double count = static_cast<double>(reaching(begin, end, pivotAt(depth), orderAt(depth)[t]));
      const double free = static_cast<double>(n - t) / static_cast<double>(n);
      shares[t + 1] = count * count * free;
      total += shares[t + 1];
    }
    // With no child of any weight the box keeps its share.
    for (int c = 0; c <= sides; ++c) shares[c] = total > 0.0 ? share * (shares[c] / total) : 0.0;
  }

  // The box of level `depth` with three partial members or more; share:
  // its part of the run's progress.
  void measure(std::int32_t depth, const Members& members, std::int32_t owner, double share) {
    takeIn(members.partial);
    if (depth + 1 >= levels_) throw GaveUp{};
    const std::size_t begin = members.begin;
    const std::size_t end = begin + static_cast<std::size_t>(members.partial);
    double* pivot = pivotAt(depth);
    std::copy(rowAt(members.pivot), rowAt(members.pivot) + objectives(), pivot);
    const std::int32_t pivotId = ids_[members.pivot];
    const int sides = byWidestGap(depth);
    const bool sharing = members.partial >= kLeastSharing && share > 0.0;
    double* shares = sharesAt(depth);
    if (sharing) shareOut(depth, members, owner, sides, share, shares);
    const auto shareOf = [&](int child) { return sharing ? shares[child] : 0.0; };
    const std::size_t top = end;  // children's members go above this box's
    makeRoom(top, end - begin);

    if (owner < 0) {
      // The cell, the pivot's own box, with the other members clipped to it.
      std::int32_t count = 0;
      for (std::size_t k = begin; k < end; ++k) {
        if (k != members.pivot) picked_[static_cast<std::size_t>(count++)] = k;
      }
      std::copy(lowerAt(depth), lowerAt(depth) + objectives(), lowerAt(depth + 1));
      std::copy(pivot, pivot + objectives(), upperAt(depth + 1));
      enter(depth + 1, gather(top, count, ~0u, lowerAt(depth + 1), upperAt(depth + 1)), pivotId, shareOf(0));
    }
    std::uint32_t clipped = 0;  // the objectives of the sub-boxes taken so far
    for (int t = 0; t < sides; ++t) {
      const int i = orderAt(depth)[t];
      // The members beyond the pivot in i, picked without a branch per row.
      std::int32_t count = 0;
      for (std::size_t k = begin; k < end; ++k) {
        picked_[static_cast<std::size_t>(count)] = k;
        count += rowAt(k)[i] > pivot[i] ? 1 : 0;
      }
      if (count > 0) {
        setSubBox(depth, i, clipped);
        enter(depth + 1, gather(top, count, clipped, lowerAt(depth + 1), upperAt(depth + 1)), owner, shareOf(t + 1));
      } else if (owner >= 0) {
        // A sub-box that no member reaches into is the owner's alone.
        setSubBox(depth, i, clipped);
        out_[owner] = out_[owner] + volumeBetween(lowerAt(depth + 1), upperAt(depth + 1));
      }
      clipped |= 1u << i;
    }
    // What the children did not take.
    double given = 0.0;
    for (int c = 0; sharing && c <= sides; ++c) given += shares[c];
    done_ += share - given;
  }

  int d_;
  std::size_t width_;
  double* out_;
  const unsigned char* targets_;  // per point: whether its contribution is asked for; null for all
  std::int64_t budget_;
  std::int64_t work_ = 0;      // rows taken in so far
  std::int64_t nextLook_ = 0;  // the work at which the budget and the cancel flag are next looked at
  std::int32_t levels_;
  std::int32_t count_ = 0;
  const std::atomic<bool>* cancel_;
  SweepMeter* meter_;          // may be null
  double done_ = 0.0;          // the shares of the boxes measured so far
  std::vector<double> rows_;        // the members of the boxes on the way down, block by block
  std::vector<std::int32_t> ids_;   // per row: its point
  std::vector<double> corners_;     // per level: lower corner, upper corner, pivot
  std::vector<std::uint8_t> orders_;  // per level: the objectives of the sub-boxes, in their order
  std::vector<std::size_t> picked_;  // the members of a box that reach into a sub-box
  std::vector<double> shares_;      // per level: the shares of the cell and of each sub-box
  std::vector<double> scratch_;     // a pair's clipped member, sub-box and products; the products of beyond()
};

}  // namespace

std::int64_t quickContributionsWork(std::int32_t m, int d) { return kRowsPerPoint * std::int64_t{m} * d * d; }

namespace {

bool divideAll(const double* values, std::int32_t m, int d, const double* r, const unsigned char* targets,
               double* out, SweepMeter* meter) {
  if (d < rowOf(kContributionMethods, Method::kQuick).first || d > kMostObjectives) return false;
  if (m <= 0) return true;
  const auto divide = [&](auto objectives) {
    Division<decltype(objectives)::value> division(values, m, d, r, out, targets, meter);
    division.run();
  };
  try {
    switch (d) {
      case 5: divide(std::integral_constant<int, 5>{}); break;
      case 6: divide(std::integral_constant<int, 6>{}); break;
      case 7: divide(std::integral_constant<int, 7>{}); break;
      case 8: divide(std::integral_constant<int, 8>{}); break;
      case 9: divide(std::integral_constant<int, 9>{}); break;
      case 10: divide(std::integral_constant<int, 10>{}); break;
      default: divide(std::integral_constant<int, 0>{}); break;
    }
  } catch (const GaveUp&) {
    return false;
  }
  return true;
}

}  // namespace

bool quickContributionsOf(const double* values, std::int32_t m, int d, const double* r,
                          const unsigned char* targets, double* out) {
  return divideAll(values, m, d, r, targets, out, nullptr);
}

bool quickContributions(const double* values, std::int32_t m, int d, const double* r, double* out,
                        unsigned char* dominated, SweepMeter* meter) {
  if (!divideAll(values, m, d, r, nullptr, out, meter)) return false;
  const std::size_t width = static_cast<std::size_t>(d);
  const auto row = [values, width](std::int32_t i) { return values + static_cast<std::size_t>(i) * width; };
  // A dominating row has a box at least as large: those are looked at,
  // largest first, for the few rows that need it.
  std::vector<double> boxes(static_cast<std::size_t>(m));
  std::vector<std::int32_t> bySize(static_cast<std::size_t>(m));
  for (std::int32_t i = 0; i < m; ++i) {
    boxes[static_cast<std::size_t>(i)] = boxOf(row(i), d, r);
    bySize[static_cast<std::size_t>(i)] = i;
  }
  std::sort(bySize.begin(), bySize.end(), [&boxes](std::int32_t a, std::int32_t b) {
    return boxes[static_cast<std::size_t>(a)] > boxes[static_cast<std::size_t>(b)];
  });
  for (std::int32_t i = 0; i < m; ++i) {
    dominated[i] = 0;
    if (out[i] != 0.0) continue;
    const double* v = row(i);
    for (const std::int32_t k : bySize) {
      if (boxes[static_cast<std::size_t>(k)] < boxes[static_cast<std::size_t>(i)]) break;
      const double* u = row(k);
      bool covers = true;
      bool differs = false;
      for (int j = 0; j < d && covers; ++j) {
        covers = u[j] >= v[j];
        differs = differs || u[j] != v[j];
      }
      if (covers && differs) {
        dominated[i] = 1;
        break;
      }
    }
  }
  return true;
}

}  // namespace hypervolume::fast
