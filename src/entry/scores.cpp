// Scores of every front of a list.
//
// Fronts are independent: when there are at least as many as threads, each
// thread takes whole fronts, each computed on one thread; when there are
// fewer, the fronts are taken one after another, each on all the threads.
// Either way every front's numbers have the bits of one thread, and the
// scores come back in list order.
#include <hypervolume/hypervolume.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/contributions.h"
#include "entry/entry.h"
#include "entry/orientation.h"
#include "fast/fast.h"
#include "tasks/cancel.h"
#include "tasks/parallel.h"

namespace hypervolume {
namespace {

// Progress over a whole list: every front's volume and contributions are
// announced in the record's total before the first starts, at an estimate
// in the volume's units, so that the share done means the whole run; each
// computation takes its estimate back as it starts and counts its own.

// The estimate of a volume: what the default engine counts (standardVolume).
std::int64_t volumeUnits(const Front& front) {
  const std::int64_t m = front.pointCount;
  return front.valueCount >= 3 && m >= 2 ? m * (m + 1) / 2 : 1;
}

std::int64_t contributionsUnits(const Front& front) {
  return engine::contributionUnitsEstimate(front.pointCount, front.pointCount);
}

std::int64_t scoreUnits(const Front& front, bool withContributions) {
  return volumeUnits(front) + (withContributions ? contributionsUnits(front) : 0);
}

// Takes a computation's estimate back from progress (when there is one).
void withdrawEstimate(Progress* progress, bool announced, std::int64_t units) {
  if (progress != nullptr && announced) progress->total.fetch_sub(units, std::memory_order_relaxed);
}

// What a front's score holds besides its volume.
enum class Scored { kVolume, kContributions, kLeast };

// One front's score on the calling thread, its computations on `options'`
// threads: the volume first, so that a front refused for it is refused as
// without contributions. `announced`: its estimate is in the progress total.
FrontScore scoreOf(Front front, const double* reference, Scored scored, const Options& options,
                   bool announced = false) {
  FrontScore score;
  withdrawEstimate(options.progress, announced, volumeUnits(front));
  // The volume sorts records of its own: the caller's stay in file order,
  // for the contributions and for the caller, whether or not a front is
  // refused.
  std::vector<Point> sorted(front.points, front.points + front.pointCount);
  score.volume = volumeOfRecords(Front{front.pointCount, front.valueCount, sorted.data()}, reference, options);
  if (scored == Scored::kVolume) return score;
  if (scored == Scored::kLeast) {
    // The least counts its own units as it goes: none was announced.
    if (fastDeclineOf(front, reference) == FastDecline::kNotFinite) {
      // Infinities may leave some other point's contribution undefined,
      // which refuses the front as it refuses it with every contribution:
      // the one value sent is then NaN.
      std::vector<double> contributions(static_cast<std::size_t>(front.pointCount));
      score.least = contributionsOfRecords(front, reference, contributions.data(), options);
      const bool undefined = std::any_of(contributions.begin(), contributions.end(), [](double c) { return std::isnan(c); });
      if (score.least >= 0) {
        score.contributions.assign(1, undefined ? std::numeric_limits<double>::quiet_NaN()
                                                : contributions[static_cast<std::size_t>(score.least)]);
      }
      return score;
    }
    const LeastContributor least = leastContributor(front, reference, options);
    score.least = least.index;
    if (least.index >= 0) score.contributions.assign(1, least.contribution);
    return score;
  }
  score.contributions.resize(static_cast<std::size_t>(front.pointCount));
  // The contributions' run takes their estimate back itself, as it adds its
  // own: taken back here, the total would lack it until then.
  const engine::AnnouncedContributions handedOver(options.progress != nullptr && announced ? contributionsUnits(front) : 0);
  score.least = contributionsOfRecords(front, reference, score.contributions.data(), options);
  return score;
}

// The refusals of frontVolume and frontContributions, in the words of
// `entry`, for a list that no front of could be read from.
void checkList(const char* entry, const FrontList& list) {
  const std::string name(entry);
  if (list.frontCount < 0) throw std::invalid_argument(name + ": negative front count");
  if (list.frontCount > 0 && list.fronts == nullptr) throw std::invalid_argument(name + ": missing fronts");
  for (std::int32_t f = 0; f < list.frontCount; ++f) checkRecords(entry, list.fronts[f]);
}

// The values a front's score sends besides its volume and least: every
// contribution, the least one's (none for an empty front), or none.
std::size_t scoredValues(const Front& front, Scored scored) {
  if (scored == Scored::kContributions) return static_cast<std::size_t>(front.pointCount);
  return scored == Scored::kLeast && front.pointCount > 0 ? 1 : 0;
}

// The scores of a checked list, every objective maximised.
std::vector<FrontScore> scoresOf(const FrontList& list, const double* reference, Scored scored,
                                 const Options& options) {
  const bool withContributions = scored == Scored::kContributions;
  const int threads = threadCount(options);
  const CancelScope cancel(options.cancel);
  std::int32_t values = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) values = std::max(values, list.fronts[f].valueCount);
  const std::vector<double> origin(reference == nullptr ? static_cast<std::size_t>(values) : 0, 0.0);
  if (reference == nullptr) reference = origin.data();

