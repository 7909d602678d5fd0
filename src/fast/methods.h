// Which method the fast engine uses for which number of objectives, as data:
// the dispatch reads its boundaries from these tables, --version lists them,
// and a test checks the README's and the manual's descriptions against them,
// so the ranges are written down in this one place.
#ifndef HYPERVOLUME_FAST_METHODS_H
#define HYPERVOLUME_FAST_METHODS_H

#include <array>
#include <limits>

namespace hypervolume::fast {

enum class Method {
  kLargest,        // one objective: the largest value
  kStaircase,      // the staircase sum (staircase2.h) or strip sweep (contributions.h)
  kSweep3,         // sweep3.h
  kSweep4,         // sweep4.h, contributions4.h
  kQuick,          // quick.h, quick_contributions.h, quick_least.h
  kSlices,         // slices.h, and the contributions' sweep of one objective fewer a level
  kDefaultEngine,  // the default engine's method
};

inline constexpr int kAnyObjectives = std::numeric_limits<int>::max();

struct MethodRow {
  int first;  // the row's objective counts, first to last
  int last;   // kAnyObjectives: no upper end
  Method method;
  const char* name;
  const char* paper;  // "" for a method of this project's own
};

inline constexpr std::array<MethodRow, 6> kVolumeMethods = {{
    {1, 1, Method::kLargest, "the largest value", ""},
    {2, 2, Method::kStaircase, "the staircase sum, radix-sorted", ""},
    {3, 3, Method::kSweep3, "a sweep down the third objective over the staircase", ""},
    {4, 4, Method::kSweep4, "a sweep adding each point's three-objective contribution",
     "HV4D, Guerreiro, Fonseca and Emmerich"},
    {5, 10, Method::kQuick,
     "the quick division within a budget, beyond it (and from 7 objectives on a degenerate front) the default "
     "engine's method",
     "Jaszkiewicz, Computers & Operations Research 90, 2018"},
    {11, kAnyObjectives, Method::kSlices,
     "a sweep down the last objective, one objective fewer a level (on a degenerate front the default engine's "
     "method)",
     ""},
}};

inline constexpr std::array<MethodRow, 5> kContributionMethods = {{
    {1, 1, Method::kLargest, "the gap to the second largest value", ""},
    {2, 3, Method::kStaircase, "a sweep keeping each staircase point's region as boxes",
     "Emmerich and Fonseca, EMO 2011"},
    {4, 4, Method::kSweep4, "a sweep updating every kept point's contribution",
     "Guerreiro and Fonseca, IEEE TEVC 22(3), 2018"},
    {5, 10, Method::kQuick, "the quick division within a budget, beyond it the sweep below",
     "Jaszkiewicz, Computers & Operations Research 90, 2018"},
    {11, kAnyObjectives, Method::kSlices, "the same update, one objective fewer a level",
     "Guerreiro and Fonseca, IEEE TEVC 22(3), 2018"},
}};

// The least contributor alone, without every contribution (quick_least.h);
// outside this range it is the least of every contribution.
inline constexpr MethodRow kLeastMethod = {7, 10, Method::kQuick, "bounds refined only where a point may be the least",
                                           "Jaszkiewicz and Zielniewicz, GECCO 2021"};

// The method of `table` for d objectives (d >= 1); kDefaultEngine for none.
template <std::size_t N>
constexpr Method methodFor(const std::array<MethodRow, N>& table, int d) {
  for (const MethodRow& row : table) {
    if (row.first <= d && d <= row.last) return row.method;
  }
  return Method::kDefaultEngine;
}

// The row of `table` that uses `method` (each method has one row).
template <std::size_t N>
constexpr const MethodRow& rowOf(const std::array<MethodRow, N>& table, Method method) {
  for (const MethodRow& row : table) {
    if (row.method == method) return row;
  }
  return table[0];
}

}  // namespace hypervolume::fast

#endif  // HYPERVOLUME_FAST_METHODS_H
