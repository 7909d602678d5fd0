// Greedy subset selection: the points of a front that greedy selection by
// hypervolume keeps, for archives and post-processing that must cut a front
// down to k points.
//
// Keeping the k points of most volume exactly is hard from three objectives
// on; the two greedy approximations are what is used in practice:
// - decremental: remove, one at a time, the point of least contribution
//   among those left (the first in the front's order on ties, so dominated
//   and repeated points, which contribute 0, go first);
// - incremental: add, one at a time, the point that adds most volume to
//   those kept (the first in the front's order on ties); its kept volume is
//   at least 1 - 1/e of the best subset's (Guerreiro, Fonseca and Paquete,
//   "Greedy hypervolume subset selection in low dimensions", Evolutionary
//   Computation 24(3), 2016).
#pragma once

#include <cstdint>
#include <vector>

#include <hypervolume/hypervolume.h>

namespace hypervolume {

enum class Greedy { kDecremental, kIncremental };

// One step of a selection: the point removed or added (its index in the
// front) and its contribution at that step: the volume it took away or
// added.
struct SelectionStep {
  std::int32_t point;
  double contribution;
};

struct Selection {
  std::vector<std::int32_t> kept;    // indices of the kept points, ascending
  double volume = 0.0;               // of the kept points, as frontVolume gives it with the same options
  std::vector<SelectionStep> steps;  // in the order taken; none when every point is kept
};

// The `keep` points that greedy selection keeps of the front given as rows,
// as frontVolume takes it (keep >= pointCount keeps every point, with no
// steps).
//
// With options.engine == Engine::kFast, decremental selection takes the
// fast engine's contributions once and then updates them after each
// removal: in two objectives, once only points that no other covers are
// left, the two neighbours' rectangles; otherwise each point gains the
// contribution of its clipped self among the remaining points clipped to
// the removed one, all from one sweep. Incremental selection takes each
// candidate's gain as its box less the volume of the kept points clipped
// to it, computed lazily: a gain only falls as points are added, so a
// stale gain bounds the fresh one. With Engine::kStandard, or for a front
// the fast engine declines, every step's contributions (or gains) are the
// default engine's, computed afresh.
//
// A front with an infinite value or a point below the reference has its
// volume measured first, so that one frontVolume refuses is refused in its
// words (VolumeError); one with a point below the reference is then
// refused as frontContributions refuses it
// (kBelowReferenceContributionMessage, or its "beyond" where an objective
// is minimised), by either greedy: by
// absolute differences such a point's gain can exceed the whole volume.
// An incremental gain is the candidate's contribution among the kept
// points and itself, computed as frontContributions computes one (an
// infinite box beside finite ones gains inf).
//
// Options::cancel is looked at before every step and every gain, and
// within the default engine's computations and the fast volume's: a set
// flag throws Cancelled within milliseconds of work. Progress
// counts units of the selection's own, announced when it starts: each step
// weighed by the work it is expected to take, so that the share done
// follows the time of the run.
//
// Throws std::invalid_argument for keep below 1 and as frontContributions
// does, VolumeError as above or when a contribution is not a number
// (kNaNContributionMessage), Cancelled, and std::bad_alloc.
Selection selectPoints(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                       const double* reference, std::int32_t keep, Greedy greedy, const Options& options = {});

// The same over a front's records, as the reader gives them: every value
// and reference value not NaN. The records are read, never reordered,
// whether the call succeeds or throws. Throws std::invalid_argument, in
// scoreFronts' words, for a missing array of points or a point without its
// values.
Selection selectPoints(Front ps, const double* reference, std::int32_t keep, Greedy greedy,
                       const Options& options = {});

}  // namespace hypervolume
