// Greedy selection (include/hypervolume/select.h): the decremental greedy
// with contributions kept up to date, the incremental greedy with lazy
// gains, and for the fronts the fast engine declines (or the default
// engine asked for) every step computed afresh.
//
// Why an update is sound: removing p from a set S changes the contribution
// of another point q by what p and q covered together and no other point:
// the part of p's box that q alone covers among the points of S without p,
// all clipped to p. That is q's contribution among the points clipped to p,
// so one computation of the clipped points' contributions gives every
// change at once (Guerreiro and Fonseca, IEEE TEVC 22(3), 2018, update the
// three-objective contributions the same way in linear time; here it is one
// sweep, n log n). In two objectives, once no point covers another, the
// change reaches the removed point's two neighbours on the staircase only,
// whose rectangles are taken afresh with the bits the sweep gives them.
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/select.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <queue>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "box.h"
#include "entry/entry.h"
#include "entry/orientation.h"
#include "fast/contributions.h"
#include "fast/fast.h"
#include "fast/methods.h"
#include "tasks/cancel.h"

namespace hypervolume {
namespace {

bool solid(const double* v, int d, const double* r) {
  for (int j = 0; j < d; ++j) {
    if (!(v[j] > r[j])) return false;
  }
  return true;
}

// Progress of a selection, in units of its own announced when it starts:
// one share per step, weighed by the work the step is expected to take
// (stepWork), so that the share done follows the time of a run whose steps
// grow or shrink as points are removed or added.
class StepProgress {
 public:
  // The work of each step in the order taken; `weigh(k)` for step k.
  template <typename Weigh>
  StepProgress(Progress* progress, std::int32_t steps, Weigh weigh) : progress_(progress) {
    if (progress_ == nullptr) return;
    double sum = 0.0;
    for (std::int32_t k = 0; k < steps; ++k) sum += weigh(k);
    scale_ = sum > 0.0 ? static_cast<double>(kUnits) / sum : 0.0;
    progress_->total += sum > 0.0 ? kUnits : 0;
  }
  // A step of work `work` (as weighed above) done.
  void step(double work) {
    if (progress_ == nullptr) return;
    done_ += work;
    const auto now = std::min<std::int64_t>(kUnits, static_cast<std::int64_t>(done_ * scale_));
    if (now > counted_) progress_->done += now - counted_;
    counted_ = now;
  }
  // Every unit announced done, however the steps came out.
  void finish() {
    if (progress_ == nullptr || scale_ == 0.0) return;
    progress_->done += kUnits - counted_;
    counted_ = kUnits;
  }

