// The divide and conquer of the improved quick
// hypervolume (Jaszkiewicz, "Improved quick hypervolume algorithm",
// Computers & Operations Research 90, 2018), for the objective counts of
// its row in methods.h. A box of the objective space
// is measured by the point of the largest volume in it, plus the rest of
// the box cut into one sub-box per objective, each measured the same way
// with the points that reach into it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <hypervolume/hypervolume.h>

namespace hypervolume::fast {

// The division's work in a box and below it: the rows of every box (the
// points that reach into it, which the box's filtering reads) and the
// boxes. Both are counted per box of the division as it is defined,
// whichever way the code measures it (inline, from rows of its own or
// filtered), so they depend on the set of points alone, never on their
// order, the room of the lists or the threads.
struct QuickTally {
  std::int64_t rows = 0;
  std::int64_t boxes = 0;
  void add(const QuickTally& other) {
    rows += other.rows;
    boxes += other.boxes;
  }
};

// A bound on the division's work: no box whose tally (its own and the
// boxes' below it) reads more than rowsPerBox * boxes + slack rows, and no
// box deeper than `depth` levels below the front's. The division is cheap
// while its boxes read few rows each and its stack of lists is shallow;
// where the pivots cut off little (on curves, say) the division goes as
// deep as the front has points, its lists outgrow their room and every box
// below reads the rows of a box far above.
struct QuickBudget {
  double rowsPerBox;
  double slack;
  int depth;
};

// Scratch memory of the division for up to `capacity` points of
// `objectives` values: the rows of the front and of the sub-boxes on the
// way down (room for 16 * capacity rows, at least 4 * capacity beyond 2^25
// doubles; a sub-box that finds no room filters the rows of a box above it
// instead), and per level of the division (capacity + 2 levels) its box,
// its pivot, the order of its sub-boxes, its frame and its tally;
// capacity * (19 * objectives + 8) doubles and capacity * objectives bytes
// at most.
struct QuickSpace {
  QuickSpace(std::int32_t capacity, int objectives);
  std::int32_t capacity;
  int objectives;
  std::size_t listCapacity;             // doubles that `lists` holds
  std::unique_ptr<double[]> lists;      // the front's solid points, then the clipped points of the sub-boxes on the way down
  std::unique_ptr<double[]> boxes;          // per level: lower corner, upper corner, pivot
  struct Frame {
    std::int64_t list;    // where the members' rows start in `lists`, or the rows they are filtered from
    std::int32_t count;   // its rows
    std::int64_t top;     // where a sub-box's rows may start
    bool exact;           // whether the rows are exactly the members, clipped
    std::int8_t sides;    // its sub-boxes in `orders`
    int next;             // the next of its sub-boxes in `orders` to measure; -1 before the pivot is chosen
    double sum;           // the pivot's box plus the sub-boxes measured so far (on entry: the pivot's box)
    std::int32_t pivot;   // the pivot's row on entry, when known
    std::int32_t levels;  // the boxes above it that hold more points than one step measures (the budget's depth)
  };
  std::unique_ptr<Frame[]> frames;          // per level
  std::unique_ptr<QuickTally[]> tallies;    // per level
  std::unique_ptr<std::int32_t[]> picked;   // the members of a box that reach into a sub-box
  std::unique_ptr<std::uint8_t[]> orders;   // per level: the objectives of its sub-boxes, in the order taken
};

// The volume of the first d values of m rows, bounded by r; every value
// finite and at or above r's, d >= 2. Needs m and d within the space's
// sizes; reads the rows, never reorders them, and allocates nothing. With
// threads > 1 the top of the division is cut into sub-boxes that the task
// driver (parallel.h) measures on up to that many threads, each helper in a
// space of its own that it allocates before it starts, with the same bits
// as on one thread; a helper whose arithmetic overflows or underflows sets
// `helpersLeftRange`. Progress (may be null) counts the sub-boxes, or one
// unit on one thread.
double quickVolume(const Point* rows, std::int32_t m, int d, const double* r, QuickSpace& space, int threads,
                   Progress* progress, std::atomic<bool>& helpersLeftRange);

// As quickVolume, within a budget: nothing, as soon as some box of the
// division is over it (on every thread count alike, since the tallies do
// not depend on the threads), and the volume otherwise. Work (may be null)
// gets the tally of the whole division when it finishes; when it stops, the
// tally of what one thread had measured (on one thread: up to the box that
// stopped it).
std::optional<double> quickVolumeWithin(const Point* rows, std::int32_t m, int d, const double* r,
                                        QuickSpace& space, int threads, Progress* progress,
                                        std::atomic<bool>& helpersLeftRange, const QuickBudget& budget,
                                        QuickTally* work = nullptr);

}  // namespace hypervolume::fast
