// Long runs: every entry that can take seconds looks at its cancel flag
// every few milliseconds of work and counts progress that follows its
// time. Each entry gets a front that takes about a second on one thread:
// - the flag raised half-way through ends the call within 50 ms of the
//   calling thread's processor time;
// - the share done, read at a tenth, a half and nine tenths of the run's
//   processor time, lies within 0.25 of that share of the time.
// Processor time, which other processes running at once do not stretch,
// keeps both checks generous on a loaded machine: they catch a flag looked
// at once a second or a share stuck at 0, not a slow build.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <hypervolume/hypervolume.h>
#include <hypervolume/select.h>

#include "armed_engine.h"
#include "cancel_latency.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

double secondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double processorSeconds() { return secondsOf(CLOCK_PROCESS_CPUTIME_ID); }

struct LongRun {
  const char* name;
  int objectives;
  int points;
  // Computes on `rows` with `options` (one thread, a progress record or a
  // cancel flag).
  std::function<void(const std::vector<double>&, int, int, const Options&)> compute;
};

void volumeOf(const std::vector<double>& rows, int m, int d, const Options& options) {
  const std::vector<double> origin(static_cast<std::size_t>(d), 0.0);
  frontVolume(rows.data(), m, d, origin.data(), options);
}

template <Greedy greedy, std::int32_t keep>
void selectionOf(const std::vector<double>& rows, int m, int d, const Options& options) {
  const std::vector<double> origin(static_cast<std::size_t>(d), 0.0);
  selectPoints(rows.data(), m, d, origin.data(), keep, greedy, options);
}

Options withEngine(Options options, Engine engine) {
  options.engine = engine;
  return options;
}

void fastContributionsOf(const std::vector<double>& rows, int m, int d, const Options& options) {
  const std::vector<double> origin(static_cast<std::size_t>(d), 0.0);
  std::vector<double> out(static_cast<std::size_t>(m));
  frontContributions(rows.data(), m, d, origin.data(), out.data(), withEngine(options, Engine::kFast));
}

// entry | objectives | points | the call
const LongRun kLongRuns[] = {
    {"volume", 8, 600, volumeOf},
    {"volume, fast engine", 4, 120000,
     [](const std::vector<double>& rows, int m, int d, const Options& o) {
       volumeOf(rows, m, d, withEngine(o, Engine::kFast));
     }},
    {"decremental selection", 4, 270, selectionOf<Greedy::kDecremental, 1>},
    {"decremental selection, fast engine", 3, 6000,
     [](const std::vector<double>& rows, int m, int d, const Options& o) {
       selectionOf<Greedy::kDecremental, 1>(rows, m, d, withEngine(o, Engine::kFast));
     }},
    {"incremental selection", 4, 1000, selectionOf<Greedy::kIncremental, 450>},
    {"incremental selection, fast engine", 3, 20000,
     [](const std::vector<double>& rows, int m, int d, const Options& o) {
       selectionOf<Greedy::kIncremental, 500>(rows, m, d, withEngine(o, Engine::kFast));
     }},
    // Each method of the fast contributions; two objectives on enough
    // points for a run of a tenth of a second or more (shares sampled every
    // 2 ms), yet fewer than a second takes, so that the memory given back as
    // the call ends (some 40 bytes a point) does not make the latency.
    {"contributions, fast engine, two objectives", 2, 1600000, fastContributionsOf},
    {"contributions, fast engine, three objectives", 3, 600000, fastContributionsOf},
    {"contributions, fast engine, four objectives", 4, 24000, fastContributionsOf},
    {"contributions, fast engine, six objectives", 6, 3000, fastContributionsOf},
    {"contributions, fast engine, eight objectives", 8, 600, fastContributionsOf},
};

struct Sample {
  double seconds;  // processor time since the start
  std::int64_t done;
  std::int64_t total;
};

// The run's processor time and its progress, sampled every 2 ms.
double sampledRun(const LongRun& run, const std::vector<double>& rows, std::vector<Sample>& samples) {
  Progress progress;
  std::atomic<bool> finished{false};
  const double start = processorSeconds();
  std::thread sampler([&] {
    while (!finished.load()) {
      // done before total, as a display reads them: the total holds at least that much.
      const std::int64_t done = progress.done.load();
      samples.push_back({processorSeconds() - start, done, progress.total.load()});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  run.compute(rows, run.points, run.objectives, Options{1, &progress});
  const double seconds = processorSeconds() - start;
  finished = true;
  sampler.join();
  EXPECT_EQ(progress.done.load(), progress.total.load()) << run.name;
  return seconds;
}

// The share done by the last sample at `fraction` of the time or before.
double shareAt(const std::vector<Sample>& samples, double seconds, double fraction) {
  double share = 0.0;
  for (const Sample& s : samples) {
    if (s.seconds > fraction * seconds) break;
    share = s.total > 0 ? static_cast<double>(s.done) / static_cast<double>(s.total) : 0.0;
  }
  return share;
}

TEST(LongRuns, ProgressFollowsTheTime) {
  for (const LongRun& run : kLongRuns) {
    const std::vector<double> rows = sphericalRows(run.objectives, run.points, 5);
    std::vector<Sample> samples;
    const double seconds = sampledRun(run, rows, samples);
    std::string shares;
    for (const double fraction : {0.1, 0.5, 0.9}) {
      const double share = shareAt(samples, seconds, fraction);
      EXPECT_NEAR(share, fraction, 0.25) << run.name << ", at " << fraction << " of " << seconds << " s";
      shares += std::to_string(share).substr(0, 4) + " ";
    }
    RecordProperty(std::string(run.name) + ": s, shares at 0.1 0.5 0.9",
                   std::to_string(seconds).substr(0, 5) + ", " + shares);
  }
}

TEST(LongRuns, TheFlagEndsARunWithinFiftyMilliseconds) {
  for (const LongRun& run : kLongRuns) {
    const std::vector<double> rows = sphericalRows(run.objectives, run.points, 5);
    // The run's own time, undisturbed, to raise the flag half-way through.
    const double start = processorSeconds();
    run.compute(rows, run.points, run.objectives, Options{1, nullptr});
    const double seconds = processorSeconds() - start;

    std::atomic<bool> cancel{false};
    Options options{1, nullptr};
    options.cancel = &cancel;
    clockid_t computing{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &computing), 0);
    const double began = secondsOf(computing);
    double raisedAt = 0.0;
    double raisedWall = 0.0;
    std::thread canceller([&] {
      while (secondsOf(computing) - began < seconds / 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
      raisedAt = secondsOf(computing);
      raisedWall = secondsOf(CLOCK_MONOTONIC);
      cancel = true;
    });
    bool cancelled = false;
    try {
      run.compute(rows, run.points, run.objectives, options);
    } catch (const Cancelled&) {
      cancelled = true;
    }
    const double endedAt = secondsOf(computing);
    const double endedWall = secondsOf(CLOCK_MONOTONIC);
    canceller.join();
    ASSERT_TRUE(cancelled) << run.name << " ended before the flag, in " << seconds << " s";
    const double latency = endedAt - raisedAt;
    EXPECT_LT(latency, kCancelLatencyLimit) << run.name << ": " << seconds << " s a run";
    RecordProperty(std::string(run.name) + ": ms of processor time, of wall time, from the flag to the end",
                   std::to_string(latency * 1000).substr(0, 5) + ", " +
                       std::to_string((endedWall - raisedWall) * 1000).substr(0, 5));
  }
}

}  // namespace
}  // namespace hypervolume::testing
