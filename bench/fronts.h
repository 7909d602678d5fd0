// Generated fronts for benchmarks: sets of mutually non-dominated points in
// the unit cube, for a maximising engine whose reference point is the origin.
//
// Every shape starts from a point s drawn uniformly on the simplex (s_i >= 0,
// sum 1) or, for the spheres, from a Gaussian direction, and maps it onto its
// surface, one map per objective:
//
//   linear     x_i = s_i                     sum x_i = 1
//   spherical  x_i = |g_i| / |g|             sum x_i^2 = 1, uniform on the sphere
//   concave    x_i = s_i^(1/4)               sum x_i^4 = 1, bulges towards (1, ..., 1)
//   convex     x_i = s_i^2                   sum x_i^(1/2) = 1, hugs the axes
//   random     x_i = h_i^-1(s_i)             sum h_i(x_i) = 1
//   sagging    x_i = 1 - |g_i| / |g|         sum (1 - x_i)^2 = 1, sags towards the origin
//   plane      x_i = 1 - s_i                 sum x_i = d - 1
//   curve      x_1 = 1 - t, x_i = t^((i + 1) / 2) for i >= 2, t uniform on [0, 1):
//              one degree of freedom, a degenerate front
//   patches    the test problem of disconnected patches, maximised: f_i, i < d,
//              uniform on the two intervals where that front lies,
//              x_i = 1 - f_i, x_d = sum_{i<d} f_i (1 + sin(3 pi f_i)) / (2 (d - 1));
//              2^(d-1) patches
//   mixed      t_i = 1 - s_i on the plane above, then x_i = 1 - sqrt(1 - t_i) (sagging)
//              in the first ceil(d/2) objectives, x_i = sqrt(t_i (2 - t_i)) (bulging)
//              in the others
//   ridge      the curve with objective floor(d/2) + 1 held at 1/2 and the last
//              objective repeating the first (d >= 4; the curve below that):
//              a degenerate front with constant and repeated objectives
//   sheet      s on the simplex of three objectives, x_i = s_(i mod 3)^(1 + floor(i / 3)):
//              two degrees of freedom in d objectives
//
// sagging is the usual minimisation test front (the sphere's positive orthant)
// turned to this orientation: unlike the bulging shapes, most of its volume
// lies in boxes that many points share. The maps of the shapes after `random`
// are increasing in each objective along a surface that no point of it
// dominates (and `patches` keeps the non-dominated part of its surface only),
// so no point dominates another.
//
// For `random` every h_i is a strictly increasing piecewise-linear map of
// [0, 1] onto itself with kRandomKnots pieces of random slopes, drawn from the
// seed before the first point: the surface has a curvature of its own in every
// objective and every region, unlike the regular shapes. Filtering uniform
// points of the cube for non-dominated ones was rejected: in few objectives
// almost every draw is dominated, so a large front would take forever.
//
// On any such surface no point can dominate another (it would have the larger
// sum of h_i). Rounding can still, very rarely, leave two points equal or one
// weakly above another, so every front is checked exactly afterwards and any
// offender is replaced by a fresh draw: the result is strictly non-dominated.
// The check is O(m log m) for two objectives and O(m^2) pairwise (with early
// exits) otherwise: a few tenths of a second for 10^4 points in 10 objectives.
//
// Determinism: std::mt19937_64 and this module's own uniform and normal
// transforms, so the values depend on the seed alone, not on the standard
// library. linear, concave, convex, random, plane, curve, mixed, ridge and sheet use only
// exact IEEE operations (+, -, *, /, sqrt); spherical and sagging also use
// std::log for their normals, patches std::sin.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include <hypervolume/hypervolume.h>

namespace hypervolume::bench {

enum class Shape {
  kRandom,
  kLinear,
  kSpherical,
  kConcave,
  kConvex,
  kSagging,
  kPlane,
  kCurve,
  kPatches,
  kMixed,
  kRidge,
  kSheet
};

inline constexpr Shape kShapes[] = {Shape::kRandom,  Shape::kLinear, Shape::kSpherical, Shape::kConcave,
                                    Shape::kConvex,  Shape::kSagging, Shape::kPlane,    Shape::kCurve,
                                    Shape::kPatches, Shape::kMixed,  Shape::kRidge,     Shape::kSheet};

// Pieces of each random objective map h_i.
inline constexpr int kRandomKnots = 8;

// "random", "linear", "spherical", "concave", "convex", "sagging", "plane",
// "curve", "patches", "mixed", "ridge", "sheet".
std::string_view shapeName(Shape shape);
// The shape of that name, or nothing.
std::optional<Shape> parseShape(std::string_view name);

// A seeded source of uniform and normal doubles, the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Uniform on [0, 1): a multiple of 2^-53.
  double uniform();
  // Standard normal, by the polar method.
  double normal();

 private:
  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

// `points` mutually non-dominated points of `objectives` values each, row
// after row, in the order drawn (not sorted). Needs objectives >= 2 and
// points >= 0. Throws std::invalid_argument otherwise, std::runtime_error if
// enough distinct points cannot be drawn (only conceivable for huge counts).
std::vector<double> generateValues(Shape shape, int objectives, int points, std::uint64_t seed);

// True when no point of the rows weakly dominates (is at least as large in
// every value as) another one; so also no two are equal.
bool mutuallyNonDominated(const std::vector<double>& values, int objectives);

// A generated front in memory, with the storage its records point into.
// Movable, not copyable: the Point records hold pointers into the vectors.
class GeneratedFront {
 public:
  GeneratedFront(Shape shape, int objectives, int points, std::uint64_t seed);
  GeneratedFront(GeneratedFront&&) noexcept = default;
  GeneratedFront& operator=(GeneratedFront&&) noexcept = default;
  GeneratedFront(const GeneratedFront&) = delete;
  GeneratedFront& operator=(const GeneratedFront&) = delete;

  // The front's record; its points array is this object's, so hv reorders it.
  Front front();
  // Puts the points back into the order in which they were drawn.
  void restoreOrder();
  const std::vector<double>& values() const { return values_; }

 private:
  int objectives_;
  std::vector<double> values_;
  std::vector<Point> drawn_;   // the records in drawing order
  std::vector<Point> points_;  // the records handed to the engine
};

// The front of these arguments with seed 1, drawn once per process and kept:
// benchmark functions run several times per case. Not thread-safe.
GeneratedFront& cachedFront(Shape shape, int objectives, int points);

// Writes the rows as text, one point per line, values "%.17g" separated by one
// blank, so that reading them back gives the same doubles. False on a write
// error.
bool writeValues(std::FILE* out, const std::vector<double>& values, int objectives);

// A command-line argument that is wholly a decimal number within [low, high]
// into `out`, or false (the front tools' argument reader).
bool parseCount(const char* text, long long low, long long high, long long& out);

}  // namespace hypervolume::bench
