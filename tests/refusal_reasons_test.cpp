// Refusals as values: every VolumeError carries its reason beside its
// message, each throw site gives the reason its message names, and no
// driver tells refusals apart by their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/select.h>

#include "run_tool.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

using Reason = VolumeError::Reason;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The message table: each reason's text, for maximised objectives and where
// some are minimised.
struct MessageRow {
  Reason reason;
  const char* message;
  const char* minimised;
};

const MessageRow kMessages[] = {
    {Reason::kNaNVolume, kNaNVolumeMessage, kNaNVolumeMessage},
    {Reason::kRange, kRangeVolumeMessage, kRangeVolumeMessage},
    {Reason::kTooLarge, kLargeVolumeMessage, kLargeVolumeMessage},
    {Reason::kNegativeVolume, kNegativeVolumeMessage, kNegativeVolumeMessage},
    {Reason::kBelowReference, kBelowReferenceContributionMessage, kBeyondReferenceContributionMessage},
    {Reason::kUndefinedContribution, kNaNContributionMessage, kNaNContributionMessage},
    // The bounds' own words say "beyond" in either orientation.
    {Reason::kBoundsBeyondReference, kBelowReferenceBoundsMessage, kBelowReferenceBoundsMessage},
    {Reason::kBoundsNotFinite, kInfiniteBoundsMessage, kInfiniteBoundsMessage},
};

TEST(RefusalReasons, EachReasonCarriesItsMessage) {
  for (const MessageRow& row : kMessages) {
    const VolumeError error(row.reason);
    EXPECT_EQ(error.reason(), row.reason);
    EXPECT_STREQ(error.what(), row.message);
    EXPECT_STREQ(refusalMessage(row.reason), row.message);
    EXPECT_STREQ(refusalMessage(row.reason, true), row.minimised);
    const VolumeError reworded(row.reason, refusalMessage(row.reason, true));
    EXPECT_EQ(reworded.reason(), row.reason) << "rewording keeps the reason";
  }
}

// A front that an entry refuses, and the reason it must give.
struct ThrowRow {
  const char* name;
  std::vector<Values> points;
  Reason reason;
  std::function<void(const std::vector<double>&, std::int32_t, std::int32_t, const double*, const Options&)> call;
};

void volume(const std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
  frontVolume(rows.data(), m, d, r, o);
}

void contributions(const std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r,
                   const Options& o) {
  std::vector<double> out(static_cast<std::size_t>(m));
  frontContributions(rows.data(), m, d, r, out.data(), o);
}

void decremental(const std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
  selectPoints(rows.data(), m, d, r, 1, Greedy::kDecremental, o);
}

TEST(RefusalReasons, EveryThrowSiteGivesItsReason) {
  const ThrowRow rows[] = {
      {"infinities without a volume", {{kInf, 0}, {1, 1}}, Reason::kNaNVolume, volume},
      {"partial volumes of 1e600 and 1e-600", {{1e300, 1e300, 0}, {1e-300, 1e-300, 1e300}}, Reason::kRange, volume},
      {"a volume above the largest double", {{1e200, 1e200}, {1, 1}}, Reason::kTooLarge, volume},
      {"a negative volume", {{1, 1, -10}, {-5, 1, -1}}, Reason::kNegativeVolume, volume},
      {"contributions below the reference", {{-2, -2, -3}, {0, 3, 1}}, Reason::kBelowReference, contributions},
      {"contributions beyond the range", {{1e300, 1e300, 0}, {1e-300, 1e-300, 1e300}}, Reason::kRange, contributions},
      {"a contribution 0 * inf in a selection", {{kInf, 0}, {1, kInf}}, Reason::kUndefinedContribution,
       decremental},
  };
  for (const ThrowRow& row : rows) {
    std::vector<double> flat;
    for (const Values& p : row.points) flat.insert(flat.end(), p.begin(), p.end());
    const auto m = static_cast<std::int32_t>(row.points.size());
    const auto d = static_cast<std::int32_t>(row.points.front().size());
    const Values origin(static_cast<std::size_t>(d), 0.0);
    for (const int threads : {1, 3}) {
      try {
        row.call(flat, m, d, origin.data(), Options{threads, nullptr});
        ADD_FAILURE() << row.name << ": not refused";
      } catch (const VolumeError& error) {
        EXPECT_EQ(error.reason(), row.reason) << row.name << ", " << threads << " threads";
        EXPECT_STREQ(error.what(), refusalMessage(row.reason)) << row.name;
      }
    }
  }
}

// The message table across the drivers: every refusal, of a front as given
// and of the same front negated with every objective minimised, has one
// reason and one text, the library's (refusalMessage, in the minimised
// words for the second), and the command line prints that text as its last
// line, with status 1 and nothing on standard output. Python's texts are
// checked against the command line's from the same rows
// (python/tests/test_refusals.py).
struct DriverRow {
  const char* name;
  std::vector<Values> points;  // the reference point is the origin
  Reason reason;
  std::vector<std::string> options;  // the command line's, for the entry that `call` makes
  std::function<void(const std::vector<double>&, std::int32_t, std::int32_t, const double*, const Options&)> call;
};

