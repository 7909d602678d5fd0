// The least contributor's entry: from seven to ten objectives on the fast
// engine, the search by bounds (fast/quick_least.h); elsewhere, and where
// the search declines, the contributions that frontContributions computes,
// in memory of its own, and the point it names.
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "entry/entry.h"
#include "entry/orientation.h"
#include "fast/quick_least.h"
#include "tasks/cancel.h"

namespace hypervolume {
namespace {

// The fast engine's least contributor by its bounds, one unit of progress;
// nothing where the search declines the front.
std::optional<LeastContributor> leastByBounds(Front ps, const double* reference, const Options& options) {
  if (options.engine != Engine::kFast) return std::nullopt;
  const CancelScope cancel(options.cancel);
  checkCancelled();
  Progress* progress = options.progress;
  if (progress != nullptr) progress->total.fetch_add(1, std::memory_order_relaxed);
  struct Done {
    Progress* progress;
    ~Done() {
      if (progress != nullptr) progress->done.fetch_add(1, std::memory_order_relaxed);
    }
  } done{progress};
  LeastContributor least;
  if (!fast::quickLeast(ps, reference, least)) return std::nullopt;
  return least;
}

// The least contributor of checked records, every objective maximised.
LeastContributor leastOfRecords(Front ps, const double* reference, const Options& options) {
  if (const std::optional<LeastContributor> found = leastByBounds(ps, reference, options)) return *found;
  std::vector<double> contributions(static_cast<std::size_t>(ps.pointCount));
  LeastContributor least;
  least.index = contributionsOfRecords(ps, reference, contributions.data(), options);
  if (least.index >= 0) least.contribution = contributions[static_cast<std::size_t>(least.index)];
  return least;
}

}  // namespace

LeastContributor leastContributor(Front ps, const double* reference, const Options& options) {
  checkCounts("leastContributor", ps.pointCount, ps.valueCount);
  checkThreads("leastContributor", options);
  if (ps.points == nullptr && ps.pointCount > 0) throw std::invalid_argument("leastContributor: missing points");
  if (reference == nullptr && ps.valueCount > 0) {
    throw std::invalid_argument("leastContributor: missing reference point");
  }
  const OrientedFronts oriented(FrontList{1, &ps}, reference, options.minimised);
  return refusingInOrientation(oriented.minimised(), [&] {
    return leastOfRecords(oriented.list().fronts[0], oriented.reference(), maximising(options));
  });
}

LeastContributor leastContributor(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                  const double* reference, const Options& options) {
  checkCounts("leastContributor", pointCount, valueCount);
  checkThreads("leastContributor", options);
  if (values == nullptr && pointCount > 0) throw std::invalid_argument("leastContributor: missing values");
  if (reference == nullptr && valueCount > 0) {
    throw std::invalid_argument("leastContributor: missing reference point");
  }
  refuseNaN(values, pointCount, valueCount, reference);
  std::vector<Point> records = recordsOverRows(values, pointCount, valueCount);
  return leastContributor(Front{pointCount, valueCount, records.data()}, reference, options);
}

}  // namespace hypervolume
