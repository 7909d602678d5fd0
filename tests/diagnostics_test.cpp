// The texts and counts every driver shows its user about a front.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <hypervolume/diagnostics.h>

#include "test_fronts.h"

namespace hypervolume {
namespace {

using testing::OwnedFront;
using testing::Values;

const double kNaN = std::nan("");

// The message of the invalid_argument refuseNaN throws, or "" when none.
std::string refusal(const Values& values, std::int32_t pointCount, std::int32_t valueCount, const Values& reference) {
  try {
    refuseNaN(values.data(), pointCount, valueCount, reference.data());
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "";
}

TEST(Diagnostics, BelowReferenceCountsPointsNotValues) {
  // what                         points (two values each)                          reference   below
  const struct {
    const char* what;
    std::vector<Values> points;
    Values reference;
    std::int64_t below;
  } cases[] = {
      {"none",                      {{1, 2}, {2, 1}},                                  {0, 0},     0},
      {"equal is not below",        {{0, 2}, {2, 0}},                                  {0, 0},     0},
      {"one per point, not value",  {{-1, -1}, {2, 1}},                                {0, 0},     1},
      {"either objective",          {{-1, 5}, {5, -1}, {3, 3}},                        {0, 0},     2},
      {"NaN is below nothing",      {{kNaN, 1}, {1, kNaN}},                            {0, 0},     0},
      {"against the reference",     {{1, 2}, {2, 1}},                                  {1.5, 0},   1},
  };
  for (const auto& c : cases) {
    const OwnedFront owned(c.points);
    Values rows;
    for (const Values& p : c.points) rows.insert(rows.end(), p.begin(), p.end());
    const auto count = static_cast<std::int32_t>(c.points.size());
    EXPECT_EQ(countBelowReference(owned.front(), c.reference.data()), c.below) << c.what;
    EXPECT_EQ(countBelowReference(rows.data(), count, 2, c.reference.data()), c.below) << c.what;
  }
}

TEST(Diagnostics, BelowReferenceWarningAsTheCommandLinePrintsIt) {
  EXPECT_EQ(belowReferenceWarning(1),
            "1 point lies below the reference point; the volume assumes the reference point lies at or below every "
            "point");
  EXPECT_EQ(belowReferenceWarning(3),
            "3 points lie below the reference point; the volume assumes the reference point lies at or below every "
            "point");
}

TEST(Diagnostics, IgnoredValuesWarningAsTheCommandLinePrintsIt) {
  // lines  values  front  text
  const struct {
    std::uint64_t lines;
    std::int32_t valueCount;
    std::int32_t front;
    const char* text;
  } cases[] = {
      {1,     2,      0,     "1 line holds more values than the 2 of the last line; its further values are ignored"},
      {2,     1,      0,     "2 lines hold more values than the 1 of the last line; their further values are ignored"},
      {1,     3,      2,     "1 line of front 2 holds more values than the 3 of its last line; its further values are "
                             "ignored"},
      {5,     4,      12,    "5 lines of front 12 hold more values than the 4 of its last line; their further values "
                             "are ignored"},
  };
  for (const auto& c : cases) EXPECT_EQ(ignoredValuesWarning(c.lines, c.valueCount, c.front), c.text);
}

TEST(Diagnostics, RefuseNaNNamesTheFirstCountedFromOne) {
  // what                     values (3 points of 2)        reference     message
  const struct {
    const char* what;
    Values values;
    Values reference;
    std::string message;
  } cases[] = {
      {"none",                  {1, 2, 3, 4, 5, 6},           {0, 0},       ""},
      {"second value",          {1, 2, 3, kNaN, kNaN, 6},     {0, 0},       "Point 2, value 2 is NaN"},
      {"first value",           {1, 2, 3, 4, kNaN, 6},        {0, 0},       "Point 3, value 1 is NaN"},
      {"reference",             {1, 2, 3, 4, 5, 6},           {0, kNaN},    "Reference value 2 is NaN"},
      {"points before ref",     {kNaN, 2, 3, 4, 5, 6},        {kNaN, 0},    "Point 1, value 1 is NaN"},
      {"infinities are values", {HUGE_VAL, 2, 3, 4, 5, 6},    {-HUGE_VAL, 0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.values, 3, 2, c.reference), c.message) << c.what;
  EXPECT_EQ(refusal({}, 0, 0, {}), "") << "empty front";
}

}  // namespace
}  // namespace hypervolume
