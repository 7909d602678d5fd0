// Certified bounds of a volume too costly to finish: a lower and an upper
// bound that tighten as the computation goes on, for fronts of many
// objectives, whose exact volume may take hours.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <hypervolume/hypervolume.h>

namespace hypervolume {

// The refusals of frontVolumeBounds (what() of its VolumeError).
inline constexpr const char* kBelowReferenceBoundsMessage =
    "Bounds need every point within the reference point: a point lies beyond it in some objective "
    "(the exact volume measures it by absolute differences)";
inline constexpr const char* kInfiniteBoundsMessage =
    "Bounds need finite values: the front or the reference point holds an infinity "
    "(the exact volume takes it)";

struct VolumeBounds {
  double lower = 0.0;
  double upper = 0.0;
};

// When frontVolumeBounds stops refining: at the first of these it reaches,
// or once the bounds meet, whichever comes first.
struct BoundsLimits {
  // Above 0: once upper - lower <= within * lower. 0: no such stop.
  double within = 0.0;
  // Above 0: once this much wall time has passed since the call began
  // (infinity: never). 0: no time limit.
  double seconds = 0.0;
  // Optional: set after every round, from the computing thread, to the
  // gap (upper - lower) / lower (infinity while lower is 0, 0 once the
  // bounds meet), for a display to read from any thread.
  std::atomic<double>* gap = nullptr;
};

// Bounds of the volume of one front, in the arguments frontVolume takes:
// lower <= V <= upper for the real volume V of the points and reference
// point as given (not only of a floating-point computation: every rounding
// on the way is taken outwards), from a division of the space into boxes
// (include/hypervolume/ gives no method's details; src/bounds/division.h
// does). lower is the volume of the boxes measured, upper adds the box
// bounding the points that reach into each box still to measure.
//
// Refinement goes in rounds of a fixed order, so that without a time limit
// the bounds are the same bits on every run, for every thread count and
// every order of the points; with one they depend on the machine's speed.
// Once the division completes, upper and lower are within a few units in
// the last place of each other (equal where every difference and product is
// exact, as on small integers); a front of volume 0 (empty, or every point
// on the reference point's bound in some objective) gives {0, 0}. A volume
// above the largest double gives an upper bound of infinity.
//
// Refused with VolumeError, where frontVolume measures by other rules: a
// point below the reference point in some objective (above it in one that
// options.minimised flags: its box reaches past the reference point) and an
// infinite value or reference value. Throws
// std::invalid_argument as frontVolume does and for a limit that is
// negative or NaN, Cancelled once options.cancel is set, std::bad_alloc
// when memory runs out. The division keeps every box still to measure, so
// its memory grows with the time given; refinement also stops, as at a
// time limit, once those boxes would take about a quarter of the machine's
// memory (or of an address-space limit), so that a long limit ends in
// bounds rather than in running out of memory (such a stop depends on the
// machine, as a time limit does).
//
// Threads: each round's boxes are shared among options.threads (as
// frontVolume counts them); the bits are those of one thread. Reads the
// caller's values only, and the result is returned: a call that throws
// leaves nothing of the caller's changed but `limits.gap`. options.engine
// and options.progress are not used (the gap is the progress).
VolumeBounds frontVolumeBounds(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                               const double* reference, const BoundsLimits& limits, const Options& options = {});

// The refusal of a limit the user gave by the name `option` ("--within",
// "within"), or empty when `value` may be given: a limit must be a number
// above 0 (for --within, the exact volume is asked for without it).
std::string boundsLimitRefusal(const std::string& option, double value);

// The refusal of a limit written as text (a command line's argument), or
// empty with `value` set: the whole text must be a number that
// boundsLimitRefusal accepts.
std::string readBoundsLimit(const std::string& option, const char* text, double& value);

}  // namespace hypervolume
