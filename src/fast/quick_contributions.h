// Five objectives and more: every point's contribution from one division
// of the space, as the fast volume divides it (the improved quick
// hypervolume of Jaszkiewicz, "Improved quick hypervolume algorithm",
// Computers & Operations Research 90, 2018), whose boxes carry how many
// points cover them whole: a box that two points cover adds to nobody and
// is not divided further, a box that one point covers and no other reaches
// into adds its volume to that point's contribution.
//
// Every contribution is a sum of box volumes, none a difference, so a
// small contribution keeps its digits; the boxes and their order depend on
// the set of points alone, so the bits do not change with the order of the
// points. A point that another equals or dominates gets exactly 0.
#pragma once

#include <cstdint>

namespace hypervolume::fast {

class SweepMeter;

// The contributions of m points of d values each, row by row in `values`,
// every value finite and above r's, into out[i], and dominated[i]: whether
// another row dominates row i (only a row that contributes 0 can be, so
// only those are looked at); true. False, with nothing promised in `out`,
// for fewer than five or more than ten objectives, and when the division
// would take in more rows than a bound that the points' count and
// objectives set (a front on which it degrades, for the caller to give to
// another method). Looks at the caller's cancel flag every few thousand
// rows and counts its progress on `meter` (may be null): the boxes of the
// division's top levels share the run out in proportion to their members,
// and each counts as it ends. Throws Cancelled and std::bad_alloc.
bool quickContributions(const double* values, std::int32_t m, int d, const double* r, double* out,
                        unsigned char* dominated, SweepMeter* meter);

// The rows the division of m points in d objectives may take in before it
// gives up: a bound, too, on the terms of any of its sums.
std::int64_t quickContributionsWork(std::int32_t m, int d);

// The contributions of the rows that targets[i] != 0 marks, with the very
// bits that quickContributions gives them: the same division, leaving the
// boxes that only other rows gain from (every other out[i] unspecified).
// False where quickContributions gives up, and where only it might: the
// work of the boxes left is not counted, so on a front near the bound the
// whole division may give up where this one does not.
bool quickContributionsOf(const double* values, std::int32_t m, int d, const double* r,
                          const unsigned char* targets, double* out);

}  // namespace hypervolume::fast