  std::vector<FrontScore> scores(static_cast<std::size_t>(list.frontCount));
  // Over processes, whole fronts once every process can take one per
  // thread, and only fronts of five objectives or more: fewer take less
  // time than sending their results.
  const int processes = values >= 5 ? spreadProcesses() : 1;
  const TaskResults results{
      [&](std::int32_t f) { return std::size_t{2} + scoredValues(list.fronts[f], scored); },
      [&](std::int32_t f, double* out) {
        const FrontScore& score = scores[static_cast<std::size_t>(f)];
        out[0] = score.volume;
        out[1] = score.least;
        std::copy(score.contributions.begin(), score.contributions.end(), out + 2);
      },
      [&](std::int32_t f, const double* in) {
        FrontScore& score = scores[static_cast<std::size_t>(f)];
        score.volume = in[0];
        score.least = static_cast<std::int32_t>(in[1]);
        score.contributions.assign(in + 2, in + 2 + scoredValues(list.fronts[f], scored));
      }};
  const int workers = threads * processes;
  if (workers > 1 && list.frontCount >= workers) {
    // Whole fronts per thread, each front on one; every task arms its own engine.
    Options single = options;
    single.threads = 1;
    single.progress = nullptr;
    runIndexedTasksLowestFailure(
        list.frontCount, threads, [] {},
        [&](std::int32_t f) {
          scores[static_cast<std::size_t>(f)] = scoreOf(list.fronts[f], reference, scored, single);
        },
        options.progress, processes > 1 ? &results : nullptr,
        [&](std::int32_t f) { return scoreUnits(list.fronts[f], withContributions); });
    return scores;
  }
  if (options.progress != nullptr) {
    std::int64_t units = 0;
    for (std::int32_t f = 0; f < list.frontCount; ++f) units += scoreUnits(list.fronts[f], withContributions);
    options.progress->total.fetch_add(units, std::memory_order_relaxed);
  }
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    scores[static_cast<std::size_t>(f)] = scoreOf(list.fronts[f], reference, scored, options, true);
  }
  return scores;
}

// scoreFronts and scoreFrontsLeast (`entry`): what each front's score holds.
std::vector<FrontScore> scoreFrontsOf(const char* entry, const FrontList& given, const double* reference,
                                      Scored scored, const Options& options) {
  checkThreads(entry, options);
  checkList(entry, given);
  const OrientedFronts oriented(given, reference, options.minimised);
  return refusingInOrientation(oriented.minimised(), [&] {
    return scoresOf(oriented.list(), oriented.reference(), scored, maximising(options));
  });
}

}  // namespace

std::vector<FrontScore> scoreFronts(const FrontList& list, const double* reference, bool withContributions,
                                    const Options& options) {
  return scoreFrontsOf("scoreFronts", list, reference, withContributions ? Scored::kContributions : Scored::kVolume,
                       options);
}

std::vector<FrontScore> scoreFrontsLeast(const FrontList& list, const double* reference, const Options& options) {
  return scoreFrontsOf("scoreFrontsLeast", list, reference, Scored::kLeast, options);
}

}  // namespace hypervolume
