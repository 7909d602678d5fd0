// Four objectives: the sweep down the fourth objective of Guerreiro and
// Fonseca, "Computing and updating hypervolume contributions in up to four
// dimensions", IEEE Transactions on Evolutionary Computation 22(3), 2018
// (HVC4D), which keeps every kept point's contribution to the
// three-objective cross-section of the points seen so far and updates all
// of them at each new point in about linear time.
//
// A new point p takes its box less the cross-section volume of the kept
// points clipped to it, and every kept point q loses what it covered alone
// within p's box: the contribution of q clipped to p among the kept points
// clipped to p. Both come from one three-objective sweep of the clipped
// points, which here sees only the few that matter: for each pair of
// objectives, the kept points that reach p in both are walls, clipped to
// columns along the third objective, and the two highest walls of a pair
// cover every clipped point whose third value lies at or below the lower
// one's. Such a point lies in two boxes besides its own, so it changes no
// alone-region and contributes nothing; it is left out. The kept points
// (in sweep order, the order of the lists the method presorts) keep their
// cross-section values in columns, one array per objective, and at each
// new point one pass over the columns without a branch finds every kept
// point's wall heights and coverings, a short pass over those the walls
// and the coverings, and a second pass without a branch the points above
// the walls; on fronts the sweep then meets a few dozen points whatever
// the front's size.
//
// Between two levels a kept point's contribution grows by its cross-section
// contribution times the distance, added when that contribution changes. A
// seen point that two others cover in the cross-section covers nothing
// that they do not and is no longer kept; one that a single other covers
// is kept, contributing 0, because it still hides part of its coverer's
// box. The points left out and the walls depend on the values alone (ties
// go to the first kept point, in sweep order), so the bits do too.
#include "fast/contributions4.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>
#include <vector>

#include "box.h"
#include "fast/common.h"
#include "fast/contributions.h"

namespace hypervolume::fast {
namespace {

constexpr int kLower = 3;  // values of the cross-section

// The passes over the kept points' columns write comparisons and choices
// between values, never a sum that rounds, so they give the same bits at
// any vector width: on x86-64 they are built twice, and the wider build
// runs where the processor has it (four points a step instead of two). The
// choice is made as the program loads, which the GNU C library provides;
// not under ThreadSanitizer, whose run-time is not yet there at that moment
// (the program then crashes before main).
#if defined(__SANITIZE_THREAD__)
#define HYPERVOLUME_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HYPERVOLUME_UNDER_TSAN 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && defined(__GLIBC__) && \
    !defined(HYPERVOLUME_UNDER_TSAN)
#define HYPERVOLUME_COLUMN_PASS __attribute__((target_clones("avx2", "default")))
#else
#define HYPERVOLUME_COLUMN_PASS
#endif

// What a kept point is to the new point p (see Sweep::markAgainst).
constexpr double kCoversP = 1.0, kPCovers = 2.0;
constexpr std::size_t kAgainst = 4;

// For each of n kept points with cross-section values x[t], y[t], z[t]:
// out[4t + j], its height as a wall of objective j (its value clipped to
// p's, when it reaches p in both other objectives; -inf, no wall,
// otherwise), and out[4t + 3], whether it covers p (kCoversP), p covers it
// (kPCovers), both (their sum) or neither (0). Every condition is a
// comparison of doubles and every count a small integer held as a double,
// so that the compiler runs the loop in one vector type.
HYPERVOLUME_COLUMN_PASS
void markAgainstColumns(const double* x, const double* y, const double* z, std::size_t n, double p0, double p1,
                        double p2, double* out) {
  constexpr double kNoWall = -std::numeric_limits<double>::infinity();
  for (std::size_t t = 0; t < n; ++t) {
    const double bx = x[t] >= p0 ? 1.0 : 0.0, by = y[t] >= p1 ? 1.0 : 0.0, bz = z[t] >= p2 ? 1.0 : 0.0;
    const double within = (x[t] <= p0 ? 1.0 : 0.0) + (y[t] <= p1 ? 1.0 : 0.0) + (z[t] <= p2 ? 1.0 : 0.0);
    const double cx = x[t] < p0 ? x[t] : p0, cy = y[t] < p1 ? y[t] : p1, cz = z[t] < p2 ? z[t] : p2;
    out[kAgainst * t] = by + bz == 2.0 ? cx : kNoWall;
    out[kAgainst * t + 1] = bx + bz == 2.0 ? cy : kNoWall;
    out[kAgainst * t + 2] = bx + by == 2.0 ? cz : kNoWall;
    out[kAgainst * t + 3] = (bx + by + bz == 3.0 ? kCoversP : 0.0) + (within == 3.0 ? kPCovers : 0.0);
  }
}

// marks[t] = 1 where x[t], y[t] and z[t] all lie above s0, s1 and s2 and
// `needed` is 3 (4 marks none), else 0.
HYPERVOLUME_COLUMN_PASS
void markAboveColumns(const double* x, const double* y, const double* z, std::size_t n, double s0, double s1,
                      double s2, double needed, double* marks) {
  for (std::size_t t = 0; t < n; ++t) {
    const double above = (x[t] > s0 ? 1.0 : 0.0) + (y[t] > s1 ? 1.0 : 0.0) + (z[t] > s2 ? 1.0 : 0.0);
    marks[t] = above == needed ? 1.0 : 0.0;
  }
}

// For one pair of objectives, the two highest walls: kept points at or
// beyond p in both, by their third value clipped to p's; the first met
// wins a tie.
struct Walls {
  // Below every value while there is no second wall, so that it covers nothing.
  double first = -std::numeric_limits<double>::infinity(), second = -std::numeric_limits<double>::infinity();
  std::int32_t firstAt = -1, secondAt = -1;

