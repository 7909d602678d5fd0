// What a driver tells its user about a front and its reference point before
// and after computing its volume. The texts live here, beside the entry,
// so that every driver (the command line, the Python module) says the same
// thing in the same words; each driver decides how to show them.
#pragma once

#include <cstdint>
#include <string>

#include <hypervolume/hypervolume.h>

namespace hypervolume {

// The refusals frontVolume throws as VolumeError.
//
// Infinities leave no volume defined: the arithmetic met 0 * inf or
// inf - inf, and no point's box is infinite.
inline constexpr const char* kNaNVolumeMessage = "The volume is not a number: infinities give 0 * inf or inf - inf";
// The values are finite, but the computation leaves the double range even
// with every objective scaled by a power of two of its own.
inline constexpr const char* kRangeVolumeMessage =
    "The volume cannot be computed in double precision: its partial volumes span more than the range of a double";
// The values are finite, but the volume exceeds the largest double.
inline constexpr const char* kLargeVolumeMessage =
    "The volume cannot be computed in double precision: it exceeds the largest double, about 1.8e308";
// Absolute differences from a reference point above some points in several
// objectives can add up to less than zero, which no volume is.
inline constexpr const char* kNegativeVolumeMessage =
    "The volume comes out negative: points below the reference point leave no volume defined";

// The refusal of contributions for a front with a point below the reference
// point: measured by absolute differences, such a point's box reaches past
// the reference, and a box less the others clipped to it then says nothing
// of what the front loses without the point (it can exceed the volume).
inline constexpr const char* kBelowReferenceContributionMessage =
    "Contributions are not defined for points below the reference point: give a reference point at or below every "
    "point";
// The same where some objectives are minimised (measured as their
// negation), in the words of beyondReferenceWarning.
inline constexpr const char* kBeyondReferenceContributionMessage =
    "Contributions are not defined for points beyond the reference point: give a reference point that bounds every "
    "point";

// The refusal of contributions of which one came out NaN, for the same reason.
inline constexpr const char* kNaNContributionMessage =
    "A contribution is not a number: infinities give 0 * inf or inf - inf";

// The message of each refusal, the one VolumeError(reason) carries; with
// `minimised` (some objectives minimised, measured as their negation), the
// words the user's orientation needs: kBeyondReferenceContributionMessage
// for kBelowReference, the others as they are.
const char* refusalMessage(VolumeError::Reason reason, bool minimised = false);

// "Your reference point should have <valueCount> values".
std::string referenceCountMessage(std::int32_t valueCount);

// Throws std::invalid_argument naming the first NaN, counted from 1:
// "Point P, value K is NaN", else "Reference value K is NaN" (the points
// first, as the command line reads the file before the reference).
// `values` holds pointCount rows of valueCount values; `reference`
// valueCount values. A NaN makes the volume mean nothing, and the engine
// would mostly drop its point without a trace.
void refuseNaN(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference);

// Points with a value below the reference point's in some objective, over
// the first valueCount values; a NaN is below nothing. The array form takes
// pointCount rows of valueCount values, as frontVolume does.
std::int64_t countBelowReference(const Front& front, const double* reference);
std::int64_t countBelowReference(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                 const double* reference);

// The warning for `below` (at least 1) such points: "3 points lie below the
// reference point; the volume assumes ..." ("1 point lies" for one). It has
// no "Warning: " in front and no line feed: the driver adds what it shows.
std::string belowReferenceWarning(std::int64_t below);

// The same where some objectives are minimised, and the points counted lie
// beyond the reference point in the orientation asked for: "3 points lie
// beyond the reference point (above it in a minimised objective, below it
// in a maximised one); the volume assumes the reference point bounds every
// point" ("1 point lies" for one).
std::string beyondReferenceWarning(std::int64_t beyond);

// The warning a driver shows for a front whose points lie beyond its
// reference point in some objective: below it in a maximised one, above it
// in one that `minimised` flags (one flag per objective, as
// Options::minimised; null: every objective maximised). Empty when no
// point does; else belowReferenceWarning's text, or beyondReferenceWarning's
// where any objective is minimised. The rows as frontVolume takes them, or
// the fronts of a list as scoreFronts takes them (reference null: the
// origin), counted over all of them.
std::string referenceWarning(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                             const double* reference, const bool* minimised = nullptr);
std::string referenceWarning(const FrontList& list, const double* reference, const bool* minimised = nullptr);

// The warning for `lines` (at least 1) lines of a front that hold more
// values than its valueCount, whose further values were ignored: "2 lines
// hold more values than the 3 of the last line; their further values are
// ignored" ("1 line holds", "its"). With a front number above 0, as when a
// file holds several fronts, "2 lines of front 4 hold ... of its last
// line". No "Warning: " in front and no line feed, as above.
std::string ignoredValuesWarning(std::uint64_t lines, std::int32_t valueCount, std::int32_t front = 0);

}  // namespace hypervolume
