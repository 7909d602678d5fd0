// Objectives that order a front's points alike. A degenerate front (a curve,
// a surface of two degrees of freedom, a front with repeated or constant
// objectives) has objectives that rank its points the same way: which of
// two points is ahead in one of them says which is ahead in the other. Its
// points then compare, point against point, as in a front of fewer
// objectives, and the default engine's slicing, whose work follows those
// comparisons, is cheap, while the quick division's is not.
#pragma once

#include <cstdint>
#include <vector>

#include <hypervolume/hypervolume.h>

namespace hypervolume::fast {

// For each of the d objectives of the first m rows, the first objective
// that orders the rows as it does (itself when no earlier one does): j is
// alike to i when, for every two rows a and b, a_i < b_i exactly when
// a_j < b_j and a_i = b_i exactly when a_j = b_j. A function of the set of
// rows (their values), not of their order. Costs m log m for each distinct
// order, and m for each objective checked against one.
std::vector<int> alikeObjectives(const Point* rows, std::int32_t m, int d);

// The number of distinct orders in a result of alikeObjectives.
int distinctOrders(const std::vector<int>& alike);

}  // namespace hypervolume::fast
