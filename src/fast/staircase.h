// The two-objective staircase of the sweeps: the region that a set of
// boxes [reference, (x, y)] covers, as a set of ranks, with the area that
// each change newly covers.
//
// The region is bounded on the left by a wall (every x up to `wall` is
// covered at every height) and from below by a floor (every y up to `floor`
// at every width); inside, it is the union of the members' boxes. The
// three-objective sweep leaves the wall and floor at the reference point;
// the four-objective sweep raises them with the boxes that reach across the
// whole of a point's box in one objective.
//
// Points are ranked once, before a sweep, by (x, y, z) ascending, ties
// between equal points broken so that the one the sweep takes first ranks
// higher; `at` gives the first two values by rank. Invariants:
//   1. members, listed by rank, have strictly increasing x and strictly
//      decreasing y, all above the wall and the floor;
//   2. a new point is covered exactly when its x is not above the wall, its
//      y is not above the floor, or its rank's successor has a y at least
//      its own: every member that covers it was added before it, so ranks
//      above it;
//   3. the members that a new point covers are its nearest predecessors
//      with a y not above its own.
// Every area is a sum of rectangles of non-negative size, so the area only
// grows and no term cancels another.
#pragma once

#include <cstdint>

#include "fast/rank_set.h"

namespace hypervolume::fast {

struct Corner {
  double x, y;
};

// `Corners` gives the first two values of a rank with operator[]: an array
// of Corner, or a view of rows sorted by rank.
template <class Corners = const Corner*>
class Staircase {
 public:
  Staircase(Corners at, RankSet& members, double wall, double floor)
      : at_(at), members_(members), wall_(wall), floor_(floor) {}

  // Adds the point of this rank unless it is covered (2); true, with the
  // area that it newly covers in `gain`, when it is added.
  bool add(std::int32_t rank, double& gain) {
    const Corner p = at_[rank];
    if (!(p.x > wall_ && p.y > floor_)) return false;
    const std::int32_t successor = members_.next(rank);
    const double below = successor < 0 ? floor_ : at_[successor].y;
    if (successor >= 0 && below >= p.y) return false;

    // From p leftwards, each covered member (3) gives the rectangle between
    // its x and the one to its right, from the height covered there up to p.y.
    gain = 0.0;
    double right = p.x;
    double height = below;
    std::int32_t left = members_.prev(rank);
    for (; left >= 0; left = members_.prev(left)) {
      const Corner q = at_[left];
      if (q.y > p.y) break;
      gain = gain + (right - q.x) * (p.y - height);
      right = q.x;
      height = q.y;
      members_.erase(left);
    }
    const double wall = left < 0 ? wall_ : at_[left].x;
    gain = gain + (right - wall) * (p.y - height);
    members_.insert(rank);
    return true;
  }

  // Raises the floor to y across the width up to `right`; true, with the
  // area newly covered in `gain`, unless the floor is already there.
  bool raiseFloor(double y, double right, double& gain) {
    if (!(y > floor_)) return false;
    gain = 0.0;
    double low = floor_;
    std::int32_t c = members_.last();
    for (; c >= 0; c = members_.prev(c)) {
      const Corner q = at_[c];
      if (q.y > y) break;
      gain = gain + (right - q.x) * (q.y - low);
      low = q.y;
      members_.erase(c);
    }
    const double width = c < 0 ? wall_ : at_[c].x;
    gain = gain + (right - width) * (y - low);
    floor_ = y;
    return true;
  }

  // Moves the wall to x across the height up to `top`; the mirror image of
  // raiseFloor.
  bool raiseWall(double x, double top, double& gain) {
    if (!(x > wall_)) return false;
    gain = 0.0;
    double left = wall_;
    std::int32_t c = members_.first();
    for (; c >= 0; c = members_.next(c)) {
      const Corner q = at_[c];
      if (q.x > x) break;
      gain = gain + (q.x - left) * (top - q.y);
      left = q.x;
      members_.erase(c);
    }
    const double height = c < 0 ? floor_ : at_[c].y;
    gain = gain + (x - left) * (top - height);
    wall_ = x;
    return true;
  }

  // The area of the rectangle up to (right, top) that the region leaves
  // uncovered, summed over the members by rank: a function of the region
  // alone, not of the order in which it was built.
  double uncovered(double right, double top) const {
    double area = 0.0;
    double left = wall_;
    for (std::int32_t c = members_.first(); c >= 0; c = members_.next(c)) {
      area = area + (at_[c].x - left) * (top - at_[c].y);
      left = at_[c].x;
    }
    return area + (right - left) * (top - floor_);
  }

  // Empties the member set for the next sweep.
  void clear() { members_.clear(); }

 private:
  Corners at_;
  RankSet& members_;
  double wall_;
  double floor_;
};

}  // namespace hypervolume::fast
