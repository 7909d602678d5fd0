// Minimised objectives in the library: every entry given Options::minimised
// computes, bit for bit, what it computes on the front and reference point
// negated by hand in those objectives with every objective maximised, for
// both engines and on one thread or three; its warning counts the same
// points in the minimised words; the caller's values stay as they were.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/select.h>

#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

// An entry's results as bit patterns, so that equal means the same bits.
using Bits = std::vector<std::uint64_t>;
using Entry = std::function<Bits(std::vector<double>&, std::int32_t, std::int32_t, const double*, const Options&)>;

void add(Bits& bits, double value) { bits.push_back(std::bit_cast<std::uint64_t>(value)); }

// Records over rows, for the entries that take a front's records.
std::vector<Point> recordsOver(std::vector<double>& rows, std::int32_t m, std::int32_t d) {
  std::vector<Point> records;
  for (std::int32_t i = 0; i < m; ++i) records.push_back(Point{rows.data() + static_cast<std::size_t>(i * d)});
  return records;
}

Bits scored(const std::vector<FrontScore>& scores) {
  Bits bits;
  for (const FrontScore& score : scores) {
    add(bits, score.volume);
    bits.push_back(static_cast<std::uint64_t>(score.least));
    for (const double c : score.contributions) add(bits, c);
  }
  return bits;
}

const std::pair<const char*, Entry> kEntries[] = {
    {"frontVolume",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       Bits bits;
       add(bits, frontVolume(rows.data(), m, d, r, o));
       return bits;
     }},
    {"frontContributions",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       std::vector<double> out(static_cast<std::size_t>(m));
       Bits bits{static_cast<std::uint64_t>(frontContributions(rows.data(), m, d, r, out.data(), o))};
       for (const double c : out) add(bits, c);
       return bits;
     }},
    {"leastContributor",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       const LeastContributor least = leastContributor(rows.data(), m, d, r, o);
       Bits bits{static_cast<std::uint64_t>(least.index)};
       add(bits, least.contribution);
       return bits;
     }},
    {"scoreFronts",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       std::vector<Point> records = recordsOver(rows, m, d);
       Front front{m, d, records.data()};
       return scored(scoreFronts(FrontList{1, &front}, r, true, o));
     }},
    {"scoreFrontsLeast",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       std::vector<Point> records = recordsOver(rows, m, d);
       Front front{m, d, records.data()};
       return scored(scoreFrontsLeast(FrontList{1, &front}, r, o));
     }},
    {"selectPoints, decremental",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       const Selection selection = selectPoints(rows.data(), m, d, r, m / 2, Greedy::kDecremental, o);
       Bits bits(selection.kept.begin(), selection.kept.end());
       add(bits, selection.volume);
       for (const SelectionStep& step : selection.steps) add(bits, step.contribution);
       return bits;
     }},
    {"selectPoints over records, incremental",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       std::vector<Point> records = recordsOver(rows, m, d);
       const Selection selection = selectPoints(Front{m, d, records.data()}, r, m / 2, Greedy::kIncremental, o);
       Bits bits(selection.kept.begin(), selection.kept.end());
       add(bits, selection.volume);
       return bits;
     }},
    {"frontVolumeBounds",
     [](std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
       BoundsLimits limits;
       limits.within = 1e-3;
       const VolumeBounds found = frontVolumeBounds(rows.data(), m, d, r, limits, o);
       Bits bits;
       add(bits, found.lower);
       add(bits, found.upper);
       return bits;
     }},
};

TEST(Orientation, EveryEntryMeasuresTheMinimisedObjectivesNegatedBitForBit) {
  std::mt19937_64 random(29);
  for (int d = 2; d <= 6; ++d) {
    const auto m = static_cast<std::int32_t>(d <= 3 ? 40 : 14);
    const std::vector<Values> points = mixedFront(random, d, m, false);
    const auto width = static_cast<std::size_t>(d);
    // A random nonempty set of the objectives, the first one included at d = 2
    // so that both flags' settings meet.
    const std::unique_ptr<bool[]> minimised = std::make_unique<bool[]>(width);
    for (std::size_t j = 0; j < width; ++j) minimised[j] = (random() & 1) != 0 || j == 0;
    std::vector<double> given;
    std::vector<double> byHand;
    for (const Values& p : points) {
      for (std::size_t j = 0; j < width; ++j) {
        given.push_back(minimised[j] ? -p[j] : p[j]);
        byHand.push_back(p[j]);
      }
    }
    Values reference(width, -0.125);  // below every point, maximised
    Values givenReference = reference;
    for (std::size_t j = 0; j < width; ++j) {
      if (minimised[j]) givenReference[j] = -reference[j];
    }
    const std::vector<double> before = given;
    for (const auto& [name, entry] : kEntries) {
      for (const Engine engine : {Engine::kStandard, Engine::kFast}) {
        for (const int threads : {1, 3}) {
          SCOPED_TRACE(std::string(name) + ", " + std::to_string(d) + " objectives, " +
                       (engine == Engine::kFast ? "fast, " : "default, ") + std::to_string(threads) + " threads");
          Options plain{threads, nullptr, engine};
          Options turned = plain;
          turned.minimised = minimised.get();
          EXPECT_EQ(entry(given, m, d, givenReference.data(), turned), entry(byHand, m, d, reference.data(), plain));
          EXPECT_EQ(given, before) << "the caller's values were written";
        }
      }
    }
  }
}

TEST(Orientation, TheWarningCountsThePointsBeyondInTheMinimisedWords) {
  // Objective 2 minimised: (1, 5) lies above the reference's 4 there and
  // (-1, 2) below its 0 in objective 1, while (2, 3) lies within; all
  // maximised, (-1, 2) and (2, 3) lie below, and against the origin only
  // (-1, 2).
  const double rows[] = {1, 5, -1, 2, 2, 3};
  const double reference[] = {0, 4};
  const bool minimised[] = {false, true};
  EXPECT_EQ(referenceWarning(rows, 3, 2, reference, minimised), beyondReferenceWarning(2));
  EXPECT_EQ(referenceWarning(rows, 3, 2, reference), belowReferenceWarning(2));
  const bool none[] = {false, false};
  EXPECT_EQ(referenceWarning(rows, 3, 2, reference, none), belowReferenceWarning(2));
  double* const values = const_cast<double*>(rows);
  std::vector<Point> records{{values}, {values + 2}, {values + 4}};
  Front front{3, 2, records.data()};
  EXPECT_EQ(referenceWarning(FrontList{1, &front}, reference, minimised), beyondReferenceWarning(2));
  EXPECT_EQ(referenceWarning(FrontList{1, &front}, nullptr), belowReferenceWarning(1));
  const double within[] = {-2, 10};
  EXPECT_EQ(referenceWarning(rows, 3, 2, within, minimised), "");
}

}  // namespace
}  // namespace hypervolume::testing