 private:
  static constexpr std::int64_t kUnits = std::int64_t{1} << 30;
  Progress* progress_;
  double scale_ = 0.0;
  double done_ = 0.0;
  std::int64_t counted_ = 0;
};

// The expected work of one computation over `points` points of d
// objectives: the fast engine's sweeps are near linear in the points up to
// three objectives, the default engine's slicing about quadratic; a
// contributions run does it once per point.
double volumeWork(double points, int d, bool fast) {
  if (d <= 2 || (fast && d == 3)) return points + 1.0;
  return points * points + 1.0;
}

// The first point of least contribution, by (contribution, index).
using Queue = std::set<std::pair<double, std::int32_t>>;

// The decremental greedy on the fast engine's contributions, updated after
// each removal; nothing when the fast engine declines the front.
std::optional<std::vector<SelectionStep>> decrementalUpdated(Front ps, const double* r, std::int32_t keep,
                                                             StepProgress& progress) {
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  const std::size_t count = static_cast<std::size_t>(m);
  std::vector<double> c(count);
  std::int32_t least = -1;
  if (d < 2 || !fast::fastContributions(ps, r, c.data(), least, nullptr)) return std::nullopt;
  const auto at = [&](std::int32_t i) { return ps.points[i].values; };
  Queue queue;
  progress.step(volumeWork(m, d, true));
  for (std::int32_t i = 0; i < m; ++i) queue.emplace(c[static_cast<std::size_t>(i)], i);
  std::vector<unsigned char> alive(count, 1);
  const auto set = [&](std::int32_t q, double value) {
    queue.erase({c[static_cast<std::size_t>(q)], q});
    c[static_cast<std::size_t>(q)] = value;
    queue.emplace(value, q);
  };

  // Two objectives once every point left contributes: the staircase, by x.
  bool staircase = false;
  std::vector<std::int32_t> left(count, -1), right(count, -1);
  const auto rectangle = [&](std::int32_t i) {
    const double* v = at(i);
    const std::int32_t l = left[static_cast<std::size_t>(i)];
    const std::int32_t h = right[static_cast<std::size_t>(i)];
    const double from = l < 0 ? r[0] : at(l)[0];
    const double low = h < 0 ? r[1] : at(h)[1];
    return (v[0] - from) * (v[1] - low);
  };

  std::vector<SelectionStep> steps;
  std::vector<double> clipped;
  std::vector<std::int32_t> members;
  std::vector<double> gains;
  for (std::int32_t remaining = m; remaining > keep; --remaining) {
    const auto [contribution, p] = *queue.begin();
    queue.erase(queue.begin());
    checkCancelled();
    steps.push_back(SelectionStep{p, contribution});
    if (d == 2 && !staircase && contribution > 0.0) {
      // No point left covers another (it would contribute 0): link them by x.
      std::vector<std::int32_t> byX;
      for (std::int32_t i = 0; i < m; ++i) {
        if (alive[static_cast<std::size_t>(i)] != 0) byX.push_back(i);
      }
      std::sort(byX.begin(), byX.end(), [&](std::int32_t a, std::int32_t b) { return at(a)[0] < at(b)[0]; });
      for (std::size_t k = 0; k < byX.size(); ++k) {
        left[static_cast<std::size_t>(byX[k])] = k == 0 ? -1 : byX[k - 1];
        right[static_cast<std::size_t>(byX[k])] = k + 1 == byX.size() ? -1 : byX[k + 1];
      }
      staircase = true;
    }
    alive[static_cast<std::size_t>(p)] = 0;
    if (staircase) {
      const std::int32_t l = left[static_cast<std::size_t>(p)];
      const std::int32_t h = right[static_cast<std::size_t>(p)];
      if (l >= 0) right[static_cast<std::size_t>(l)] = h;
      if (h >= 0) left[static_cast<std::size_t>(h)] = l;
      if (l >= 0) set(l, rectangle(l));
      if (h >= 0) set(h, rectangle(h));
    } else if (solid(at(p), d, r)) {
      const double* pv = at(p);
      members.clear();
      clipped.clear();
      for (std::int32_t q = 0; q < m; ++q) {
        if (alive[static_cast<std::size_t>(q)] == 0 || !solid(at(q), d, r)) continue;
        members.push_back(q);
        const double* qv = at(q);
        for (int j = 0; j < d; ++j) clipped.push_back(qv[j] < pv[j] ? qv[j] : pv[j]);
      }
      gains.assign(members.size(), 0.0);
      fast::clippedContributionsAndVolume(clipped.data(), static_cast<std::int32_t>(members.size()), d, r,
                                          gains.data());
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (gains[k] > 0.0) set(members[k], c[static_cast<std::size_t>(members[k])] + gains[k]);
      }
    }
    progress.step(volumeWork(remaining, d, true));
  }
  return steps;
}

// Whether every point owns a part of positive volume: above the reference
// in every objective, and neither equal to another point nor dominated.
// Then no point contributes 0, and the greedy's first step is the least
// contributor.
bool everyPointOwnsVolume(Front ps, const double* r) {
  const int d = ps.valueCount;
  const auto at = [&ps](std::int32_t i) { return ps.points[i].values; };
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    if (!solid(at(i), d, r)) return false;
  }
  // A point covered by another comes after it by the first value, largest
  // first: only those before it are looked at.
  std::vector<std::int32_t> order(static_cast<std::size_t>(ps.pointCount));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return at(a)[0] > at(b)[0]; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double* v = at(order[k]);
    for (std::size_t l = 0; l < order.size() && at(order[l])[0] >= v[0]; ++l) {
      if (l == k) continue;
      const double* u = at(order[l]);
      int j = 1;
      while (j < d && u[j] >= v[j]) ++j;
      if (j == d) return false;
    }
  }
  return true;
}

// The decremental greedy's one step, the least contributor by the fast
// engine's search (leastContributor), where the search takes it and no
// point contributes 0 (else the first of those goes first, dominated or
// not, which is not the point -c names); nothing elsewhere.
std::optional<std::vector<SelectionStep>> decrementalByLeast(Front ps, const double* r, const Options& options) {
  const int d = ps.valueCount;
  if (d < fast::kLeastMethod.first || d > fast::kLeastMethod.last || !everyPointOwnsVolume(ps, r)) {
    return std::nullopt;
  }
  Options inner = options;
  inner.progress = nullptr;
  const LeastContributor least = leastContributor(ps, r, inner);
  return std::vector<SelectionStep>{SelectionStep{least.index, least.contribution}};
}

// The records of the points still alive, in the front's order.
std::vector<std::int32_t> aliveIndices(const std::vector<unsigned char>& alive) {
  std::vector<std::int32_t> indices;
  for (std::size_t i = 0; i < alive.size(); ++i) {
    if (alive[i] != 0) indices.push_back(static_cast<std::int32_t>(i));
  }
  return indices;
}

Front recordsOf(Front ps, const std::vector<std::int32_t>& indices, std::vector<Point>& records) {
  records.clear();
  for (const std::int32_t i : indices) records.push_back(ps.points[i]);
  return Front{static_cast<std::int32_t>(records.size()), ps.valueCount, records.data()};
}

