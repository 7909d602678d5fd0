// Scores of a list of fronts: each front's volume and contributions are
// those of the front alone, in list order, with the bits of one thread for
// every thread count, whether the threads take whole fronts or share each.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>

#include "engine/contributions.h"
#include "helpers_at_once.h"
#include "tasks/parallel.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

// A list of fronts over storage of its own, rebuilt for every scoring:
// the volume sorts a front's records.
constexpr double kInf = std::numeric_limits<double>::infinity();

class OwnedList {
 public:
  explicit OwnedList(const std::vector<std::vector<Values>>& fronts) {
    for (const std::vector<Values>& points : fronts) {
      owned_.push_back(std::make_unique<OwnedFront>(points));
      fronts_.push_back(owned_.back()->front());
    }
  }
  FrontList list() { return FrontList{static_cast<std::int32_t>(fronts_.size()), fronts_.data()}; }

 private:
  std::vector<std::unique_ptr<OwnedFront>> owned_;
  std::vector<Front> fronts_;
};

struct Expected {
  double volume;
  std::vector<double> contributions;
  std::int32_t least;
};

// Each front alone, through the library's entries, on one thread.
Expected aloneOf(const std::vector<Values>& points, const Values& reference) {
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  const auto count = static_cast<std::int32_t>(points.size());
  const auto objectives = static_cast<std::int32_t>(points.empty() ? reference.size() : points.front().size());
  Expected e{0.0, std::vector<double>(points.size()), -1};
  e.volume = frontVolume(rows.data(), count, objectives, reference.data(), Options{1, nullptr});
  e.least = frontContributions(rows.data(), count, objectives, reference.data(), e.contributions.data(),
                               Options{1, nullptr});
  return e;
}

std::string firstDifference(const FrontScore& got, const Expected& expected, bool withContributions) {
  if (bits(got.volume) != bits(expected.volume)) return "volume " + hex(got.volume) + " vs " + hex(expected.volume);
  if (!withContributions) return got.contributions.empty() ? "" : "contributions not asked for";
  if (got.least != expected.least) return "least " + std::to_string(got.least) + " vs " + std::to_string(expected.least);
  if (got.contributions.size() != expected.contributions.size()) return "contribution count";
  for (std::size_t i = 0; i < got.contributions.size(); ++i) {
    if (bits(got.contributions[i]) != bits(expected.contributions[i])) {
      return "point " + std::to_string(i) + ": " + hex(got.contributions[i]) + " vs " + hex(expected.contributions[i]);
    }
  }
  return "";
}

// Fronts of several objective counts and sizes; with the origin, each is
// measured in its own objectives.
std::vector<std::vector<Values>> mixedFronts(int count, int objectives) {
  std::mt19937_64 random(37);
  std::vector<std::vector<Values>> fronts;
  for (int f = 0; f < count; ++f) {
    const int d = objectives > 0 ? objectives : 2 + f % 5;
    fronts.push_back(mixedFront(random, d, 3 + f % 9, false));
  }
  return fronts;
}

void expectEveryFrontAsAlone(const std::vector<std::vector<Values>>& fronts, const double* reference,
                             const Values& referenceOfEach, const std::string& what) {
  for (const bool withContributions : {false, true}) {
    for (const int threads : {1, 2, 3, 7, availableCores()}) {
      OwnedList owned(fronts);
      const std::vector<FrontScore> scores = scoreFronts(owned.list(), reference, withContributions,
                                                         Options{threads, nullptr});
      ASSERT_EQ(scores.size(), fronts.size());
      for (std::size_t f = 0; f < fronts.size(); ++f) {
        const Values ref = reference == nullptr ? Values(fronts[f].front().size(), 0.0) : referenceOfEach;
        EXPECT_EQ(firstDifference(scores[f], aloneOf(fronts[f], ref), withContributions), "")
            << what << ", front " << f << ", " << threads << " threads"
            << (withContributions ? ", with contributions" : "");
      }
    }
  }
}

