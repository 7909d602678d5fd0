// Exact hypervolume of a front of points: the library's front door.
//
// Everything in include/hypervolume/ is the promise; everything else is the
// library's own. This header gives the volume of a front, each point's
// contribution to it, and the scores of many fronts read at once; read.h
// reads point files, select.h keeps the points that greedy selection keeps,
// bounds.h gives certified bounds of a volume too costly to finish,
// diagnostics.h holds the texts every driver shows, watch.h runs a long
// call on a thread of its own while a binding looks for its user's
// interrupt.
//
// Objectives are maximised (unless Options::minimised says otherwise, see
// below) and volumes are measured with absolute differences from the
// reference point, which is expected to lie at or below every point in
// every value. Two engines measure a front:
// - the default one (Engine::kStandard) sorts the front, slices it on its
//   last objective and, for every point, takes the part of its box that the
//   points after it leave uncovered, recursing on one objective fewer down
//   to a direct two-objective sum. Every difference, product and sum is one
//   IEEE-754 double operation in a fixed order, so the same input gives the
//   same volume to the last bit, on one thread or on many.
// - the fast one (Engine::kFast) gives the same volume up to rounding
//   (usually differing in the last bits only) in far less time on large
//   fronts: m log m for three objectives, m^2 for four. Its bits are the
//   same for every order of the points and every thread count. It leaves
//   to the default engine the fronts it does not take (an infinite value,
//   a point below the reference, a computation that leaves the double
//   range), which then give exactly the default's result.
//
// Minimised objectives: an objective that Options::minimised flags is
// measured as its negation. Every entry negates that objective's values and
// reference value before anything else reads them, so that its volume,
// contributions, selection and bounds are those of the front and reference
// point negated by hand, to the last bit; the reference point is then
// expected at or above every point in that objective. Where any objective
// is minimised, a refusal about points below the reference point speaks of
// points beyond it (refusalMessage in diagnostics.h), and
// referenceWarning gives the warning in the same words.
//
// Every entry is thread-safe and reentrant: several threads may call at
// once, each on a front of its own. The caller's values are read, never
// written.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace hypervolume {

// --- Records ------------------------------------------------------------------

// A point: its values, at least as many as its front's valueCount.
struct Point {
  double* values;
};

struct Front {
  std::int32_t pointCount;
  std::int32_t valueCount;  // values per point
  Point* points;
};

struct FrontList {
  std::int32_t frontCount;
  Front* fronts;
};

// --- Options --------------------------------------------------------------------

// Read by a progress display while a computation runs, from any thread. A
// computation adds its units of work to `total` when it starts and to
// `done` as they finish, so that done == total again when it returns: one
// record may follow several computations in turn.
struct Progress {
  std::atomic<std::int64_t> done{0};   // work finished, in units of `total`
  std::atomic<std::int64_t> total{0};  // work known so far
};

// Which engine measures a front (see above).
enum class Engine { kStandard, kFast };

struct Options {
  int threads = 0;                 // 0: every core this process may run on; 1: one thread, no helper
  Progress* progress = nullptr;    // optional
  Engine engine = Engine::kStandard;
  // Optional. Set to true from any thread (or a signal handler: the call
  // only reads it) to stop the call: the call throws Cancelled instead of a
  // result, within about a millisecond on the fronts that take long.
  const std::atomic<bool>* cancel = nullptr;
  // Optional: one flag per objective (as many as the reference point has
  // values), true where it is minimised; null maximises every objective.
  // See "Minimised objectives" above.
  const bool* minimised = nullptr;
};

// What a call whose Options::cancel was set throws. By then every helper
// thread of the call has stopped and been joined, and the calling thread's
// engine is ready for its next call, which computes as if none had been
// cancelled. Like every other throw, it leaves the caller's output arrays
// as they were.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("The computation was cancelled") {}
};

// The cores this process may run on (its affinity mask), at least 1.
int availableCores();

