// The contributions' entry: the checks, and the engine that computes them.
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/contributions.h"
#include "entry/entry.h"
#include "entry/orientation.h"
#include "fast/contributions.h"
#include "tasks/cancel.h"

namespace hypervolume {

std::int32_t contributionsOfRecords(Front ps, const double* reference, double* contributions, const Options& options) {
  const CancelScope cancel(options.cancel);
  checkCancelled();
  if (countBelowReference(ps, reference) > 0) throw VolumeError(VolumeError::Reason::kBelowReference);
  if (options.engine == Engine::kFast) {
    std::int32_t least = -1;
    // The sweep counts in the units announced for the run (see fast/meter.h).
    if (fast::fastContributions(ps, reference, contributions, least, options.progress)) return least;
  }
  return engine::standardContributions(ps, reference, contributions, options);
}

std::int32_t frontContributions(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                const double* reference, double* contributions, const Options& options) {
  checkCounts("frontContributions", pointCount, valueCount);
  checkThreads("frontContributions", options);
  if ((values == nullptr || contributions == nullptr) && pointCount > 0) {
    throw std::invalid_argument("frontContributions: missing values or contributions");
  }
  if (reference == nullptr && valueCount > 0) {
    throw std::invalid_argument("frontContributions: missing reference point");
  }
  refuseNaN(values, pointCount, valueCount, reference);
  const OrientedRows rows(values, pointCount, valueCount, reference, options.minimised);
  std::vector<Point> records = recordsOverRows(rows.values(), pointCount, valueCount);
  // Computed into the library's own array and copied on success, so that a
  // refusal or a cancellation leaves the caller's as it was.
  std::vector<double> computed(static_cast<std::size_t>(pointCount));
  const std::int32_t least = refusingInOrientation(rows.minimised(), [&] {
    return contributionsOfRecords(Front{pointCount, valueCount, records.data()}, rows.reference(), computed.data(),
                                  options);
  });
  std::copy(computed.begin(), computed.end(), contributions);
  return least;
}

}  // namespace hypervolume