  // A height of -inf is no wall: it is not offered.
  void offer(double height, std::int32_t at) {
    if (!(height > second)) return;
    if (height > first) {
      second = first;
      secondAt = firstAt;
      first = height;
      firstAt = at;
    } else {
      second = height;
      secondAt = at;
    }
  }
  bool isWall(std::int32_t at) const { return at == firstAt || at == secondAt; }
};

class Sweep {
 public:
  Sweep(const double* values, std::int32_t m, const double* r, double* out, unsigned char* dominated)
      : values_(values), m_(m), r_(r), out_(out), dominated_(dominated) {
    const std::size_t count = static_cast<std::size_t>(m);
    current_.assign(count, 0.0);
    since_.assign(count, 0.0);
  }

  double run(SweepMeter* meter) {
    std::vector<std::int32_t> order(static_cast<std::size_t>(m_));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) { return sweepsBefore(row(a), row(b), 4); });
    for (std::int32_t i = 0; i < m_; ++i) {
      out_[i] = 0.0;
      if (dominated_ != nullptr) dominated_[i] = 0;
    }
    Slabs volume(row(order[0])[kLower]);
    // Work: the kept points each new point meets; the points to come are
    // expected to meet as many as the last one did.
    double worked = 0.0;
    std::int32_t swept = 0;
    for (const std::int32_t p : order) {
      const double step = static_cast<double>(kept_.size() + 1);
      worked += step;
      if (meter != nullptr) meter->advance(worked, worked + step * static_cast<double>(m_ - ++swept));
      add(p, volume);
    }
    for (const Kept& q : kept_) {
      if (q.hidden == 0) close(q.index, r_[kLower]);
    }
    return volume.close(r_[kLower]);
  }

 private:
  // A kept point's place and state; its cross-section values lie in the
  // columns, at the same place.
  struct Kept {
    std::int32_t index;
    std::int32_t coverers;  // seen points that cover it in the cross-section
    bool hidden;            // covered in the cross-section: contributes 0
  };

  const double* row(std::int32_t i) const { return values_ + static_cast<std::size_t>(i) * 4; }

