// Fronts for tests: owned storage behind engine records, an independent
// brute-force volume, random fronts and the bits of doubles (armed_engine.h
// runs the engine).
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/hypervolume.h>

namespace hypervolume::testing {

using Values = std::vector<double>;

// A Front whose records point into storage this object owns. Every point's
// values are an allocation of their own, so a sanitizer sees any overrun.
class OwnedFront {
 public:
  explicit OwnedFront(const std::vector<Values>& points);
  OwnedFront(const OwnedFront&) = delete;
  OwnedFront& operator=(const OwnedFront&) = delete;

  Front front() const { return front_; }
  // The points' values in the front's current order.
  std::vector<Values> points() const;

 private:
  std::vector<std::vector<double>> values_;
  std::vector<Point> records_;
  Front front_{};
};

// The measure of the union of the boxes [reference, p], by summing the cells
// of the grid that the coordinates make. Exact on small integers; needs every
// point at or above the reference in every value.
double bruteForceVolume(const std::vector<Values>& points, const Values& reference);

// Each point's share of that union that no other point covers: the cells
// that it alone reaches, on the same grid. Equal points share their cells,
// so each of them gets 0.
std::vector<double> bruteForceContributions(const std::vector<Values>& points, const Values& reference);

// Random points of `objectives` small-integer values in [0, top]: with
// duplicates, ties and dominated points, and values equal to the reference 0.
std::vector<Values> randomIntegerFront(std::mt19937_64& random, int objectives, int count, int top);

// `count` points on the positive part of the unit sphere in `objectives`
// objectives, row by row: no point dominates another, so every engine and
// every step of a selection has the whole front to work on.
std::vector<double> sphericalRows(int objectives, int count, unsigned seed);

// `count` points of the unit sphere's positive part as a point file's text
// (a uniform draw above 1e-3 in each objective, normalised; six decimals):
// every point on the front, for runs that must take long.
std::string sphereText(int objectives, int count, unsigned seed);

// Real values drawn from a few per objective, so that ties are common and
// the sums are rounded (on integers any order of addition gives the same
// bits, and a wrong order would go unseen); now and then a point repeats
// an earlier one, or is an earlier one lowered in some values, so that it
// is dominated. With `infinities`, a few values are +inf or -inf.
std::vector<Values> mixedFront(std::mt19937_64& random, int objectives, int count, bool infinities);

// The points with one more that another covers (a middle point lowered to
// three quarters in every value) and a repeat of another: a front that
// every engine's promises say measures as the points alone do.
std::vector<Values> withCoveredAndRepeated(std::vector<Values> points);

// A front, its reference point and the volume it must have: a row of the
// volume tables.
struct FrontCase {
  const char* name;
  std::vector<Values> points;
  Values reference;
  double expected;
};

// The points' values one row after another, as the entries take them.
std::vector<double> rowsOf(const std::vector<Values>& points);

// "%a" of a double, for failure messages that show every bit.
std::string hex(double value);

// The bits of a double, for comparisons that tell -0 from 0 and see NaN
// payloads.
inline std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace hypervolume::testing
