// Two objectives: the staircase sum over the points by decreasing first
// value, sorted by radix rather than by comparison.
#pragma once

#include <cstdint>
#include <memory>

#include <hypervolume/hypervolume.h>

namespace hypervolume::fast {

// Scratch memory of the sum for up to `capacity` points: two arrays of 16
// bytes a point, for the keys and second values as they are sorted, and
// on large fronts the radix sort's digit counts (1 MB).
struct Staircase2Space {
  explicit Staircase2Space(std::int32_t capacity);
  struct Keyed {
    std::uint64_t key;  // the first value, mapped so that larger values give smaller keys
    double y;           // the second value
  };
  std::unique_ptr<Keyed[]> items;
  std::unique_ptr<Keyed[]> spare;
  std::unique_ptr<std::uint32_t[]> histogram;
};

// The area of the first two values of m rows, bounded by r; every value
// finite and at or above r's. By decreasing first value, each point that
// rises above the points before it adds the strip between its second value
// and theirs; points of equal first values count with the largest second
// value among them. Reads the rows, never reorders them; allocates
// nothing; needs m <= the space's capacity.
double staircase2(const Point* rows, std::int32_t m, const double* r, Staircase2Space& space);

}  // namespace hypervolume::fast
