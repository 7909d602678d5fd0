// The default engine's contributions: each point's exclusive volume, the
// point's box less the volume of the other points clipped to it, as
// frontContributions (include/hypervolume/hypervolume.h) states them.
// Internal to the library.
//
// A contribution is computed directly, never as the front's volume less
// the volume without the point: a small contribution would be lost in the
// rounding of two large volumes. Every contribution is its own computation
// written to its own slot, so neither the order in which the points are
// taken nor the thread that takes one changes a bit.
//
// The fast engine has contributions of its own (fast/contributions.h),
// from one sweep of the whole front; the entry picks between the two.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace hypervolume {

// Each point's contribution over a front's records: ps.points[i] has at
// least ps.valueCount values, none NaN; `reference` has ps.valueCount
// values; contributions[i] receives point i's. The records are read, not
// reordered. Returns the least contributor as frontContributions states it.
//
// Arms the calling thread's engine for this front and one value more, and
// with more than one thread helpers with engines of their own, each taking
// whole points and, once none is left, a share of the slicing of the
// largest points' bits: a run needs one workspace per thread. Progress
// counts one unit per point that no other equals or dominates. Throws
// std::invalid_argument for a negative thread count, VolumeError, and
// std::bad_alloc when memory runs out.
std::int32_t standardContributions(Front ps, const double* reference, double* contributions,
                                   const Options& options);

}  // namespace hypervolume
