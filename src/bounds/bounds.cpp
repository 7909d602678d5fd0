// The bounds' entry: the checks, the rounds and the stops.
#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "bounds/division.h"
#include "entry/entry.h"
#include "entry/orientation.h"
#include "tasks/cancel.h"
#include "tasks/parallel.h"

namespace hypervolume {
namespace {

using Clock = std::chrono::steady_clock;

// Every value finite, none below the reference point's.
void refuseUnbounded(const double* values, std::int32_t pointCount, std::int32_t valueCount, const double* reference) {
  const std::size_t d = static_cast<std::size_t>(valueCount);
  for (std::size_t j = 0; j < d; ++j) {
    if (!std::isfinite(reference[j])) throw VolumeError(VolumeError::Reason::kBoundsNotFinite);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(pointCount); ++i) {
    for (std::size_t j = 0; j < d; ++j) {
      const double x = values[i * d + j];
      if (!std::isfinite(x)) throw VolumeError(VolumeError::Reason::kBoundsNotFinite);
      if (x < reference[j]) throw VolumeError(VolumeError::Reason::kBoundsBeyondReference);
    }
  }
}

void checkLimits(const BoundsLimits& limits) {
  if (!(limits.within >= 0.0) || !(limits.seconds >= 0.0)) {
    throw std::invalid_argument("frontVolumeBounds: a limit is negative or NaN");
  }
}

// (upper - lower) / lower, rounded up; infinity while lower is 0 and upper
// is not.
double gapOf(double lower, double upper) {
  if (upper == lower) return 0.0;
  if (lower == 0.0) return std::numeric_limits<double>::infinity();
  const double spread = bounds::addTowards(upper, -lower, bounds::Side::kUpper);
  const double gap = spread / lower;
  return std::isfinite(gap) ? std::nextafter(gap, std::numeric_limits<double>::infinity()) : gap;
}

// upper - lower <= within * lower, decided on bounds of both sides.
bool within(double lower, double upper, double share) {
  if (upper == lower) return true;
  const double allowed = bounds::multiplyTowards(share, lower, bounds::Side::kLower);
  return bounds::addTowards(upper, -lower, bounds::Side::kUpper) <= allowed;
}

// The pending boxes' memory at which refinement stops, as a time limit
// would: a quarter of the machine's memory, and at most a quarter of an
// address-space limit, so that a long time limit ends in bounds rather
// than in running out of memory.
std::size_t memoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::size_t budget = pages > 0 && pageSize > 0
                           ? static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize)
                           : std::size_t{1} << 30;
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    budget = std::min(budget, static_cast<std::size_t>(space.rlim_cur / 4));
  }
  return budget;
}

// Processes share a division once it holds this many boxes for each.
constexpr std::size_t kBoxesPerProcess = 16;

// The bounds of every process's share, summed in rank order (the same bits
// on every process), each side rounded once at the end.
VolumeBounds summedOverProcesses(const bounds::Division& division, ProcessGroup& group) {
  const bounds::Sided own[] = {division.lowerSum(), division.upperSum()};
  bounds::Sided lower;
  bounds::Sided upper;
  for (int from = 0; from < group.size(); ++from) {
    std::string bytes(sizeof own, '\0');
    if (from == group.rank()) std::memcpy(bytes.data(), own, sizeof own);
    group.broadcast(bytes, from);
    bounds::Sided theirs[2];
    std::memcpy(theirs, bytes.data(), sizeof theirs);
    lower = bounds::add(lower, theirs[0], bounds::Side::kLower);
    upper = bounds::add(upper, theirs[1], bounds::Side::kUpper);
  }
  return VolumeBounds{bounds::rounded(lower, bounds::Side::kLower), bounds::rounded(upper, bounds::Side::kUpper)};
}

}  // namespace

VolumeBounds frontVolumeBounds(const double* values, std::int32_t pointCount, std::int32_t valueCount,
                               const double* reference, const BoundsLimits& limits, const Options& options) {
  checkCounts("frontVolumeBounds", pointCount, valueCount);
  checkThreads("frontVolumeBounds", options);
  if ((values == nullptr && pointCount > 0) || (reference == nullptr && valueCount > 0)) {
    throw std::invalid_argument("frontVolumeBounds: missing values or reference point");
  }
  checkLimits(limits);
  const int threads = threadCount(options);
  refuseNaN(values, pointCount, valueCount, reference);
  const OrientedRows rows(values, pointCount, valueCount, reference, options.minimised);
  values = rows.values();
  reference = rows.reference();
  refuseUnbounded(values, pointCount, valueCount, reference);
  const CancelScope cancel(options.cancel);
  checkCancelled();

  // The caller's floating-point flags are left as they were found: the
  // directed arithmetic overflows and underflows on purpose.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  struct FlagsBack {
    std::fexcept_t& saved;
    ~FlagsBack() { std::fesetexceptflag(&saved, FE_ALL_EXCEPT); }
  } flagsBack{flags};

  const Clock::time_point start = Clock::now();
  const bool timed = limits.seconds > 0.0 && std::isfinite(limits.seconds);
  const Clock::time_point deadline =
      timed ? start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds))
            : Clock::time_point::max();
  const auto late = [timed, deadline] { return timed && Clock::now() >= deadline; };

  bounds::Division division(values, pointCount, valueCount, reference);
  const auto report = [&] {
    if (limits.gap != nullptr) limits.gap->store(gapOf(division.lower(), division.upper()));
  };
  const std::size_t budget = memoryBudget();
  division.setMemoryBudget(budget);
  const auto stopped = [&] {
    return division.finished() || (limits.within > 0.0 && within(division.lower(), division.upper(), limits.within)) ||
           late() || division.pendingBytes() > budget;
  };
  ProcessGroup* const group = spreadProcesses() > 1 ? installedProcessGroup() : nullptr;
  const std::size_t shareAt = group == nullptr ? 0 : kBoxesPerProcess * static_cast<std::size_t>(group->size());
  report();
  // Every process refines alike until there are boxes enough to share.
  while (!stopped() && (group == nullptr || division.pendingCount() < shareAt)) {
    division.refineRound(threads, late);
    report();
  }
  if (group == nullptr) return VolumeBounds{division.lower(), division.upper()};
  // Every process decides alike whether to share (the time limit read by
  // each could differ: the least says).
  const bool share = group->minAll(stopped() ? 0 : 1) == 1;
  if (share) {
    division.keepShare(group->rank(), group->size());
    report();
    while (!stopped()) {
      division.refineRound(threads, late);
      report();
    }
  }
  return share ? summedOverProcesses(division, *group) : VolumeBounds{division.lower(), division.upper()};
}

std::string boundsLimitRefusal(const std::string& option, double value) {
  if (value > 0.0) return {};
  std::string message = option + " needs a number above 0";
  if (option.find("within") != std::string::npos && value == 0.0) message += " (for the exact volume, leave it out)";
  return message;
}

std::string readBoundsLimit(const std::string& option, const char* text, double& value) {
  if (text == nullptr || *text == '\0') return option + " needs a value";
  char* end = nullptr;
  const double read = std::strtod(text, &end);
  if (*end != '\0' || std::isnan(read)) return option + " needs a number above 0, not " + text;
  const std::string refusal = boundsLimitRefusal(option, read);
  if (!refusal.empty()) return refusal + ", not " + text;
  value = read;
  return {};
}

}  // namespace hypervolume