// Forty fronts: every thread count up to the machine's takes whole fronts.
TEST(Scores, ManyFrontsOfDifferentObjectivesAgainstTheOrigin) {
  expectEveryFrontAsAlone(mixedFronts(40, 0), nullptr, {}, "40 fronts");
}

// Two fronts: more threads than fronts share each front instead.
TEST(Scores, FewFrontsShareTheThreads) {
  expectEveryFrontAsAlone(mixedFronts(2, 0), nullptr, {}, "2 fronts");
}

TEST(Scores, OneReferencePointForEveryFront) {
  const Values reference = {0.05, 0.1, 0.0, 0.02};
  expectEveryFrontAsAlone(mixedFronts(12, 4), reference.data(), reference, "12 fronts of 4 objectives");
}

// Of two fronts refused for their volumes, the first in the list is the one
// reported, however many threads take fronts and whichever finishes first.
TEST(Scores, TheFirstRefusedFrontInListOrderIsReported) {
  // The earlier refusal comes of a front that takes far longer: threads
  // that report the failure that comes first in time report the later one.
  std::mt19937_64 random(59);
  std::vector<Values> slowUndefined = mixedFront(random, 5, 300, false);
  slowUndefined.push_back({kInf, 0, 1, 1, 1});  // a box infinite and flat: no volume
  const std::vector<Values> negative = {{1, 1, -10}, {-5, 1, -1}};
  const std::vector<Values> outOfRange = {{1e300, 1e300, 0}, {1e-300, 1e-300, 1e300}};
  for (const bool slowFirst : {true, false}) {
    std::vector<std::vector<Values>> fronts = mixedFronts(24, 0);
    fronts[5] = slowFirst ? slowUndefined : outOfRange;
    fronts[17] = slowFirst ? negative : slowUndefined;
    const std::string expected = slowFirst ? kNaNVolumeMessage : kRangeVolumeMessage;
    for (const bool withContributions : {false, true}) {
      for (const int threads : {1, 2, 7, availableCores()}) {
        OwnedList owned(fronts);
        std::string message;
        try {
          scoreFronts(owned.list(), nullptr, withContributions, Options{threads, nullptr});
        } catch (const VolumeError& error) {
          message = error.what();
        }
        EXPECT_EQ(message, expected) << threads << " threads, contributions " << withContributions;
      }
    }
  }
}

// A list that no front can be read from is refused as frontVolume and
// frontContributions refuse the same, never read.
TEST(Scores, RefusesBadLists) {
  double values[] = {1, 2, 2, 1};
  Point points[] = {{values}, {values + 2}};
  Point noValues[] = {{values}, {nullptr}};
  Front good{2, 2, points};
  Front negativePoints{-1, 2, points};
  Front negativeValues{2, -1, points};
  Front withoutValues{2, 0, points};
  Front nullPoints{2, 2, nullptr};
  Front nullValues{2, 2, noValues};
  Front fronts[][2] = {{good, negativePoints}, {good, negativeValues}, {withoutValues, good}, {good, nullPoints},
                       {nullValues, good}};
  struct Bad {
    const char* name;
    FrontList list;
    const char* message;
  };
  // name | list | message
  const Bad kBad[] = {
      {"null fronts", {2, nullptr}, "scoreFronts: missing fronts"},
      {"negative front count", {-1, fronts[0]}, "scoreFronts: negative front count"},
      {"negative point count", {2, fronts[0]}, "scoreFronts: negative point or value count"},
      {"negative value count", {2, fronts[1]}, "scoreFronts: negative point or value count"},
      {"points without values", {2, fronts[2]}, "scoreFronts: points without values"},
      {"null points", {2, fronts[3]}, "scoreFronts: missing values"},
      {"a point without its values", {2, fronts[4]}, "scoreFronts: missing values"},
  };
  for (const Bad& b : kBad) {
    for (const bool withContributions : {false, true}) {
      for (const int threads : {1, 4}) {
        std::string message;
        try {
          scoreFronts(b.list, nullptr, withContributions, Options{threads, nullptr});
        } catch (const std::invalid_argument& error) {
          message = error.what();
        }
        EXPECT_EQ(message, b.message) << b.name << ", " << threads << " threads";
      }
    }
  }
  // An empty list needs no array.
  EXPECT_TRUE(scoreFronts(FrontList{0, nullptr}, nullptr, true).empty());
}

