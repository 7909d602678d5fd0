#include <hypervolume/diagnostics.h>

#include <hypervolume/bounds.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "entry/orientation.h"

namespace hypervolume {
namespace {

bool liesBelow(const double* point, std::int32_t valueCount, const double* reference) {
  for (std::int32_t j = 0; j < valueCount; ++j) {
    if (point[j] < reference[j]) return true;
  }
  return false;
}

// Beyond the reference point in some objective, in the orientation that
// `minimised` gives (null: every objective maximised); a NaN is beyond
// nothing.
bool liesBeyond(const double* point, std::int32_t valueCount, const double* reference, const bool* minimised) {
  if (minimised == nullptr) return liesBelow(point, valueCount, reference);
  for (std::int32_t j = 0; j < valueCount; ++j) {
    if (minimised[j] ? point[j] > reference[j] : point[j] < reference[j]) return true;
  }
  return false;
}

std::string warningFor(std::int64_t beyond, std::int32_t valueCount, const bool* minimised) {
  if (beyond == 0) return "";
  return minimisesAny(minimised, valueCount) ? beyondReferenceWarning(beyond) : belowReferenceWarning(beyond);
}

// The index of the first NaN among count values, or -1.
std::int64_t firstNaN(const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isnan(values[i])) return static_cast<std::int64_t>(i);
  }
  return -1;
}

}  // namespace

const char* refusalMessage(VolumeError::Reason reason, bool minimised) {
  switch (reason) {
    case VolumeError::Reason::kNaNVolume:
      return kNaNVolumeMessage;
    case VolumeError::Reason::kRange:
      return kRangeVolumeMessage;
    case VolumeError::Reason::kTooLarge:
      return kLargeVolumeMessage;
    case VolumeError::Reason::kNegativeVolume:
      return kNegativeVolumeMessage;
    case VolumeError::Reason::kBelowReference:
      return minimised ? kBeyondReferenceContributionMessage : kBelowReferenceContributionMessage;
    case VolumeError::Reason::kUndefinedContribution:
      return kNaNContributionMessage;
    case VolumeError::Reason::kBoundsBeyondReference:
      return kBelowReferenceBoundsMessage;
    case VolumeError::Reason::kBoundsNotFinite:
      return kInfiniteBoundsMessage;
  }
  return "The volume cannot be given as a double";  // no other reason exists
}

VolumeError::VolumeError(Reason reason) : std::domain_error(refusalMessage(reason)), reason_(reason) {}

std::string referenceCountMessage(std::int32_t valueCount) {
  return "Your reference point should have " + std::to_string(valueCount) + " values";
}

void refuseNaN(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference) {
  const std::size_t width = static_cast<std::size_t>(valueCount);
  const std::int64_t inValues = firstNaN(values, static_cast<std::size_t>(pointCount) * width);
  if (inValues >= 0) {
    const std::int64_t w = valueCount;
    throw std::invalid_argument("Point " + std::to_string(inValues / w + 1) + ", value " +
                                std::to_string(inValues % w + 1) + " is NaN");
  }
  const std::int64_t inReference = firstNaN(reference, width);
  if (inReference >= 0) {
    throw std::invalid_argument("Reference value " + std::to_string(inReference + 1) + " is NaN");
  }
}

std::int64_t countBelowReference(const Front& front, const double* reference) {
  std::int64_t below = 0;
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    if (liesBelow(front.points[i].values, front.valueCount, reference)) ++below;
  }
  return below;
}

std::int64_t countBelowReference(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                 const double* reference) {
  const std::size_t width = static_cast<std::size_t>(valueCount);
  std::int64_t below = 0;
  for (std::int32_t i = 0; i < pointCount; ++i) {
    if (liesBelow(values + static_cast<std::size_t>(i) * width, valueCount, reference)) ++below;
  }
  return below;
}

std::string referenceWarning(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                             const double* reference, const bool* minimised) {
  const std::size_t width = static_cast<std::size_t>(valueCount);
  std::int64_t beyond = 0;
  for (std::int32_t i = 0; i < pointCount; ++i) {
    if (liesBeyond(values + static_cast<std::size_t>(i) * width, valueCount, reference, minimised)) ++beyond;
  }
  return warningFor(beyond, valueCount, minimised);
}

std::string referenceWarning(const FrontList& list, const double* reference, const bool* minimised) {
  std::int32_t widest = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) widest = std::max(widest, list.fronts[f].valueCount);
  const std::vector<double> origin(reference == nullptr ? static_cast<std::size_t>(widest) : 0, 0.0);
  const double* const against = reference == nullptr ? origin.data() : reference;
  std::int64_t beyond = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const Front& front = list.fronts[f];
    for (std::int32_t i = 0; i < front.pointCount; ++i) {
      if (liesBeyond(front.points[i].values, front.valueCount, against, minimised)) ++beyond;
    }
  }
  return warningFor(beyond, widest, minimised);
}

std::string belowReferenceWarning(std::int64_t below) {
  return std::to_string(below) + (below == 1 ? " point lies" : " points lie") +
         " below the reference point; the volume assumes the reference point lies at or below every point";
}

std::string beyondReferenceWarning(std::int64_t beyond) {
  return std::to_string(beyond) + (beyond == 1 ? " point lies" : " points lie") +
         " beyond the reference point (above it in a minimised objective, below it in a maximised one); the "
         "volume assumes the reference point bounds every point";
}

std::string ignoredValuesWarning(std::uint64_t lines, std::int32_t valueCount, std::int32_t front) {
  const bool one = lines == 1;
  const std::string which = front > 0 ? " of front " + std::to_string(front) : "";
  return std::to_string(lines) + (one ? " line" : " lines") + which + (one ? " holds" : " hold") +
         " more values than the " + std::to_string(valueCount) + " of " + (front > 0 ? "its" : "the") +
         " last line; " + (one ? "its" : "their") + " further values are ignored";
}

}  // namespace hypervolume
