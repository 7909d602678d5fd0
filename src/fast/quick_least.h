// The least contributor alone, from seven to ten objectives, without every
// contribution: bounds on each point's contribution from the quick
// division of the space, refined only where a point may still be the least
// (after Jaszkiewicz and Zielniewicz, "Quick extreme hypervolume
// contribution algorithm", GECCO 2021).
//
// The division is refined box by box, largest first. A point's lower bound
// is the volume of the boxes found to be its alone and, of the boxes it
// covers whole, what their other members leave; its upper bound adds what
// it may still own in the boxes left: all of a box it covers whole, its own
// part of one that no point covers whole. A point whose lower bound exceeds
// an eligible point's upper bound by more than the rounding of every
// engine's contributions cannot be the one fastContributions names, and
// its boxes are no longer refined; once few points are left, their
// contributions are measured by the division of quickContributionsOf, with
// the bits that the whole division gives them, and the least is named.
#pragma once

#include <hypervolume/hypervolume.h>

namespace hypervolume::fast {

// The point that fastContributions names as least for ps and its
// contribution: true. False where the search declines and the caller is
// to compute every contribution: fewer than seven or more than ten
// objectives, a front the fast engine declines, values whose products may
// leave the double range, and a measure of the points left that gives up
// as the whole division does (the search itself stops refining past a
// count of work that the front's size and objectives set). The
// contribution has the bits that fastContributions gives the point
// wherever its division of the space runs to the end
// (every front but those on which it degrades), and is within the bound of
// either of its methods always. Reads the records, never reorders them;
// runs on the calling thread, looks at its cancel flag about every
// millisecond, leaves its floating-point flags as found. Throws Cancelled
// and std::bad_alloc.
bool quickLeast(Front ps, const double* reference, LeastContributor& least);

}  // namespace hypervolume::fast
