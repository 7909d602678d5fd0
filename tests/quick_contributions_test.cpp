// The fast contributions from five objectives on (the quick division to
// ten, the sweep beyond) and the least contributor, cancelled while they
// run: the flag set a while into a
// run of about a second, the call throws Cancelled having spent at most
// 50 ms of its thread's processor time after the flag went up (processor
// time, not the clock, so that a loaded machine does not fail it), and the
// next call gives the bits of an undisturbed one.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "cancel_latency.h"
#include "test_fronts.h"

namespace hypervolume::testing {
namespace {

double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

using Compute = std::function<std::string(const std::vector<double>&, int, int, const Options&)>;

struct Entry {
  const char* name;
  int points;  // at eight objectives, about a second's work for the entry
  Compute compute;
};

const Entry kEntries[] = {
    {"frontContributions", 600,
     [](const std::vector<double>& rows, int m, int d, const Options& o) {
       const std::vector<double> origin(static_cast<std::size_t>(d), 0.0);
       std::vector<double> out(static_cast<std::size_t>(m));
       const std::int32_t least = frontContributions(rows.data(), m, d, origin.data(), out.data(), o);
       std::string text;
       for (const double c : out) text += hex(c) + " ";
       text += std::to_string(least);
       return text;
     }},
    // The search leaves most of the division undone: more points.
    {"leastContributor", 3000,
     [](const std::vector<double>& rows, int m, int d, const Options& o) {
       const std::vector<double> origin(static_cast<std::size_t>(d), 0.0);
       const LeastContributor least = leastContributor(rows.data(), m, d, origin.data(), o);
       std::string text = hex(least.contribution);
       text += " at " + std::to_string(least.index);
       return text;
     }},
};

void expectAnEndSoonAfterTheFlag(const char* name, const Compute& compute, int objectives, int points) {
  const std::string where = std::string(name) + ", " + std::to_string(objectives) + " objectives";
  const std::vector<double> rows = sphericalRows(objectives, points, 17);
  const std::vector<double> small = sphericalRows(6, 60, 19);
  Options fast{1, nullptr};
  fast.engine = Engine::kFast;
  const std::string before = compute(small, 60, 6, fast);
  std::atomic<bool> cancel{false};
  Options options = fast;
  options.cancel = &cancel;
  clockid_t clock{};
  ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &clock), 0);
  const double start = cpuSeconds(clock);
  double raisedAt = 0.0;
  std::atomic<bool> ended{false};
  std::thread canceller([&] {
    // Well into the run: a quarter of its second, in its own processor
    // time, which stops once the run ends (a run too short fails, not hangs).
    while (!ended && cpuSeconds(clock) - start < 0.25) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    raisedAt = cpuSeconds(clock);
    cancel = true;
  });
  bool threw = false;
  try {
    compute(rows, points, objectives, options);
  } catch (const Cancelled&) {
    threw = true;
  }
  ended = true;
  const double end = cpuSeconds(clock);
  canceller.join();
  EXPECT_TRUE(threw) << where << ": done in " << end - start << " s, before the flag";
  if (threw) {
    EXPECT_LT(end - raisedAt, kCancelLatencyLimit) << where;
  }
  EXPECT_EQ(compute(small, 60, 6, fast), before) << where << ", after a cancelled call";
}

TEST(QuickContributions, AFlagSetDuringARunEndsItWithin50Milliseconds) {
  for (const Entry& entry : kEntries) {
    // The division, and beyond ten objectives the sweep, each about a second.
    expectAnEndSoonAfterTheFlag(entry.name, entry.compute, 8, entry.points);
    expectAnEndSoonAfterTheFlag(entry.name, entry.compute, 12, 60);
  }
}

}  // namespace
}  // namespace hypervolume::testing
