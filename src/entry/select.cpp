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

#include "entry/entry.h"
#include "fast/contributions.h"

namespace hypervolume {
namespace {

bool takenByFastEngine(Front ps, const double* r) {
  for (int j = 0; j < ps.valueCount; ++j) {
    if (!std::isfinite(r[j])) return false;
  }
  for (std::int32_t i = 0; i < ps.pointCount; ++i) {
    for (int j = 0; j < ps.valueCount; ++j) {
      const double v = ps.points[i].values[j];
      if (!(std::isfinite(v) && v >= r[j])) return false;
    }
  }
  return true;
}

bool solid(const double* v, int d, const double* r) {
  for (int j = 0; j < d; ++j) {
    if (!(v[j] > r[j])) return false;
  }
  return true;
}

// Counts one unit of progress per step.
class StepProgress {
 public:
  StepProgress(Progress* progress, std::int64_t steps) : progress_(progress) {
    if (progress_ != nullptr) progress_->total += steps;
  }
  void step() {
    if (progress_ != nullptr) progress_->done += 1;
  }

 private:
  Progress* progress_;
};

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
    progress.step();
  }
  return steps;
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
      throw VolumeError(kNaNContributionMessage);
    }
    const auto least = static_cast<std::size_t>(std::min_element(c.begin(), c.end()) - c.begin());
    steps.push_back(SelectionStep{indices[least], c[least]});
    alive[static_cast<std::size_t>(indices[least])] = 0;
    progress.step();
  }
  return steps;
}

// The incremental greedy. A candidate's gain is its box less the volume of
// the kept points clipped to it where the fast engine takes the front, and
// otherwise the volume with it less the volume without it. Gains only fall
// as points are added, so the queue holds bounds and a candidate is taken
// when its gain, fresh at this step, still leads (by gain, then index).
std::vector<SelectionStep> incremental(Front ps, const double* r, std::int32_t keep, const Options& options,
                                       StepProgress& progress) {
  const int d = ps.valueCount;
  const bool clip = takenByFastEngine(ps, r);
  Options inner = options;
  inner.progress = nullptr;
  std::vector<std::int32_t> kept;
  std::vector<double> values;
  std::vector<Point> records;
  const auto volumeOfKept = [&](const double* with) {
    values.clear();
    for (const std::int32_t k : kept) {
      const double* v = ps.points[k].values;
      for (int j = 0; j < d; ++j) values.push_back(with != nullptr && with[j] < v[j] ? with[j] : v[j]);
    }
    records = recordsOverRows(values.data(), static_cast<std::int32_t>(kept.size()), d);
    return volumeOfRecords(Front{static_cast<std::int32_t>(kept.size()), d, records.data()}, r, inner);
  };
  double keptVolume = 0.0;
  const auto gainOf = [&](std::int32_t q) {
    const double* v = ps.points[q].values;
    double gain;
    if (clip) {
      double box = 1.0;
      for (int j = 0; j < d; ++j) box = box * (v[j] - r[j]);
      gain = kept.empty() ? box : box - volumeOfKept(v);
    } else {
      kept.push_back(q);
      const double with = volumeOfKept(nullptr);
      kept.pop_back();
      gain = with - keptVolume;
    }
    if (std::isnan(gain)) throw VolumeError(kNaNContributionMessage);
    return gain < 0.0 ? 0.0 : gain;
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
        if (!clip) keptVolume = volumeOfKept(nullptr);
        break;
      }
      queue.push(Candidate{gainOf(top.point), top.point, step});
    }
    progress.step();
  }
  return steps;
}

}  // namespace

Selection selectPoints(Front ps, const double* reference, std::int32_t keep, Greedy greedy,
                       const Options& options) {
  if (keep < 1) throw std::invalid_argument("selectPoints: keep below 1");
  if (options.threads < 0) throw std::invalid_argument("selectPoints: negative thread count");
  Selection selection;
  const std::int32_t m = ps.pointCount;
  if (keep < m) {
    const bool decremental = greedy == Greedy::kDecremental;
    StepProgress progress(options.progress, decremental ? m - keep : keep);
    if (!decremental) {
      selection.steps = incremental(ps, reference, keep, options, progress);
    } else if (options.engine == Engine::kFast) {
      auto updated = decrementalUpdated(ps, reference, keep, progress);
      selection.steps = updated ? std::move(*updated) : decrementalAfresh(ps, reference, keep, options, progress);
    } else {
      selection.steps = decrementalAfresh(ps, reference, keep, options, progress);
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
  Options inner = options;
  inner.progress = nullptr;
  selection.volume =
      volumeOfRecords(Front{static_cast<std::int32_t>(records.size()), ps.valueCount, records.data()}, reference,
                      inner);
  return selection;
}

Selection selectPoints(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                       const double* reference, std::int32_t keep, Greedy greedy, const Options& options) {
  checkCounts("selectPoints", pointCount, valueCount);
  if ((values == nullptr && pointCount > 0) || (reference == nullptr && valueCount > 0)) {
    throw std::invalid_argument("selectPoints: missing values or reference point");
  }
  refuseNaN(values, pointCount, valueCount, reference);
  std::vector<Point> records = recordsOverRows(values, pointCount, valueCount);
  return selectPoints(Front{pointCount, valueCount, records.data()}, reference, keep, greedy, options);
}

}  // namespace hypervolume
