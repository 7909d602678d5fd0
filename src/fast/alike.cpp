#include "fast/alike.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace hypervolume::fast {

namespace {

// Whether objective j orders the rows as `sorted` (the rows in the order
// of some objective i, ties in any order) does: along it, j rises exactly
// where i does and stays exactly where i stays.
bool ordersAlike(const Point* rows, const std::vector<std::int32_t>& sorted, int i, int j) {
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    const double* a = rows[sorted[k - 1]].values;
    const double* b = rows[sorted[k]].values;
    const bool rises = a[i] < b[i];
    if (rises ? !(a[j] < b[j]) : !(a[j] == b[j])) return false;
  }
  return true;
}

}  // namespace

std::vector<int> alikeObjectives(const Point* rows, std::int32_t m, int d) {
  std::vector<int> alike(static_cast<std::size_t>(d));
  std::vector<int> firsts;                            // the objectives of distinct orders so far
  std::vector<std::vector<std::int32_t>> orders;      // the rows in each one's order
  for (int j = 0; j < d; ++j) {
    alike[static_cast<std::size_t>(j)] = j;
    for (std::size_t c = 0; c < firsts.size(); ++c) {
      if (ordersAlike(rows, orders[c], firsts[c], j)) {
        alike[static_cast<std::size_t>(j)] = firsts[c];
        break;
      }
    }
    if (alike[static_cast<std::size_t>(j)] != j) continue;
    std::vector<std::int32_t> sorted(static_cast<std::size_t>(std::max(m, 0)));
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::int32_t a, std::int32_t b) { return rows[a].values[j] < rows[b].values[j]; });
    firsts.push_back(j);
    orders.push_back(std::move(sorted));
  }
  return alike;
}

int distinctOrders(const std::vector<int>& alike) {
  int count = 0;
  for (std::size_t j = 0; j < alike.size(); ++j) count += alike[j] == static_cast<int>(j);
  return count;
}

}  // namespace hypervolume::fast
