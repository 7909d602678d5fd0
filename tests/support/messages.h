// The tool's fixed messages, as the command-line tests expect them to the
// letter; the manual page and the README list the same texts.
#pragma once

#include <string>

namespace hypervolume::testing {

inline constexpr const char* kOrigin = "No reference point provided: using the origin\n";
inline constexpr const char* kUsage = "Usage: hypervolume [OPTIONS] FILE [REF ...]\n";
inline constexpr const char* kNaNVolume = "The volume is not a number: infinities give 0 * inf or inf - inf\n";
inline constexpr const char* kRangeVolume =
    "The volume cannot be computed in double precision: its partial volumes span more than the range of a double\n";
inline constexpr const char* kLargeVolume =
    "The volume cannot be computed in double precision: it exceeds the largest double, about 1.8e308\n";
inline constexpr const char* kNegativeVolume =
    "The volume comes out negative: points below the reference point leave no volume defined\n";
inline constexpr const char* kBelowContributions =
    "Contributions are not defined for points below the reference point: give a reference point at or below every "
    "point\n";

// The warning about points below the reference, after "Warning: N points lie"
// or "Warning: 1 point lies".
inline constexpr const char* kBelow =
    " below the reference point; the volume assumes the reference point lies at or below every point\n";
inline const std::string kOneBelow = std::string("Warning: 1 point lies") + kBelow;
inline const std::string kTwoBelow = std::string("Warning: 2 points lie") + kBelow;

}  // namespace hypervolume::testing