// The decremental greedy with every step's contributions computed afresh.
std::vector<SelectionStep> decrementalAfresh(Front ps, const double* r, std::int32_t keep, const Options& options,
                                             StepProgress& progress) {
  std::vector<unsigned char> alive(static_cast<std::size_t>(ps.pointCount), 1);
  std::vector<SelectionStep> steps;
  std::vector<Point> records;
  std::vector<double> c;
  Options inner = options;
  inner.progress = nullptr;
  for (std::int32_t count = ps.pointCount; count > keep; --count) {
    const std::vector<std::int32_t> indices = aliveIndices(alive);
    const Front rest = recordsOf(ps, indices, records);
    c.assign(indices.size(), 0.0);
    contributionsOfRecords(rest, r, c.data(), inner);
    if (std::any_of(c.begin(), c.end(), [](double v) { return std::isnan(v); })) {
      throw VolumeError(VolumeError::Reason::kUndefinedContribution);
    }
    const auto least = static_cast<std::size_t>(std::min_element(c.begin(), c.end()) - c.begin());
    steps.push_back(SelectionStep{indices[least], c[least]});
    alive[static_cast<std::size_t>(indices[least])] = 0;
    progress.step(count * volumeWork(count, ps.valueCount, false));
  }
  return steps;
}

// The incremental greedy. A candidate's gain is its contribution among the
// kept points and itself, computed as frontContributions computes one: its
// box less the volume of the kept points clipped to it where the fast
// engine takes the front, and otherwise (infinities) by the contributions
// of the kept points and the candidate, so that a gain infinities leave
// undefined is refused as -c refuses it. Gains only fall as points are
// added, so the queue holds bounds and a candidate is taken when its gain,
// fresh at this step, still leads (by gain, then index).
template <typename StepWork>
std::vector<SelectionStep> incremental(Front ps, const double* r, std::int32_t keep, const Options& options,
                                       StepProgress& progress, StepWork stepWork) {
  const int d = ps.valueCount;
  const bool clip = takenByFastEngine(ps, r);
  Options inner = options;
  inner.progress = nullptr;
  std::vector<std::int32_t> kept;
  std::vector<double> values;
  std::vector<Point> records;
  std::vector<double> contributions;
  const auto clippedVolumeOfKept = [&](const double* to) {
    values.clear();
    for (const std::int32_t k : kept) {
      const double* v = ps.points[k].values;
      for (int j = 0; j < d; ++j) values.push_back(to[j] < v[j] ? to[j] : v[j]);
    }
    records = recordsOverRows(values.data(), static_cast<std::int32_t>(kept.size()), d);
    return volumeOfRecords(Front{static_cast<std::int32_t>(kept.size()), d, records.data()}, r, inner);
  };
  const auto contributionAmongKept = [&](std::int32_t q) {
    records.clear();
    records.push_back(ps.points[q]);
    for (const std::int32_t k : kept) records.push_back(ps.points[k]);
    contributions.assign(records.size(), 0.0);
    contributionsOfRecords(Front{static_cast<std::int32_t>(records.size()), d, records.data()}, r,
                           contributions.data(), inner);
    return contributions[0];
  };
  const auto gainOf = [&](std::int32_t q) {
    checkCancelled();
    const double* v = ps.points[q].values;
    double gain;
    if (clip) {
      const double box = boxOf(v, d, r);
      gain = kept.empty() ? box : box - clippedVolumeOfKept(v);
    } else {
      gain = contributionAmongKept(q);
    }
    // On finite values (clip) only a box beyond the double range makes a
    // NaN (inf - inf); otherwise infinities among the values do.
    if (std::isnan(gain)) {
      throw VolumeError(clip ? VolumeError::Reason::kRange : VolumeError::Reason::kUndefinedContribution);
    }
    return gain > 0.0 ? gain : 0.0;  // a box of -0 extent (a value of -0 on the reference) gains +0
  };

  struct Candidate {
    double gain;
    std::int32_t point;
    std::int32_t step;  // the step at which `gain` was computed
  };
  const auto below = [](const Candidate& a, const Candidate& b) {
    return a.gain != b.gain ? a.gain < b.gain : a.point > b.point;
  };
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(below)> queue(below);
  for (std::int32_t q = 0; q < ps.pointCount; ++q) queue.push(Candidate{gainOf(q), q, 0});
  std::vector<SelectionStep> steps;
  for (std::int32_t step = 0; step < keep; ++step) {
    for (;;) {
      Candidate top = queue.top();
      queue.pop();
      if (top.step == step) {
        steps.push_back(SelectionStep{top.point, top.gain});
        kept.push_back(top.point);
        break;
      }
      queue.push(Candidate{gainOf(top.point), top.point, step});
    }
    progress.step(stepWork(step));
  }
  return steps;
}

