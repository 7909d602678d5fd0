// The volume's entry: the checks, and the choice of engine.
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "entry/entry.h"
#include "entry/orientation.h"
#include "fast/fast.h"
#include "tasks/cancel.h"

namespace hypervolume {

// An empty front passes with or without values per point, while 5 points of 0 values are refused.
void checkCounts(const char* entry, std::int32_t pointCount, std::int32_t valueCount) {
  const std::string name(entry);
  if (pointCount < 0 || valueCount < 0) throw std::invalid_argument(name + ": negative point or value count");
  if (pointCount > 0 && valueCount == 0) throw std::invalid_argument(name + ": points without values");
}

void checkThreads(const char* entry, const Options& options) {
  if (options.threads < 0) throw std::invalid_argument(std::string(entry) + ": negative thread count");
}

// The counts are checked first, so the scan never runs over a negative length, and a null array is
// caught before any record is read. An empty front may come with a null array.
void checkRecords(const char* entry, Front front) {
  checkCounts(entry, front.pointCount, front.valueCount);
  const bool missing = front.pointCount > 0 && (front.points == nullptr ||
                                                std::any_of(front.points, front.points + front.pointCount,
                                                            [](const Point& p) { return p.values == nullptr; }));
  if (missing) throw std::invalid_argument(std::string(entry) + ": missing values");
}

// Each record borrows its row, so the array must outlive the records. With 3 values per point,
// record 2 starts at values[6].
std::vector<Point> recordsOverRows(const double* values, std::int32_t pointCount, std::int32_t valueCount) {
  std::vector<Point> records(static_cast<std::size_t>(pointCount));
  const std::size_t stride = static_cast<std::size_t>(valueCount);
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = Point{const_cast<double*>(values) + i * stride};
  return records;
}

// The fast engine runs only when the options name it; a front it does not take falls through to
// the default engine.
double volumeOfRecords(Front ps, const double* reference, const Options& options) {
  // The scope lasts until return, so either engine runs under the caller's cancel flag.
  const CancelScope cancel(options.cancel);
  checkCancelled();
  if (options.engine == Engine::kFast) {
    if (const FastVolume fast = fastVolume(ps, reference, options); fast.taken()) return fast.volume;
  }
  // Arming comes first because standardVolume is not handed the reference point.
  engine::armEngine(ps.pointCount, ps.valueCount, reference);
  return engine::standardVolume(ps, options);
}

double frontVolume(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference,
                   const Options& options) {
  checkCounts("frontVolume", pointCount, valueCount);
  checkThreads("frontVolume", options);
  // Null values pass only without points, a null reference only without objectives.
  if ((values == nullptr && pointCount > 0) || (reference == nullptr && valueCount > 0)) {
    throw std::invalid_argument("frontVolume: missing values or reference point");
  }
  refuseNaN(values, pointCount, valueCount, reference);
  // The records below point into these rows, and the reference is taken from them too, so both
  // share one orientation.
  const OrientedRows rows(values, pointCount, valueCount, reference, options.minimised);
  std::vector<Point> records = recordsOverRows(rows.values(), pointCount, valueCount);
  return volumeOfRecords(Front{pointCount, valueCount, records.data()}, rows.reference(), options);
}

}  // namespace hypervolume