  void close(std::int32_t q, double level) {
    const std::size_t k = static_cast<std::size_t>(q);
    out_[q] = out_[q] + current_[k] * (since_[k] - level);
    since_[k] = level;
  }

  // Point p at its level: its cross-section contribution, the kept points'
  // losses, and the kept set after it.
  void add(std::int32_t p, Slabs& volume) {
    const double* pv = row(p);
    const double level = pv[kLower];
    markAgainst(pv);
    Walls walls[kLower];
    // A kept point with p's cross-section stands for p (one of two equal
    // cross-sections covers what the other covers); the others count only
    // as coverers that strictly cover, so that no cycle of equal points
    // drops every one of them. Kept points that p covers: covered_, with 2
    // where they also cover p.
    std::int32_t coverersOfP = 0;
    bool copy = false;
    covered_.clear();
    for (std::size_t t = 0; t < kept_.size(); ++t) {
      const auto place = static_cast<std::int32_t>(t);
      const double* against = against_.data() + t * kAgainst;
      for (int j = 0; j < kLower; ++j) walls[j].offer(against[j], place);
      const double covering = against[kLower];
      if (covering == 0.0) continue;
      const double* av = row(kept_[t].index);
      const bool aCovers = covering != kPCovers;
      const bool pCovers = covering != kCoversP;
      if (aCovers && dominated_ != nullptr && !std::equal(av, av + 4, pv)) dominated_[p] = 1;
      copy = copy || (aCovers && pCovers);
      if (aCovers && !pCovers) ++coverersOfP;
      if (pCovers) covered_.push_back(Covered{place, aCovers});
    }
    const bool keep = !copy && coverersOfP < 2;
    double gain = 0.0;
    at_.clear();
    if (!copy && coverersOfP == 0) {
      gain = boxOf(pv, 3, r_);
      if (!kept_.empty()) gain = std::max(0.0, gain - clippedContributions(pv, walls));
    } else if (keep && !kept_.empty()) {
      // Covered by one kept point, p still hides part of that point's box.
      clippedContributions(pv, walls);
    }
    // Losses first, then the points p covers, which contribute 0 from here on.
    for (std::size_t k = 0; k < at_.size(); ++k) {
      Kept& q = kept_[static_cast<std::size_t>(at_[k])];
      if (q.hidden || !(found_[k] > 0.0) || coversNow(at_[k])) continue;
      close(q.index, level);
      current_[static_cast<std::size_t>(q.index)] = std::max(0.0, current_[static_cast<std::size_t>(q.index)] - found_[k]);
    }
    std::size_t firstLeaving = kept_.size();
    for (const Covered& c : covered_) {
      Kept& q = kept_[static_cast<std::size_t>(c.at)];
      if (keep && !c.mutual && ++q.coverers >= 2) firstLeaving = std::min(firstLeaving, static_cast<std::size_t>(c.at));
      if (!q.hidden) {
        close(q.index, level);
        current_[static_cast<std::size_t>(q.index)] = 0.0;
        q.hidden = true;
      }
    }
    volume.change(gain, level);
    if (keep) {
      const std::size_t pk = static_cast<std::size_t>(p);
      current_[pk] = gain;
      since_[pk] = level;
      kept_.push_back(Kept{p, coverersOfP, coverersOfP > 0});
      for (int j = 0; j < kLower; ++j) columns_[j].push_back(pv[j]);
    }
    // Points that two kept points strictly cover leave the kept points.
    if (firstLeaving < kept_.size()) dropTwiceCovered(firstLeaving);
  }

  // What the kept points are to p, in against_ (markAgainstColumns): the
  // pass over its results then offers every height, with no branch on
  // which to offer.
  void markAgainst(const double* pv) {
    const std::size_t n = kept_.size();
    against_.resize(n * kAgainst);
    markAgainstColumns(columns_[0].data(), columns_[1].data(), columns_[2].data(), n, pv[0], pv[1], pv[2],
                       against_.data());
  }

