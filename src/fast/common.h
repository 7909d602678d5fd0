// What the fast engine's methods share: the sweep order, the removal of
// points without volume, and the sum of slabs.
//
// Every method sees points whose values are finite and at or above the
// reference point in every objective (the entry delegates every other front
// to the default engine), so differences from the reference are never
// negative and no absolute value is needed.
#pragma once

#include <cstdint>
#include <utility>

#include <hypervolume/hypervolume.h>

namespace hypervolume::fast {

// True when a comes before b in a sweep over the first d values: by the
// last value, largest first, ties decided by the next lower value, down to
// the first. A point that dominates another therefore always comes before it.
// sweepOrder is negative when a comes first, positive when b does, 0 for
// equal points.
inline int sweepOrder(const double* a, const double* b, int d) {
  for (int j = d - 1; j >= 0; --j) {
    if (a[j] != b[j]) return a[j] > b[j] ? -1 : 1;
  }
  return 0;
}
inline bool sweepsBefore(const double* a, const double* b, int d) { return sweepOrder(a, b, d) < 0; }

// Moves the rows whose first d values all lie above the reference to the
// front and returns their number. A row that meets the reference in some
// objective spans no volume and can cover none either; dropping it keeps
// every sum of the methods free of its zero terms, so adding such a point
// leaves the volume's bits alone.
inline std::int32_t keepSolid(Point* rows, std::int32_t m, int d, const double* r) {
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < m; ++i) {
    const double* v = rows[i].values;
    bool solid = true;
    for (int j = 0; j < d && solid; ++j) solid = v[j] > r[j];
    if (solid) std::swap(rows[kept++], rows[i]);
  }
  return kept;
}

// The volume of a sweep from the top down: `area` is the measure of the
// current cross-section, and whenever it changes, the slab from the level of
// the last change down to this one is added first. Points that leave the
// cross-section as it is add no slab, so dominated points change no bit of
// the result.
struct Slabs {
  double area = 0.0;
  double volume = 0.0;
  double top;

  explicit Slabs(double start, double startArea = 0.0) : area(startArea), top(start) {}

  void change(double delta, double level) {
    volume = volume + area * (top - level);
    top = level;
    area = area + delta;
  }

  // The volume once the last slab, down to `floor`, is added.
  double close(double floor) const { return volume + area * (top - floor); }
};

}  // namespace hypervolume::fast