// A front with a value the selection's arithmetic cannot take as it stands
// (an infinity, a point below the reference) is refused as its volume is
// first, then, with a point below the reference, as its contributions are:
// by absolute differences the gains and contributions of such points can
// exceed the whole volume.
void refuseUndefinedSelection(Front ps, const double* r, const Options& inner) {
  if (takenByFastEngine(ps, r)) return;
  std::vector<Point> sorted(ps.points, ps.points + ps.pointCount);
  volumeOfRecords(Front{ps.pointCount, ps.valueCount, sorted.data()}, r, inner);
  if (countBelowReference(ps, r) > 0) throw VolumeError(VolumeError::Reason::kBelowReference);
}

// The selection of checked records, every objective maximised.
Selection selectOfRecords(Front ps, const double* reference, std::int32_t keep, Greedy greedy,
                          const Options& options) {
  const CancelScope cancel(options.cancel);
  checkCancelled();
  Options inner = options;
  inner.progress = nullptr;
  refuseUndefinedSelection(ps, reference, inner);
  Selection selection;
  const std::int32_t m = ps.pointCount;
  const int d = ps.valueCount;
  if (keep < m) {
    const bool fast = options.engine == Engine::kFast;
    if (greedy == Greedy::kIncremental) {
      // A step re-evaluates fewer candidates the more points are kept, about
      // in proportion to 1 / s: its work is about a volume of s points over s.
      const auto stepWork = [&](std::int32_t s) { return volumeWork(s, d, fast) / (s + 1.0); };
      StepProgress progress(options.progress, keep, stepWork);
      selection.steps = incremental(ps, reference, keep, options, progress, stepWork);
      progress.finish();
    } else if (fast && d >= 2 && takenByFastEngine(ps, reference)) {
      // The first step also takes every contribution.
      StepProgress progress(options.progress, m - keep + 1, [&](std::int32_t k) {
        return volumeWork(k == 0 ? m : m - k + 1, d, true);
      });
      // One step (a population of one too many, as an optimiser keeps it)
      // is the least contributor alone, which the search finds faster.
      auto updated = m - keep == 1 ? decrementalByLeast(ps, reference, options) : std::nullopt;
      if (!updated) updated = decrementalUpdated(ps, reference, keep, progress);
      if (!updated) {
        updated = decrementalAfresh(ps, reference, keep, options, progress);
      }
      selection.steps = std::move(*updated);
      progress.finish();
    } else {
      StepProgress progress(options.progress, m - keep, [&](std::int32_t k) {
        return (m - k) * volumeWork(m - k, d, false);
      });
      selection.steps = decrementalAfresh(ps, reference, keep, options, progress);
      progress.finish();
    }
  }
  std::vector<unsigned char> in(static_cast<std::size_t>(m), 1);
  if (keep < m) {
    const unsigned char taken = greedy == Greedy::kDecremental ? 0 : 1;
    if (taken != 0) in.assign(in.size(), 0);
    for (const SelectionStep& s : selection.steps) in[static_cast<std::size_t>(s.point)] = taken;
  }
  selection.kept = aliveIndices(in);
  std::vector<Point> records;
  recordsOf(ps, selection.kept, records);
  selection.volume =
      volumeOfRecords(Front{static_cast<std::int32_t>(records.size()), ps.valueCount, records.data()}, reference,
                      inner);
  return selection;
}

}  // namespace

Selection selectPoints(Front ps, const double* reference, std::int32_t keep, Greedy greedy,
                       const Options& options) {
  checkRecords("selectPoints", ps);
  checkThreads("selectPoints", options);
  if (ps.valueCount > 0 && reference == nullptr) throw std::invalid_argument("selectPoints: missing reference point");
  if (keep < 1) throw std::invalid_argument("selectPoints: keep below 1");
  const OrientedFronts oriented(FrontList{1, &ps}, reference, options.minimised);
  return refusingInOrientation(oriented.minimised(), [&] {
    return selectOfRecords(oriented.list().fronts[0], oriented.reference(), keep, greedy, maximising(options));
  });
}

Selection selectPoints(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                       const double* reference, std::int32_t keep, Greedy greedy, const Options& options) {
  checkCounts("selectPoints", pointCount, valueCount);
  checkThreads("selectPoints", options);
  if ((values == nullptr && pointCount > 0) || (reference == nullptr && valueCount > 0)) {
    throw std::invalid_argument("selectPoints: missing values or reference point");
  }
  refuseNaN(values, pointCount, valueCount, reference);
  std::vector<Point> records = recordsOverRows(values, pointCount, valueCount);
  return selectPoints(Front{pointCount, valueCount, records.data()}, reference, keep, greedy, options);
}

}  // namespace hypervolume