void fastDecremental(const std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r,
                     const Options& o) {
  Options fast = o;
  fast.engine = Engine::kFast;  // as --keep selects
  selectPoints(rows.data(), m, d, r, 1, Greedy::kDecremental, fast);
}

void bounded(const std::vector<double>& rows, std::int32_t m, std::int32_t d, const double* r, const Options& o) {
  BoundsLimits limits;
  limits.within = 0.01;
  frontVolumeBounds(rows.data(), m, d, r, limits, o);
}

std::string hexText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

TEST(RefusalReasons, TheLibraryAndTheCommandLineSayTheSameInBothOrientations) {
  const DriverRow rows[] = {
      {"infinities without a volume", {{kInf, 0}, {1, 1}}, Reason::kNaNVolume, {}, volume},
      {"partial volumes of 1e600 and 1e-600", {{1e300, 1e300, 0}, {1e-300, 1e-300, 1e300}}, Reason::kRange, {},
       volume},
      {"a volume above the largest double", {{1e200, 1e200}, {1, 1}}, Reason::kTooLarge, {}, volume},
      {"a negative volume", {{1, 1, -10}, {-5, 1, -1}}, Reason::kNegativeVolume, {}, volume},
      {"contributions below the reference", {{-2, -2, -3}, {0, 3, 1}}, Reason::kBelowReference, {"-c"},
       contributions},
      {"a selection below the reference", {{-2, -2, -3}, {0, 3, 1}}, Reason::kBelowReference, {"--keep", "1"},
       fastDecremental},
      {"a contribution 0 * inf in a selection", {{kInf, 0}, {1, kInf}}, Reason::kUndefinedContribution,
       {"--keep", "1"}, fastDecremental},
      {"bounds below the reference", {{1, 2}, {-1, 3}}, Reason::kBoundsBeyondReference, {"--within", "0.01"},
       bounded},
      {"bounds of an infinity", {{kInf, 1}, {1, 2}}, Reason::kBoundsNotFinite, {"--within", "0.01"}, bounded},
  };
  for (const DriverRow& row : rows) {
    for (const bool minimised : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (minimised ? ", minimised" : ""));
      const auto m = static_cast<std::int32_t>(row.points.size());
      const auto d = static_cast<std::int32_t>(row.points.front().size());
      const double sign = minimised ? -1.0 : 1.0;
      std::vector<double> flat;
      std::string text;
      for (const Values& p : row.points) {
        for (const double v : p) {
          flat.push_back(sign * v);
          text += hexText(sign * v) + " ";
        }
        text += "\n";
      }
      const std::size_t width = static_cast<std::size_t>(d);
      const Values reference(width, sign * 0.0);
      const std::unique_ptr<bool[]> every = std::make_unique<bool[]>(width);
      std::fill(every.get(), every.get() + width, true);
      Options options{1, nullptr};
      options.minimised = minimised ? every.get() : nullptr;
      const char* const words = refusalMessage(row.reason, minimised);
      try {
        row.call(flat, m, d, reference.data(), options);
        ADD_FAILURE() << "the library did not refuse";
      } catch (const VolumeError& error) {
        EXPECT_EQ(error.reason(), row.reason);
        EXPECT_STREQ(error.what(), words);
      }

      const TempFile file(text);
      std::vector<std::string> arguments = row.options;
      if (minimised) arguments.insert(arguments.begin(), "-m");
      arguments.push_back(file.path());
      for (const double r : reference) arguments.push_back(hexText(r));
      const ToolResult result = runTool(arguments);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      const std::string last = std::string(words) + "\n";
      ASSERT_GE(result.err.size(), last.size()) << result.err;
      EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last) << result.err;
    }
  }
}

// No driver compares an exception's text: a statement of src/,
// python/src/ or r/src/ that holds what() holds no comparison. (The texts are for
// the user; a reworded message must not change what a program does.)
TEST(RefusalReasons, NoDriverComparesAMessage) {
  const std::filesystem::path root = std::filesystem::path(HYPERVOLUME_FIXTURES) / ".." / "..";
  const char* const comparisons[] = {"==", "!=", "strcmp", "strncmp", "compare(", "starts_with", "find("};
  int files = 0;
  for (const char* folder : {"src", "python/src", "r/src"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      ++files;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Statements, roughly: the text between semicolons and braces.
      std::string statement;
      for (const char c : text) {
        if (c != ';' && c != '{' && c != '}') {
          statement += c;
          continue;
        }
        if (statement.find("what()") != std::string::npos) {
          for (const char* comparison : comparisons) {
            EXPECT_EQ(statement.find(comparison), std::string::npos)
                << entry.path() << " compares a message (" << comparison << "):" << statement;
          }
        }
        statement.clear();
      }
    }
  }
  EXPECT_GT(files, 10) << "the sources were not found under " << root;
}

}  // namespace
}  // namespace hypervolume::testing
