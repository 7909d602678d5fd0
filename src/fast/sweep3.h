// Three objectives in m log m: a sweep from the largest third value down,
// keeping the two-objective staircase of the points seen so far.
#pragma once

#include <cstdint>
#include <memory>

#include <hypervolume/hypervolume.h>

#include "fast/rank_set.h"
#include "fast/staircase.h"

namespace hypervolume::fast {

// Scratch memory of the sweep for up to `capacity` points: the sweep order,
// 4 bytes per point, and the staircase's bits.
struct Sweep3Space {
  explicit Sweep3Space(std::int32_t capacity);
  std::unique_ptr<std::int32_t[]> order;  // ranks in sweep order
  RankSet members;
};

// The volume of the first three values of m rows, bounded by r; every value
// finite and at or above r's. Reorders the rows (never their values) and
// allocates nothing; needs m <= the space's capacity.
double sweep3(Point* rows, std::int32_t m, const double* r, Sweep3Space& space);

}  // namespace hypervolume::fast