// With contributions, a front with a point below the reference is refused
// as the volume refuses it when it has none, else for its contributions;
// the volume alone is measured as before.
TEST(Scores, ContributionsBelowTheReferenceAreRefusedAfterTheVolume) {
  struct Case {
    const char* name;
    std::vector<Values> points;
    const char* message;
  };
  // name | points (against the origin) | message with contributions
  const Case kCases[] = {
      {"a volume", {{1, 0, 3}, {-1, 0, 1}, {0, -1, -1}}, kBelowReferenceContributionMessage},
      {"a negative volume", {{1, 1, -10}, {-5, 1, -1}}, kNegativeVolumeMessage},
  };
  for (const Case& c : kCases) {
    for (const int threads : {1, 3}) {
      std::string message;
      try {
        OwnedList owned({mixedFronts(1, 3)[0], c.points});
        scoreFronts(owned.list(), nullptr, true, Options{threads, nullptr});
      } catch (const VolumeError& error) {
        message = error.what();
      }
      EXPECT_EQ(message, c.message) << c.name << ", " << threads << " threads";
    }
  }
  OwnedList owned({kCases[0].points});
  EXPECT_EQ(scoreFronts(owned.list(), nullptr, false)[0].volume, 0.0);
}

// The share done measures the whole run: sampled while a front's volume and
// contributions are computed, it is never above the share of the time gone
// by more than a band wide enough for a noisy machine, nor far below it.
// Time is the process's processor time, which other processes running at
// once do not stretch. (Counted in units of their own, the contributions
// once made the volume, a tenth of the run, read as 98% of it.)
TEST(Scores, ProgressEstimatesTheWholeRun) {
  std::mt19937_64 random(71);
  std::normal_distribution<double> normal;
  std::vector<Values> points(260, Values(8));
  for (Values& p : points) {
    double norm = 0.0;
    for (double& v : p) {
      v = std::fabs(normal(random));
      norm += v * v;
    }
    for (double& v : p) v /= std::sqrt(norm);
  }
  for (const int threads : {1, 3}) {
    OwnedList owned({points});
    Progress progress;
    struct Sample {
      double seconds;
      std::int64_t done;
      std::int64_t total;
    };
    std::vector<Sample> samples;
    std::atomic<bool> finished{false};
    const auto processorSeconds = [] {
      timespec now{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double start = processorSeconds();
    const auto since = [start, &processorSeconds] { return processorSeconds() - start; };
    std::thread sampler([&] {
      while (!finished.load()) {
        // done before total: the total read after it holds at least that
        // much, as a display reads them.
        const std::int64_t done = progress.done.load();
        samples.push_back({since(), done, progress.total.load()});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    scoreFronts(owned.list(), nullptr, true, Options{threads, &progress});
    const double seconds = since();
    finished = true;
    sampler.join();
    EXPECT_EQ(progress.done.load(), progress.total.load());
    ASSERT_GT(samples.size(), 20u) << "the front took " << seconds << " s";
    for (const Sample& sample : samples) {
      const double time = sample.seconds / seconds;
      if (sample.total == 0 || time < 0.1 || time > 0.9) continue;
      const double share = static_cast<double>(sample.done) / static_cast<double>(sample.total);
      EXPECT_LT(share, time + 0.35) << threads << " threads, at " << time << " of the time";
      EXPECT_GT(share, time - 0.45) << threads << " threads, at " << time << " of the time";
    }
  }
}

TEST(Scores, ProgressCountsEveryFront) {
  OwnedList owned(mixedFronts(30, 0));
  Progress progress;
  scoreFronts(owned.list(), nullptr, true, Options{4, &progress});
  EXPECT_GT(progress.total.load(), 0);
  EXPECT_EQ(progress.done.load(), progress.total.load());
}

}  // namespace
}  // namespace hypervolume::testing
