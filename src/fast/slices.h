// Five objectives and more (the dispatch uses it from the counts of its row
// in methods.h on): a sweep down the last objective that keeps the
// volume, in one objective fewer, of the points seen so far; each new
// point's contribution is its box less the volume of the kept points
// clipped to it, measured the same way, down to four objectives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "fast/sweep4.h"

namespace hypervolume::fast {

// Scratch memory of the slicing for up to `capacity` points of `objectives`
// values: per level, the kept points and the clipped points, at most
// capacity * objectives^2 doubles in all, and the four-objective sweep's
// space.
struct SliceSpace {
  // `top`: also the top level's records for several threads, three per point.
  SliceSpace(std::int32_t capacity, int objectives, bool top = false);

  // Where a kept point falls short of a new one.
  struct Shortfalls {
    std::uint64_t mask;  // bit j: short in objective j (all ones beyond 64 objectives)
    int count;
    int at;        // the last objective where it falls short
    bool covered;  // by a clipped point that falls short alone
    bool beyond;   // beyond the new point in some objective
  };
  struct Level {
    std::unique_ptr<double[]> kept;        // the kept points' lower values, one after another
    std::unique_ptr<Point[]> bit;          // the next level's rows
    std::unique_ptr<double[]> bitValues;   // their values, one objective fewer
    std::unique_ptr<double[]> best;        // per objective, the best clipped value that falls short alone
    std::unique_ptr<double[]> bitReference;  // the reference point in the bit's objective order
    std::unique_ptr<std::int32_t[]> reaching;  // per objective, the bit's points that reach the new point
    std::unique_ptr<Shortfalls[]> shortfalls;      // of the candidates for the bit
    std::unique_ptr<std::uint64_t[]> retainedMask;  // of the bit's points
  };
  static int levelCount(std::int32_t capacity, int objectives);
  std::unique_ptr<Level[]> levels;  // one per objective count from `objectives` down to 5, as needed
  Sweep4Space base;
  std::unique_ptr<std::int32_t[]> leaves;     // per point, when it leaves the kept points
  std::unique_ptr<std::int32_t[]> keptIndex;  // the kept points' indices, while following them
  std::unique_ptr<double[]> contributions;    // per point, computed on any thread
};

// The volume of the first d values of m rows, bounded by r; every value
// finite and at or above r's, d >= 5. Reorders the rows (never their
// values); needs m and d within the space's sizes. With threads > 1 the
// space must be made with `top`, and the front's contributions are computed
// on up to that many threads, each helper in a space of its own that it
// allocates before it starts, with the same bits as on one; a helper whose
// arithmetic overflows or underflows sets `helpersLeftRange` (the calling
// thread's own flags tell for it). Progress (may be null) counts points, or
// one unit on one thread.
// The points of a front that no other one covers, and no earlier one
// repeats, moved to the front of the rows in sweep order: of the m rows,
// `solid` span some volume and `uncovered` of those are left. Needs a space
// made with `top`; d >= 5 (the kept points are followed in d - 1
// objectives); `alike` is alikeObjectives (alike.h) of the rows' solid
// points, and only the first objective of each order is compared. Costs
// m log m and m times the kept points, which on fronts stay far fewer than
// m, or m log m on a front of at most three orders (a curve, a sheet).
struct Uncovered {
  std::int32_t solid;
  std::int32_t uncovered;
};
Uncovered keepUncovered(Point* rows, std::int32_t m, int d, const double* r, SliceSpace& space,
                        const std::vector<int>& alike);

double sliceVolume(Point* rows, std::int32_t m, int d, const double* r, SliceSpace& space, int threads,
                   Progress* progress, std::atomic<bool>& helpersLeftRange);

}  // namespace hypervolume::fast
