// Minimised objectives, taken at the entry. The engines only maximise: a
// minimised objective is measured as its negation. Every public function
// that takes Options negates the flagged objectives of its front and
// reference point before anything else reads them (negation is exact, so
// the bits are those of the front negated by hand), and words its
// refusals for the caller's orientation. The layers below never read
// Options::minimised.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>

namespace hypervolume {

// Whether any of the first valueCount flags is set (none for null).
bool minimisesAny(const bool* minimised, std::int32_t valueCount);

// pointCount rows of valueCount values and their reference point in the
// engines' orientation: the caller's own arrays where nothing is
// minimised, else copies with the minimised objectives negated.
class OrientedRows {
 public:
  OrientedRows(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference,
               const bool* minimised);
  const double* values() const { return values_; }
  const double* reference() const { return reference_; }
  bool minimised() const { return minimised_; }

 private:
  std::vector<double> ownValues_;
  std::vector<double> ownReference_;
  const double* values_;
  const double* reference_;
  bool minimised_;
};

// Fronts' records and their reference point (null: the origin, as wide as
// the widest front) in the engines' orientation: the caller's own where
// nothing is minimised, else records over negated copies of each front's
// values. The caller's records are read, never reordered.
class OrientedFronts {
 public:
  OrientedFronts(const FrontList& list, const double* reference, const bool* minimised);
  const FrontList& list() const { return list_; }
  const double* reference() const { return reference_; }
  bool minimised() const { return minimised_; }

 private:
  std::vector<double> values_;
  std::vector<Point> points_;
  std::vector<Front> fronts_;
  std::vector<double> ownReference_;
  FrontList list_;
  const double* reference_;
  bool minimised_;
};

// The options for the layers below an entry that has oriented its front:
// nothing left to negate.
Options maximising(Options options);

// body()'s result; a refusal in the words of the caller's orientation
// (refusalMessage), where `minimised`.
template <typename Body>
decltype(auto) refusingInOrientation(bool minimised, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const VolumeError& error) {
    if (!minimised) throw;
    throw VolumeError(error.reason(), refusalMessage(error.reason(), true));
  }
}

}  // namespace hypervolume
