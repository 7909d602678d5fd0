/*
 * Turns a front and its reference point into maximising form by negating the flagged values in
 * copies. Both constructors ask minimisesAny first: with no flag set they keep the caller's
 * pointers, so those arrays must outlive the object. Otherwise they fill vectors of their own and
 * point the accessors at them, and maximising clears the flags so that nothing is negated twice.
 */
#include "entry/orientation.h"

#include <algorithm>
#include <cstddef>

namespace hypervolume {
namespace {

// values[j] negated where minimised[j], for j below width, appended to `out`.
void appendOriented(const double* values, std::size_t width, const bool* minimised, std::vector<double>& out) {
  for (std::size_t j = 0; j < width; ++j) out.push_back(minimised[j] ? -values[j] : values[j]);
}

}  // namespace

bool minimisesAny(const bool* minimised, std::int32_t valueCount) {
  return minimised != nullptr && std::any_of(minimised, minimised + valueCount, [](bool m) { return m; });
}

OrientedRows::OrientedRows(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                           const double* reference, const bool* minimised)
    : values_(values), reference_(reference), minimised_(minimisesAny(minimised, valueCount)) {
  if (!minimised_) return;
  const std::size_t width = static_cast<std::size_t>(valueCount);
  const std::size_t rows = static_cast<std::size_t>(pointCount);
  ownValues_.reserve(rows * width);
  for (std::size_t i = 0; i < rows; ++i) appendOriented(values + i * width, width, minimised, ownValues_);
  appendOriented(reference, width, minimised, ownReference_);
  values_ = ownValues_.data();
  reference_ = ownReference_.data();
}

OrientedFronts::OrientedFronts(const FrontList& list, const double* reference, const bool* minimised)
    : list_(list), reference_(reference), minimised_(false) {
  std::int32_t widest = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) widest = std::max(widest, list.fronts[f].valueCount);
  // The flags are read up to the widest front, so they must number at least that many.
  minimised_ = minimisesAny(minimised, widest);
  if (!minimised_) return;
  const std::size_t width = static_cast<std::size_t>(widest);
  // Negating the origin gives -0.0 where flagged, which compares equal to 0.
  const std::vector<double> origin(reference == nullptr ? width : 0, 0.0);
  appendOriented(reference == nullptr ? origin.data() : reference, width, minimised, ownReference_);
  std::size_t values = 0;
  std::size_t points = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const Front& front = list.fronts[f];
    points += static_cast<std::size_t>(front.pointCount);
    values += static_cast<std::size_t>(front.pointCount) * static_cast<std::size_t>(front.valueCount);
  }
  // Reserved whole, so that the records may point into them as they fill.
  values_.reserve(values);
  points_.reserve(points);
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const Front& front = list.fronts[f];
    const std::size_t stride = static_cast<std::size_t>(front.valueCount);
    // Where this front's records will start: after fronts of 2 and 3 points, the third starts at
    // record 5.
    Point* const first = points_.data() + points_.size();
    for (std::int32_t i = 0; i < front.pointCount; ++i) {
      points_.push_back(Point{values_.data() + values_.size()});
      // A narrower front uses the leading flags: with flags (false, true, true), a two-value point
      // (4, 5) becomes (4, -5).
      appendOriented(front.points[i].values, stride, minimised, values_);
    }
    fronts_.push_back(Front{front.pointCount, front.valueCount, first});
  }
  // fronts_ may move while it grows, so its address is taken after the last push.
  list_ = FrontList{list.frontCount, fronts_.data()};
  reference_ = ownReference_.data();
}

Options maximising(Options options) {
  options.minimised = nullptr;
  return options;
}

}  // namespace hypervolume