  // The kept points from place `from` on, less those that two others
  // strictly cover, in the same order.
  void dropTwiceCovered(std::size_t from) {
    std::size_t to = from;
    for (std::size_t t = from; t < kept_.size(); ++t) {
      if (kept_[t].coverers >= 2) continue;
      kept_[to] = kept_[t];
      for (auto& column : columns_) column[to] = column[t];
      ++to;
    }
    kept_.resize(to);
    for (auto& column : columns_) column.resize(to);
  }

  // Whether p covers the kept point at place t (covered_ is by place).
  bool coversNow(std::int32_t t) const {
    const auto found = std::lower_bound(covered_.begin(), covered_.end(), t,
                                        [](const Covered& c, std::int32_t place) { return c.at < place; });
    return found != covered_.end() && found->at == t;
  }

  // The losses of the kept points (into found_, by their places in at_)
  // and the volume of their boxes clipped to p's, from the clipped points
  // that two walls do not both cover (see the opening comment): those
  // above the second wall of every objective, and the walls themselves,
  // which are never left out, so that every point left out has its two
  // coverers in the sweep.
  double clippedContributions(const double* pv, const Walls (&walls)[kLower]) {
    const std::size_t n = kept_.size();
    const double s0 = walls[0].second, s1 = walls[1].second, s2 = walls[2].second;
    // A value clipped to p's lies above a wall's exactly when both do.
    // When p's own values do not all lie above, no point is marked.
    const double needed = pv[0] > s0 && pv[1] > s1 && pv[2] > s2 ? 3.0 : 4.0;
    marks_.resize(n);
    markAboveColumns(columns_[0].data(), columns_[1].data(), columns_[2].data(), n, s0, s1, s2, needed,
                     marks_.data());
    for (const Walls& w : walls) {
      if (w.firstAt >= 0) marks_[static_cast<std::size_t>(w.firstAt)] = 1.0;
      if (w.secondAt >= 0) marks_[static_cast<std::size_t>(w.secondAt)] = 1.0;
    }
    clipped_.clear();
    for (std::size_t t = 0; t < n; ++t) {
      if (marks_[t] == 0.0) continue;
      at_.push_back(static_cast<std::int32_t>(t));
      for (int j = 0; j < kLower; ++j) clipped_.push_back(columns_[j][t] < pv[j] ? columns_[j][t] : pv[j]);
    }
    found_.resize(at_.size());
    if (at_.empty()) return 0.0;
    return three_.run(clipped_.data(), static_cast<std::int32_t>(at_.size()), r_, found_.data());
  }

  struct Covered {
    std::int32_t at;  // place among the kept points
    bool mutual;      // the point also covers p: equal cross-sections
  };

  const double* values_;
  std::int32_t m_;
  const double* r_;
  double* out_;
  unsigned char* dominated_;
  std::vector<Kept> kept_;        // in sweep order
  std::vector<double> columns_[kLower];  // the kept points' cross-section values, objective by objective
  std::vector<double> against_;          // per kept point, against the new one (markAgainst)
  std::vector<double> marks_;            // per kept point: in the clipped points' sweep
  std::vector<double> current_;   // per point: its cross-section contribution
  std::vector<double> since_;     // per point: the level where `current_` last changed
  std::vector<Covered> covered_;  // by place
  std::vector<double> clipped_;   // the clipped points the sweep sees
  std::vector<std::int32_t> at_;  // their places among the kept points
  std::vector<double> found_;     // their contributions: the losses
  ThreeObjectiveSweep three_;
};

}  // namespace

double contributions4(const double* values, std::int32_t m, const double* r, double* out, unsigned char* dominated,
                      SweepMeter* meter) {
  if (m <= 0) return 0.0;
  return Sweep(values, m, r, out, dominated).run(meter);
}

}  // namespace hypervolume::fast
