// The fast engine: the same volume as the default engine up to rounding,
// in m log m time for three objectives and m^2 for four, for large fronts.
//
// Methods, by increasing objective count (which counts each serves: the
// table in methods.h, which the dispatch reads): the largest value; the
// staircase sum, radix-sorted; a sweep down the third objective over the
// two-objective staircase; a sweep down the fourth that adds each point's
// three-objective contribution (HV4D of Guerreiro, Fonseca and Emmerich);
// the division of the improved quick hypervolume (Jaszkiewicz) within a
// budget of work counted on the set of points alone, and beyond that budget
// the default engine's method on the uncovered points in sweep order; a
// sweep down the last objective whose contributions are the boxes less the
// volume of the clipped kept points, one objective fewer at each level down
// to four.
//
// Exact in the default engine's sense: the true volume up to the rounding
// of double arithmetic, and exact where that arithmetic is exact (on small
// integers, say). Every sum is of terms in a fixed order that depends on
// the points alone, so the volume is the same, bit for bit, for every order
// of the points in the front, every build, every thread count and every
// run, and adding points that another point covers, repeated points, or
// points that meet the reference point in some objective changes no bit of
// it. Against the default engine, which sums in another order, the two
// usually differ in the last bits only.
#pragma once

#include <cstdint>

#include <hypervolume/hypervolume.h>

namespace hypervolume {

// Why the fast engine leaves a front to the default engine, which gives
// those fronts their infinities, their absolute differences, their scaled
// computation or their refusal.
enum class FastDecline {
  kNone,            // taken
  kNoValues,        // points without a value to measure
  kNotFinite,       // an infinite value or reference value
  kBelowReference,  // a point below the reference point in some objective
  kLeftRange,       // the computation left the double range (its overflow or underflow flags tell)
};

// The fast engine's volume of a front, or why it declined the front (the
// volume is then 0 and means nothing).
struct FastVolume {
  double volume = 0.0;
  FastDecline declined = FastDecline::kNone;

  bool taken() const { return declined == FastDecline::kNone; }
};

// The volume of ps (values 0 .. valueCount-1 of each point), bounded by
// `reference` (valueCount values): the measure of the union of the boxes
// between the reference point and the points, objectives maximised; or
// the reason it declines the front, for the caller to ask the default
// engine. The thread's flags are left as found.
//
// Keeps no state outside the call: every call allocates its own scratch
// memory before it computes (linear in the number of points for up to four
// objectives, at most points * (objectives^2 + 19 * objectives + 8)
// doubles and points * objectives bytes per thread beyond) and
// nothing while it computes; the recursion is as deep as the number of
// objectives. Five objectives and more run on options.threads threads (0:
// every core this process may run on) through the task driver, with the
// same bits for every count; fewer objectives run on the calling thread.
// Progress counts the front's points on several threads, one unit
// otherwise. options.engine is not read. Reorders the records of ps, never
// their values. An empty front gives 0; one objective, the largest value
// less the reference. options.threads is not negative (the entry refuses
// that). Throws std::bad_alloc when memory runs out.
FastVolume fastVolume(Front ps, const double* reference, const Options& options);

// Whether every method of the fast engine holds for ps: at least one value
// a point, values and reference finite, and no point below the reference in
// any objective; or why not (never kLeftRange, which only computing tells).
// The volume and the contributions decline the other fronts.
FastDecline fastDeclineOf(Front ps, const double* reference);
bool takenByFastEngine(Front ps, const double* reference);

}  // namespace hypervolume