// A front whose volume cannot be given as a double: the entries throw it
// rather than return a NaN or a number that is not the volume. what() is
// the message for the user, one of those in diagnostics.h; reason() says
// which refusal it is, for a caller that must tell them apart: compare the
// reason, never the text, which may be reworded.
class VolumeError : public std::domain_error {
 public:
  enum class Reason {
    kNaNVolume,              // infinities leave no volume (kNaNVolumeMessage)
    kRange,                  // partial volumes beyond the double range (kRangeVolumeMessage)
    kTooLarge,               // a volume above the largest double (kLargeVolumeMessage)
    kNegativeVolume,         // points below the reference sum below zero (kNegativeVolumeMessage)
    kBelowReference,         // contributions of a point below the reference (kBelowReferenceContributionMessage)
    kUndefinedContribution,  // a contribution that infinities leave NaN (kNaNContributionMessage)
    kBoundsBeyondReference,  // bounds of a point below the reference (kBelowReferenceBoundsMessage, bounds.h)
    kBoundsNotFinite,        // bounds of an infinite value (kInfiniteBoundsMessage, bounds.h)
  };

  // The refusal in its message (refusalMessage in diagnostics.h).
  explicit VolumeError(Reason reason);
  // The same refusal in a driver's own words for its user.
  VolumeError(Reason reason, const char* message) : std::domain_error(message), reason_(reason) {}

  Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

// --- The volume -------------------------------------------------------------------

// The volume of one front: `values` holds pointCount points of valueCount
// values each, row by row; `reference` holds valueCount values. The result
// is the double the command line computes (and prints rounded) for the same
// file, reference point and engine. An empty front gives 0.
//
// What a double cannot hold is refused with VolumeError:
// - A computation that overflows or underflows on the way is done again
//   with each objective scaled by a power of two of its own; the result,
//   scaled back, is what the same operations give with an unbounded
//   exponent, rounded once more at the end. Where even that leaves the
//   range the front is refused (kRangeVolumeMessage), and so is a volume
//   above the largest double (kLargeVolumeMessage).
// - With an infinity among the values or the reference point, a NaN that
//   only infinite volumes cancelling give (inf - inf) while some point's box
//   is itself infinite becomes that infinite volume; any other NaN (0 * inf)
//   is refused (kNaNVolumeMessage).
// - Points below the reference count by absolute differences, without a
//   warning; a volume below zero, which only they can give, is refused
//   (kNegativeVolumeMessage). -0.0 is not below zero.
// The thread's overflow and underflow flags are left as the call found them.
//
// Threads: the call computes on at most options.threads threads (0: every
// core, as Options says; fewer where a thread cannot be started), and the
// bits are those of one thread whatever the count. Each thread that computes holds a workspace for the
// call; the calling thread keeps the default engine's until its next call
// or its end. Progress: the call's units of work, in which contributions
// and scoreFronts count too, so that a record that follows a whole run
// reads as a share of all of it.
//
// Throws std::invalid_argument for negative counts, points without values,
// missing arrays, a negative thread count, or a NaN value or reference value
// (named as the command line names it: "Point 2, value 1 is NaN",
// "Reference value 3 is NaN"), VolumeError as above, Cancelled once
// options.cancel is set, and std::bad_alloc when memory runs out.
double frontVolume(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference,
                   const Options& options = {});

// --- Contributions ----------------------------------------------------------------

// Each point's contribution to the volume of its front: the volume that the
// point alone dominates, which the front loses when the point is removed.
// A contribution is computed directly, as the point's box less the volume
// of the other points clipped to it, never as a difference of two volumes,
// in which a small contribution would be lost to rounding; each is its own
// computation, so neither the order of the points nor the threads change a
// bit.
//
// With options.engine == Engine::kFast, the fast engine's contributions:
// all of them from one sweep of the front on the calling thread (n log n
// for two and three objectives, about m^2 for four), the same values up to
// rounding, exactly 0 for a point that another equals or dominates, bits
// that depend on the points alone; progress in the volume's units as the
// sweep goes, and the cancel flag looked at every few milliseconds. A front with a non-finite value, a
// point below the reference, or arithmetic that leaves the double range
// gets the default engine's.
//
// For the same rows and reference point that frontVolume takes:
// contributions[i] receives point i's, pointCount doubles in all. A point
// that another point equals or dominates contributes exactly 0; no
// contribution is negative, none exceeds the volume, and neither does their
// sum. A contribution that infinities leave undefined (inf - inf) is NaN:
// the one number the library gives that is not one. Returns the index of the
// least contributor among the points that no other point dominates, the
// first of equal ones; where the contributions of all those points are NaN,
// the first of them; -1 only for an empty front.
//
// A front with a point below the reference point in some objective is
// refused with VolumeError (kBelowReferenceContributionMessage; where an
// objective is minimised, kBeyondReferenceContributionMessage): by
// absolute differences its boxes reach past the reference point, and a box
// less the others clipped to it can exceed the whole volume. The volume of
// such a front is measured as frontVolume states.
//
// Contract as frontVolume's; the workspace is for one value more. Progress
// counts in the volume's units (see Progress), so that one record follows a
// volume and its contributions alike. Writes only `contributions`, and
// only on success: the contributions are computed in the library's own
// memory and copied out once all are done, so that whatever the call
// throws (VolumeError, Cancelled, std::bad_alloc, std::invalid_argument)
// leaves the caller's array as it was, on every thread count.
std::int32_t frontContributions(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                const double* reference, double* contributions, const Options& options = {});

// --- The least contributor ----------------------------------------------------------

struct LeastContributor {
  std::int32_t index = -1;    // the point, as frontContributions returns it; -1 for an empty front
  double contribution = 0.0;  // its contribution, as frontContributions gives it (below)
};

// The least contributor of the front given as rows, as frontVolume takes
// it, and its contribution: the point that frontContributions returns with
// the same options (the first in the front's order among the least of the
// points that no other dominates; a repeated point is such a point, and a
// dominated one is not), with the contribution it gives that point, so
// that exact ties and contributions one unit in the last place apart name
// the same point as the command line's --contributions. The contributions
// are computed in the library's own memory, by the engine options ask for.
//
// With Engine::kFast, from seven to ten objectives, not every contribution
// is computed: bounds on each from the fast engine's division of the space
// are refined only where a point may still be the least, until few points
// may; their contributions are measured by the same division, restricted
// to the boxes they can gain from, and the least of those is named (the
// first of equal ones). The point is then frontContributions' whatever the
// rounding, exact ties and one unit in the last place included, and the
// contribution has its bits wherever that division runs to its end (every
// front but those on which it degrades and frontContributions takes its
// sweep instead; there the two agree up to rounding). Where the measure
// gives up as that division does, every contribution is computed as
// frontContributions computes it.
//
// Contract, refusals and progress as frontContributions'. The result is
// returned, so a call that throws leaves nothing of the caller's written.
LeastContributor leastContributor(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                                  const double* reference, const Options& options = {});

// The same over a front's records, as the reader gives them: every value
// and reference value not NaN. The records are read, never reordered.
LeastContributor leastContributor(Front ps, const double* reference, const Options& options = {});

// --- Several fronts -----------------------------------------------------------------

struct FrontScore {
  double volume = 0.0;                // as frontVolume gives it
  std::vector<double> contributions;  // one per point in the front's order, when asked for
  std::int32_t least = -1;            // as frontContributions gives it, when asked for
};

// The scores of list's fronts (as the reader gives them), in list order:
// each front's volume and, when asked, each point's contribution, for files
// that hold many fronts (runs x seeds x generations of a study).
// `reference` holds at least as many values as the widest front, the same
// for every front; null means the origin for each. The fronts' records are
// read, not reordered, so the contributions follow each front's points.
//
// With at least as many fronts as threads, each thread takes whole fronts;
// with fewer, the fronts are taken one after another, each on all the
// threads. Either way every front's numbers have the bits of one thread.
// Progress counts the units of every front. Throws what frontVolume and
// frontContributions throw for the first front, in list order, that cannot
// be scored, whatever the threads: with contributions a front is refused as
// its volume is first, then for its contributions. Throws
// std::invalid_argument, in the words of the other entries, for a negative
// front, point or value count, points without values, or a missing array
// (of fronts, of a front's points, of a point's values).
// The fronts' records are read and never reordered, whether the call
// succeeds or throws; a call that throws returns no scores.
std::vector<FrontScore> scoreFronts(const FrontList& list, const double* reference, bool withContributions,
                                    const Options& options = {});

// The same with each front's least contributor alone, as leastContributor
// gives it: `least` and, in `contributions`, its contribution only (no
// value for an empty front).
std::vector<FrontScore> scoreFrontsLeast(const FrontList& list, const double* reference,
                                         const Options& options = {});

}  // namespace hypervolume
