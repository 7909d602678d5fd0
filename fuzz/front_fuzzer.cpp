// Arbitrary bytes as a point file: through the reader, the engine's sizing
// and hv, as the command line takes them. Beside crashes, overruns and
// undefined behaviour, the run stops when a promise is broken:
//
// - the reader either refuses the text with a message naming the file or
//   gives one front whose counts agree with each other, without a NaN
//   among the values that count;
// - cut into chunks of a size the input chooses, the text reads as it does
//   whole, as one front and as sets: the same message, or the same values
//   to the bit and the same lines;
// - hv gives n and fr back as it found them;
// - frontVolume, fed the same rows, refuses them when they hold a NaN;
//   where hv stays in the double range it gives hv's bits (or infinity
//   where hv's NaN comes from infinite boxes), or refuses a negative or
//   NaN volume with the matching VolumeError; out of range, it gives a
//   volume that is neither NaN nor negative, or a VolumeError; and three
//   threads give what one gives;
// - without NaN the volume does not depend on the order of the points;
// - on small integers, with every point at or above the reference, the
//   volume is exactly the brute-force measure of the union of the boxes,
//   and so is the three-objective sweep's in its own orientation;
// - the fast engine gives the brute force's bits on the same small
//   integers (up to eight objectives, where the grid stays small), the same
//   bits for the points in reverse order and on three threads, and where it
//   leaves a front to the default engine (an infinite value, a point below
//   the reference), the default's volume or refusal; and its quick division
//   (five objectives and more) the same bits with its lists given no room
//   beyond the front's rows and with its top cut into tasks on threads;
// - frontContributions refuses a front with a point below the reference
//   (Reason::kBelowReference), may refuse any front for the
//   reason its volume is refused (out of range, negative), and refuses for
//   nothing else; a refusal leaves the caller's array as it was; otherwise
//   no contribution is negative, and where the volume is finite none
//   exceeds it and neither does their sum; on small integers each is
//   exactly the brute-force count of the cells its point alone reaches;
//   three threads give one's bits; the least contributor is -1 only for an
//   empty front;
// - read as sets, the text's fronts scored at once (scoreFronts, with and
//   without contributions, on one thread and three) give what each front
//   read and measured alone gives, or the refusal of the first front in
//   the list that the entries refuse;
// - read from standard input, behind a pipe or from a file's offset, the
//   text reads as parseFront reads it under that name;
// - both greedy selections on both engines give one thread's steps on
//   three, keep the volume frontVolume gives the kept rows, refuse only
//   for the reasons the library gives (the decremental one every front
//   below the reference), and on small integers take the brute-force
//   greedy's steps, contribution for contribution;
// - with objectives minimised as the command line minimises them, the
//   values are negated, and the volume, contributions and selection are
//   those of the front negated by hand, bit for bit.
//
// Refusals are told apart by their reasons, and each must carry its
// reason's message.
//
// The reference point is chosen by the input's length, so that every input
// stays a plain point file: the origin, the componentwise minimum of the
// points, the file's last point, or one below the minimum.
//
// The reader refuses NaN, but the engine must still survive it (its sort
// must stay in bounds and finish): a value of exactly 999 or -999 stands for
// a NaN of that sign.
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>
#include <hypervolume/select.h>

#include <sys/mman.h>
#include <unistd.h>

#include "cli/orientation.h"
#include "engine/engine.h"
#include "fast/fast.h"
#include "fast/quick.h"
#include "tasks/parallel.h"
#include "test_fronts.h"

namespace {

using hypervolume::Front;
using hypervolume::Point;
using hypervolume::testing::Values;
namespace engine = hypervolume::engine;

// Inputs beyond these sizes are only read: the engine's time grows fast with
// the number of objectives, and a slow input only slows the search.
constexpr std::int32_t kMaxPoints = 64;
constexpr std::int32_t kMaxObjectives = 10;
constexpr std::int32_t kMaxCells = 256;  // points * objectives
// The brute force counts grid cells: (points + 1)^objectives of them.
constexpr std::int32_t kBrutePoints = 10;
constexpr std::int32_t kBruteObjectives = 4;
constexpr double kBruteMagnitude = 1000.0;  // keeps every volume an exact double
constexpr double kFastBruteCells = 65536;   // (points + 1)^objectives for the fast engine's check
constexpr double kNaNStandIn = 999.0;

[[noreturn]] void fail(const char* what, double got, double want) {
  std::fprintf(stderr, "front_fuzzer: %s: got %a, want %a\n", what, got, want);
  std::abort();
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "front_fuzzer: %s\n", what);
  std::abort();
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr int kRangeFlags = FE_OVERFLOW | FE_UNDERFLOW;

using Reason = hypervolume::VolumeError::Reason;
// A VolumeError's reason, or none.
using Refusal = std::optional<Reason>;

// The reason of a refusal, which must carry its own message (in the words
// of minimised objectives where some are).
Reason reasonOf(const hypervolume::VolumeError& error, bool minimised = false) {
  if (std::strcmp(error.what(), hypervolume::refusalMessage(error.reason(), minimised)) != 0) {
    fail("a refusal whose message is not its reason's");
  }
  return error.reason();
}

const char* describe(const Refusal& refusal) {
  return refusal ? hypervolume::refusalMessage(*refusal) : "not refused";
}

// What frontVolume gives: a volume, or the reason of the VolumeError it throws.
struct Outcome {
  double volume = 0.0;
  Refusal refusal;
};

Outcome entryOutcome(const std::vector<double>& flat, const Front& front, const Values& reference, int threads,
                     const bool* minimised = nullptr) {
  hypervolume::Options options;
  options.threads = threads;
  options.minimised = minimised;
  try {
    return {hypervolume::frontVolume(flat.data(), front.pointCount, front.valueCount, reference.data(), options), {}};
  } catch (const hypervolume::VolumeError& error) {
    return {0.0, reasonOf(error, minimised != nullptr)};
  }
}

// The entry against hv's own result where hv stayed in range.
void checkInRange(const Outcome& entry, double volume) {
  if (std::isnan(volume)) {
    // Only infinities make NaN in range: an infinite volume, or no volume.
    if (!entry.refusal ? entry.volume != std::numeric_limits<double>::infinity()
                       : entry.refusal != Reason::kNaNVolume) {
      fail("frontVolume neither settles nor refuses hv's NaN", entry.volume, volume);
    }
  } else if (volume < 0.0) {
    if (entry.refusal != Reason::kNegativeVolume) fail("frontVolume passed on a negative volume");
  } else if (entry.refusal || !sameBits(entry.volume, volume)) {
    fail("frontVolume differs from hv", entry.volume, volume);
  }
}

// Small integers, NaN-free: every difference, product and sum of the engine
// is exact on them, so any correct order of operations gives the same volume.
bool smallIntegers(const std::vector<Values>& rows, const Values& reference) {
  auto fits = [](double v) { return std::fabs(v) <= kBruteMagnitude && v == std::trunc(v); };
  for (const Values& row : rows) {
    for (double v : row) {
      if (!fits(v)) return false;
    }
  }
  for (double v : reference) {
    if (!fits(v)) return false;
  }
  return true;
}

// Whether some value of the rows or the reference is one that `is` picks.
template <class Test>
bool anyValue(const std::vector<Values>& rows, const Values& reference, Test is) {
  for (const Values& row : rows) {
    for (double v : row) {
      if (is(v)) return true;
    }
  }
  for (double v : reference) {
    if (is(v)) return true;
  }
  return false;
}

bool anyNaN(const std::vector<Values>& rows, const Values& reference) {
  return anyValue(rows, reference, [](double v) { return std::isnan(v); });
}

bool atOrAbove(const std::vector<Values>& rows, const Values& reference) {
  for (const Values& row : rows) {
    for (std::size_t j = 0; j < reference.size(); ++j) {
      if (!(row[j] >= reference[j])) return false;
    }
  }
  return true;
}

// Whether some point lies below the reference in some objective (a NaN
// lies below nothing).
bool anyBelow(const std::vector<Values>& rows, const Values& reference) {
  for (const Values& row : rows) {
    for (std::size_t j = 0; j < reference.size(); ++j) {
      if (row[j] < reference[j]) return true;
    }
  }
  return false;
}

Values chooseReference(const std::vector<Values>& rows, std::size_t valueCount, std::size_t mode) {
  Values reference(valueCount, 0.0);
  if (rows.empty() || mode == 0) return reference;
  if (mode == 2) return rows.back();
  reference = rows.front();
  for (const Values& row : rows) {
    for (std::size_t j = 0; j < valueCount; ++j) {
      if (row[j] < reference[j]) reference[j] = row[j];
    }
  }
  if (mode == 3) {
    for (double& v : reference) v = v - 1.0;
  }
  return reference;
}

// What a reading gives, written out: the message, or every front's counts,
// lines and values' bits.
template <class Read>
std::string outcomeOf(Read read) {
  std::string outcome;
  try {
    const hypervolume::PointFile file = read();
    for (std::int32_t f = 0; f < file.list.frontCount; ++f) {
      const Front& front = file.list.fronts[f];
      const hypervolume::FrontLines& lines = file.lines()[static_cast<std::size_t>(f)];
      outcome += std::to_string(front.pointCount) + "x" + std::to_string(front.valueCount) + " " +
                 std::to_string(lines.first) + "-" + std::to_string(lines.last) + "+" + std::to_string(lines.longer);
      for (std::int32_t i = 0; i < front.pointCount; ++i) {
        for (std::int32_t j = 0; j < front.valueCount; ++j) {
          std::uint64_t bits = 0;
          std::memcpy(&bits, &front.points[i].values[j], sizeof bits);
          outcome += ' ';
          outcome += std::to_string(bits);
        }
      }
      outcome += "\n";
    }
  } catch (const hypervolume::ReadError& error) {
    outcome = error.what();
  }
  return outcome;
}

void checkChunks(std::string_view text) {
  const std::size_t last = text.empty() ? 0 : static_cast<unsigned char>(text.back());
  const std::size_t chunkBytes = 1 + last % 32;
  for (const bool sets : {false, true}) {
    const std::string whole =
        outcomeOf([&] { return hypervolume::parseFront(text, "fuzz", {.threads = 1, .sets = sets}); });
    const std::string cut = outcomeOf(
        [&] { return hypervolume::parseFront(text, "fuzz", {.threads = 2, .sets = sets, .chunkBytes = chunkBytes}); });
    if (cut != whole) fail(sets ? "chunks read otherwise as sets" : "chunks read otherwise than the whole text");
  }
}

// hv3_AVL minimises: the same rows are measured against the componentwise
// maximum of their first three values, in order of decreasing third value,
// and compared with the brute force on the negated rows.
void checkSweep(const Front& front, const std::vector<Values>& rows) {
  Values top(rows.front().begin(), rows.front().begin() + 3);
  for (const Values& row : rows) {
    for (std::size_t j = 0; j < 3; ++j) {
      if (row[j] > top[j]) top[j] = row[j];
    }
  }
  std::vector<Point> order(front.points, front.points + front.pointCount);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Point x = order[i];
    std::size_t k = i;
    for (; k > 0 && order[k - 1].values[2] < x.values[2]; --k) order[k] = order[k - 1];
    order[k] = x;
  }
  const Values saved(engine::state.ref.values, engine::state.ref.values + engine::state.maxn);
  std::copy(top.begin(), top.end(), engine::state.ref.values);
  engine::armSweep();
  const double swept = engine::hv3_AVL(Front{front.pointCount, front.valueCount, order.data()});
  std::copy(saved.begin(), saved.end(), engine::state.ref.values);

  std::vector<Values> negated;
  for (const Values& row : rows) negated.push_back(Values{-row[0], -row[1], -row[2]});
  const double brute = hypervolume::testing::bruteForceVolume(negated, Values{-top[0], -top[1], -top[2]});
  // Signed differences may give -0.0 where the brute force has +0.0.
  if (!(swept == brute)) fail("hv3_AVL differs from the brute force", swept, brute);
}

// What the fast engine takes itself: finite values, none below the reference.
bool takenByFastEngine(const std::vector<Values>& rows, const Values& reference) {
  for (double v : reference) {
    if (!std::isfinite(v)) return false;
  }
  for (const Values& row : rows) {
    for (std::size_t j = 0; j < reference.size(); ++j) {
      if (!(std::isfinite(row[j]) && row[j] >= reference[j])) return false;
    }
  }
  return true;
}

Outcome fastOutcome(const std::vector<double>& flat, const Front& front, const Values& reference, int threads) {
  hypervolume::Options options;
  options.threads = threads;
  options.engine = hypervolume::Engine::kFast;
  try {
    return {hypervolume::frontVolume(flat.data(), front.pointCount, front.valueCount, reference.data(), options), {}};
  } catch (const hypervolume::VolumeError& error) {
    return {0.0, reasonOf(error)};
  }
}

bool sameOutcome(const Outcome& a, const Outcome& b) { return a.refusal == b.refusal && sameBits(a.volume, b.volume); }

// The quick division reached directly, on a front the fast engine takes
// (whichever method the entry then picks for it: degenerate and over-budget
// fronts go to another): the same bits with room in its lists for the
// front's rows alone (every sub-box then filters them) and on three
// threads, its top cut into tasks, as with its own room on one thread.
void checkQuickDivision(const std::vector<Values>& rows, const Values& reference, const Outcome& fast) {
  if (fast.refusal) return;
  hypervolume::testing::OwnedFront owned(rows);
  Front front = owned.front();
  const int d = front.valueCount;
  std::atomic<bool> leftRange{false};
  std::fenv_t environment;
  std::feholdexcept(&environment);  // the entry computes out-of-range fronts otherwise
  const auto divided = [&](std::size_t listCapacity, int threads) {
    hypervolume::fast::QuickSpace space(front.pointCount, d);
    if (listCapacity > 0) space.listCapacity = listCapacity;
    return hypervolume::fast::quickVolume(front.points, front.pointCount, d, reference.data(), space, threads,
                                          nullptr, leftRange);
  };
  const double own = divided(0, 1);
  const double filtered = divided(static_cast<std::size_t>(front.pointCount) * static_cast<std::size_t>(d), 1);
  const std::int64_t delay = hypervolume::helperDelayMicroseconds.exchange(0);
  const double threaded = divided(0, 3);
  hypervolume::helperDelayMicroseconds = delay;
  const bool inRange = std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW) == 0 && !leftRange.load();
  std::feupdateenv(&environment);
  if (!inRange) return;
  if (!sameBits(filtered, own)) fail("the quick division with its lists full differs", filtered, own);
  if (!sameBits(threaded, own)) fail("the quick division on three threads differs", threaded, own);
}

// The fast engine through the entry: the default's outcome where it leaves
// the front to it; otherwise the same bits for the points in reverse order
// and on three threads, and on small integers the brute force's.
void checkFastEngine(const std::vector<double>& flat, const Front& front, const std::vector<Values>& rows,
                     const Values& reference, const Outcome& standard) {
  const Outcome fast = fastOutcome(flat, front, reference, 1);
  if (!takenByFastEngine(rows, reference)) {
    if (!sameOutcome(fast, standard)) {
      fail("the fast engine differs where it leaves the front", fast.volume, standard.volume);
    }
    return;
  }
  const std::size_t width = static_cast<std::size_t>(front.valueCount);
  std::vector<double> reversed;
  for (std::size_t i = rows.size(); i-- > 0;) {
    reversed.insert(reversed.end(), flat.data() + i * width, flat.data() + (i + 1) * width);
  }
  const Outcome again = fastOutcome(reversed, front, reference, 1);
  if (!sameOutcome(again, fast)) {
    fail("the fast engine's volume depends on the order of the points", again.volume, fast.volume);
  }
  const Outcome threaded = fastOutcome(flat, front, reference, 3);
  if (!sameOutcome(threaded, fast)) {
    fail("the fast engine on three threads differs from one", threaded.volume, fast.volume);
  }
  if (front.valueCount >= 5) checkQuickDivision(rows, reference, fast);
  const double cells = std::pow(front.pointCount + 1.0, front.valueCount);
  if (smallIntegers(rows, reference) && front.valueCount > 0 && cells <= kFastBruteCells) {
    const double brute = hypervolume::testing::bruteForceVolume(rows, reference);
    if (fast.refusal || !sameBits(fast.volume, brute)) {
      fail("the fast engine differs from the brute force", fast.volume, brute);
    }
  }
}

// What the caller's array holds before frontContributions writes it.
constexpr double kUnwritten = -1.0;

// Contributions, or the reason of the VolumeError they are refused with.
struct Contributions {
  std::vector<double> values;
  std::int32_t least = -2;
  Refusal refusal;
};

Contributions contributionsOutcome(const std::vector<double>& flat, const Front& front, const Values& reference,
                                   int threads, const bool* minimised = nullptr) {
  Contributions result;
  result.values.assign(static_cast<std::size_t>(front.pointCount), kUnwritten);
  hypervolume::Options options;
  options.threads = threads;
  options.minimised = minimised;
  try {
    result.least = hypervolume::frontContributions(flat.data(), front.pointCount, front.valueCount, reference.data(),
                                                   result.values.data(), options);
  } catch (const hypervolume::VolumeError& error) {
    result.refusal = reasonOf(error, minimised != nullptr);
  }
  return result;
}

bool sameContributions(const Contributions& a, const Contributions& b) {
  if (a.refusal != b.refusal || a.least != b.least || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    if (!sameBits(a.values[i], b.values[i])) return false;
  }
  return true;
}

// Whether a contributions refusal is the one the volume of the same front
// meets, whichever of their checks the contributions run first: a negative
// volume, or a front out of the double's range. Out of range is one kind:
// a contribution is itself a volume, and may exceed the largest double
// where the whole front's partial volumes leave the range, or where an
// infinite value decides the whole volume (infinite, or refused as NaN)
// before its finite parts are measured.
bool outOfRange(const Refusal& refusal) { return refusal == Reason::kRange || refusal == Reason::kTooLarge; }

bool anyInfinite(const std::vector<Values>& rows, const Values& reference) {
  return anyValue(rows, reference, [](double v) { return std::isinf(v); });
}

bool sharedWithVolume(const Refusal& refusal, const Outcome& volume, bool infinite) {
  if (refusal == Reason::kNegativeVolume) return volume.refusal == refusal;
  return outOfRange(refusal) && (outOfRange(volume.refusal) || infinite);
}

// The contributions against the volume (outcome `volume` of the same rows)
// and, on small integers, against the brute force.
void checkContributions(const std::vector<double>& flat, const Front& front, const std::vector<Values>& rows,
                        const Values& reference, const Outcome& volume, bool exact) {
  const Contributions one = contributionsOutcome(flat, front, reference, 1);
  if (!sameContributions(contributionsOutcome(flat, front, reference, 3), one)) {
    fail("contributions on three threads differ from one");
  }
  const bool below = anyBelow(rows, reference);
  if (one.refusal) {
    for (const double c : one.values) {
      if (!sameBits(c, kUnwritten)) fail("a refusal of contributions wrote the caller's array", c, kUnwritten);
    }
    if (!(below && one.refusal == Reason::kBelowReference) &&
        !sharedWithVolume(one.refusal, volume, anyInfinite(rows, reference))) {
      const std::string what = std::string("contributions refused (") + describe(one.refusal) +
                               ") for a reason their front's volume (" + describe(volume.refusal) +
                               ") does not share";
      fail(what.c_str());
    }
    return;
  }
  if (below) fail("contributions of a front with a point below the reference were not refused");
  if ((one.least == -1) != rows.empty() || one.least < -1 || one.least >= front.pointCount) {
    fail("a least contributor out of place");
  }
  // NaN stands for a contribution that infinities leave undefined.
  double sum = 0.0;
  for (const double c : one.values) {
    if (!std::isnan(c) && (c < 0.0 || std::signbit(c))) fail("a negative contribution", c, 0.0);
    sum += c;
  }
  if (!volume.refusal && std::isfinite(volume.volume) && std::isfinite(sum)) {
    for (const double c : one.values) {
      if (c > volume.volume) fail("a contribution above the volume", c, volume.volume);
    }
    // On exact arithmetic the sum is at most the volume; rounded, by no
    // more than the rounding of the sum.
    if (sum > volume.volume * (1.0 + 1e-12)) fail("contributions adding up to more than the volume", sum, volume.volume);
  }
  if (exact) {
    const std::vector<double> brute = hypervolume::testing::bruteForceContributions(rows, reference);
    for (std::size_t i = 0; i < brute.size(); ++i) {
      if (!sameBits(one.values[i], brute[i])) fail("a contribution differs from the brute force", one.values[i], brute[i]);
    }
  }
}

// A front's values, row by row.
std::vector<double> rowsOf(const Front& front) {
  std::vector<double> flat;
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    flat.insert(flat.end(), front.points[i].values, front.points[i].values + front.valueCount);
  }
  return flat;
}

// The text read as sets, its fronts scored at once, against each front
// read and measured alone with the entries, against the origin.
void checkScores(std::string_view text) {
  hypervolume::PointFile file;
  try {
    file = hypervolume::parseFront(text, "fuzz", {.threads = 1, .sets = true});
  } catch (const hypervolume::ReadError&) {
    return;
  }
  const hypervolume::FrontList& list = file.list;
  std::int64_t cells = 0;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const Front& front = list.fronts[f];
    if (front.pointCount > kMaxPoints || front.valueCount > kMaxObjectives) return;
    cells += std::int64_t{front.pointCount} * front.valueCount;
  }
  if (cells > kMaxCells) return;
  for (const bool withContributions : {false, true}) {
    // Alone: each front's rows, in file order, and the first refusal.
    std::vector<hypervolume::FrontScore> alone;
    Refusal refusal;
    for (std::int32_t f = 0; f < list.frontCount && !refusal; ++f) {
      const Front& front = list.fronts[f];
      const std::vector<double> flat = rowsOf(front);
      const Values origin(static_cast<std::size_t>(front.valueCount), 0.0);
      const Outcome volume = entryOutcome(flat, front, origin, 1);
      hypervolume::FrontScore score;
      score.volume = volume.volume;
      refusal = volume.refusal;
      if (!refusal && withContributions) {
        const Contributions c = contributionsOutcome(flat, front, origin, 1);
        score.contributions = c.values;
        score.least = c.least;
        refusal = c.refusal;
      }
      alone.push_back(score);
    }
    for (const int threads : {1, 3}) {
      hypervolume::Options options;
      options.threads = threads;
      std::vector<hypervolume::FrontScore> together;
      Refusal refused;
      try {
        together = hypervolume::scoreFronts(list, nullptr, withContributions, options);
      } catch (const hypervolume::VolumeError& error) {
        refused = reasonOf(error);
      }
      if (refused != refusal) fail("scoreFronts refuses otherwise than the fronts alone");
      if (refused) continue;
      if (together.size() != alone.size()) fail("scoreFronts gives another number of scores");
      for (std::size_t f = 0; f < alone.size(); ++f) {
        const hypervolume::FrontScore& a = alone[f];
        const hypervolume::FrontScore& t = together[f];
        if (!sameBits(a.volume, t.volume)) fail("scoreFronts' volume differs from the front's alone", t.volume, a.volume);
        if (a.least != t.least || a.contributions.size() != t.contributions.size()) {
          fail("scoreFronts' contributions differ from the front's alone");
        }
        for (std::size_t i = 0; i < a.contributions.size(); ++i) {
          if (!sameBits(a.contributions[i], t.contributions[i])) {
            fail("scoreFronts' contribution differs from the front's alone", t.contributions[i], a.contributions[i]);
          }
        }
      }
    }
  }
}

// --- Selection ---------------------------------------------------------------

// Selections take a contributions run a step: fronts beyond these sizes
// are only measured.
constexpr std::int32_t kMaxSelectionPoints = 16;
constexpr std::int32_t kMaxSelectionObjectives = 6;

struct SelectionOutcome {
  hypervolume::Selection selection;
  Refusal refusal;
};

SelectionOutcome selectionOutcome(const std::vector<double>& flat, const Front& front, const Values& reference,
                                  std::int32_t keep, hypervolume::Greedy greedy, hypervolume::Engine engine,
                                  int threads, const bool* minimised = nullptr) {
  hypervolume::Options options;
  options.threads = threads;
  options.engine = engine;
  options.minimised = minimised;
  SelectionOutcome outcome;
  try {
    outcome.selection = hypervolume::selectPoints(flat.data(), front.pointCount, front.valueCount, reference.data(),
                                                  keep, greedy, options);
  } catch (const hypervolume::VolumeError& error) {
    outcome.refusal = reasonOf(error, minimised != nullptr);
  }
  return outcome;
}

bool sameSelection(const SelectionOutcome& a, const SelectionOutcome& b) {
  if (a.refusal != b.refusal || a.selection.kept != b.selection.kept ||
      !sameBits(a.selection.volume, b.selection.volume) || a.selection.steps.size() != b.selection.steps.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.selection.steps.size(); ++k) {
    const hypervolume::SelectionStep& x = a.selection.steps[k];
    const hypervolume::SelectionStep& y = b.selection.steps[k];
    if (x.point != y.point || !sameBits(x.contribution, y.contribution)) return false;
  }
  return true;
}

std::vector<Values> rowsAt(const std::vector<Values>& rows, const std::vector<std::int32_t>& indices) {
  std::vector<Values> picked;
  for (const std::int32_t i : indices) picked.push_back(rows[static_cast<std::size_t>(i)]);
  return picked;
}

// The greedy selection by brute force, on small integers at or above the
// reference, where every volume is exact: decremental removes the first
// point (in the front's order) of least contribution among those left;
// incremental adds the first point of most gain, the volume with it less
// the volume without it.
std::vector<hypervolume::SelectionStep> bruteGreedy(const std::vector<Values>& rows, const Values& reference,
                                                    std::int32_t keep, hypervolume::Greedy greedy) {
  const auto m = static_cast<std::int32_t>(rows.size());
  std::vector<hypervolume::SelectionStep> steps;
  std::vector<std::int32_t> chosen;  // the points left (decremental) or kept (incremental)
  if (greedy == hypervolume::Greedy::kDecremental) {
    for (std::int32_t i = 0; i < m; ++i) chosen.push_back(i);
    while (static_cast<std::int32_t>(chosen.size()) > keep) {
      const std::vector<double> c = hypervolume::testing::bruteForceContributions(rowsAt(rows, chosen), reference);
      std::size_t least = 0;
      for (std::size_t k = 1; k < c.size(); ++k) {
        if (c[k] < c[least]) least = k;
      }
      steps.push_back({chosen[least], c[least]});
      chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(least));
    }
    return steps;
  }
  double keptVolume = 0.0;
  std::vector<unsigned char> taken(static_cast<std::size_t>(m), 0);
  while (static_cast<std::int32_t>(chosen.size()) < keep) {
    std::int32_t best = -1;
    double bestGain = -1.0;
    for (std::int32_t q = 0; q < m; ++q) {
      if (taken[static_cast<std::size_t>(q)] != 0) continue;
      std::vector<std::int32_t> with = chosen;
      with.push_back(q);
      const double gain = hypervolume::testing::bruteForceVolume(rowsAt(rows, with), reference) - keptVolume;
      if (gain > bestGain) {
        best = q;
        bestGain = gain;
      }
    }
    steps.push_back({best, bestGain});
    chosen.push_back(best);
    taken[static_cast<std::size_t>(best)] = 1;
    keptVolume += bestGain;
  }
  return steps;
}

// Whether a selection's refusal is one the library promises: a point below
// the reference (contributions are not defined), a contribution that
// infinities leave undefined, or the refusal of a volume, the whole
// front's or a subset's: negative below the reference, out of range where
// the front's arithmetic leaves the double range (`leftRange`: hv's own
// flags tell), whose gains are computed unscaled.
bool selectionMayRefuse(const Refusal& refusal, const Outcome& volume, bool below, bool infinite, bool leftRange) {
  if (refusal == volume.refusal) return true;
  if (refusal == Reason::kBelowReference || refusal == Reason::kNegativeVolume) return below;
  if (refusal == Reason::kUndefinedContribution || refusal == Reason::kNaNVolume) return infinite;
  return outOfRange(refusal) && (outOfRange(volume.refusal) || infinite || below || leftRange);
}

// Both greedies on both engines, keeping as many points as the input's
// length says: on one thread and three the same steps, kept points and
// volume's bits; the kept volume is frontVolume's of the kept rows; the
// decremental greedy refuses a front below the reference as the
// contributions do; any refusal is one the library promises; and on small
// integers at or above the reference the steps are the brute-force
// greedy's, contribution for contribution.
void checkSelection(const std::vector<double>& flat, const Front& front, const std::vector<Values>& rows,
                    const Values& reference, const Outcome& volume, bool exact, bool leftRange, std::size_t size) {
  const std::int32_t m = front.pointCount;
  if (m < 2 || m > kMaxSelectionPoints || front.valueCount > kMaxSelectionObjectives) return;
  const std::int32_t keep = 1 + static_cast<std::int32_t>(size % static_cast<std::size_t>(m - 1));
  const bool below = anyBelow(rows, reference);
  const bool infinite = anyInfinite(rows, reference);
  for (const hypervolume::Greedy greedy : {hypervolume::Greedy::kDecremental, hypervolume::Greedy::kIncremental}) {
    const bool decremental = greedy == hypervolume::Greedy::kDecremental;
    for (const hypervolume::Engine engine : {hypervolume::Engine::kStandard, hypervolume::Engine::kFast}) {
      const SelectionOutcome one = selectionOutcome(flat, front, reference, keep, greedy, engine, 1);
      if (!sameSelection(selectionOutcome(flat, front, reference, keep, greedy, engine, 3), one)) {
        fail("a selection on three threads differs from one");
      }
      if (one.refusal) {
        if (!selectionMayRefuse(one.refusal, volume, below, infinite, leftRange)) {
          const std::string what = std::string("a selection refused (") + describe(one.refusal) +
                                   ") for a reason the library does not give; the volume: " + describe(volume.refusal);
          fail(what.c_str());
        }
        continue;
      }
      if (decremental && below) fail("a decremental selection of a front below the reference was not refused");
      const hypervolume::Selection& got = one.selection;
      if (static_cast<std::int32_t>(got.kept.size()) != keep ||
          static_cast<std::int32_t>(got.steps.size()) != (decremental ? m - keep : keep)) {
        fail("a selection keeps or steps the wrong number of points");
      }
      std::vector<double> keptRows;
      for (std::size_t k = 0; k < got.kept.size(); ++k) {
        if (got.kept[k] < 0 || got.kept[k] >= m || (k > 0 && got.kept[k] <= got.kept[k - 1])) {
          fail("kept points out of place or out of order");
        }
        const Values& row = rows[static_cast<std::size_t>(got.kept[k])];
        keptRows.insert(keptRows.end(), row.begin(), row.end());
      }
      const Front kept{keep, front.valueCount, nullptr};
      hypervolume::Options options;
      options.threads = 1;
      options.engine = engine;
      const double keptVolume =
          hypervolume::frontVolume(keptRows.data(), kept.pointCount, kept.valueCount, reference.data(), options);
      if (!sameBits(keptVolume, got.volume)) {
        fail("a selection's volume is not its kept points'", got.volume, keptVolume);
      }
      if (!exact || below) continue;
      const std::vector<hypervolume::SelectionStep> brute = bruteGreedy(rows, reference, keep, greedy);
      for (std::size_t k = 0; k < brute.size(); ++k) {
        if (got.steps[k].point != brute[k].point || !sameBits(got.steps[k].contribution, brute[k].contribution)) {
          fail(decremental ? "a decremental step differs from the brute-force greedy's"
                           : "an incremental step differs from the brute-force greedy's",
               got.steps[k].contribution, brute[k].contribution);
        }
      }
    }
  }
}

// --- Minimised objectives ------------------------------------------------------

// The objectives the input's length minimises (1-based, as --minimise
// takes them; none means every one, as --minimise alone does).
std::vector<std::int32_t> minimisedObjectives(std::size_t valueCount, std::size_t size) {
  std::vector<std::int32_t> objectives;
  const std::size_t mask = (size / 4) % (std::size_t{1} << valueCount);
  for (std::size_t j = 0; j < valueCount; ++j) {
    if ((mask >> j & 1) != 0) objectives.push_back(static_cast<std::int32_t>(j + 1));
  }
  return objectives;
}

// The negation identity: the front with some objectives minimised, as the
// command line flags them (minimisedFlags) and the library measures them,
// is the front negated in those objectives by hand, with the reference
// point alike: its volume, contributions and selection are those of the
// hand-negated rows, bit for bit, and every refusal is in the words of
// minimised objectives (reasonOf): "beyond" the reference, not below it.
void checkMinimised(const std::vector<Values>& rows, const Values& reference, std::size_t size) {
  if (rows.empty()) return;
  const std::size_t d = reference.size();
  const std::vector<std::int32_t> objectives = minimisedObjectives(d, size);
  std::unique_ptr<bool[]> flags;
  if (!hypervolume::cli::minimisedFlags(objectives, d, flags).empty()) {
    fail("minimisedFlags refused objectives within the count");
  }
  std::vector<bool> negated(d, objectives.empty());
  for (const std::int32_t j : objectives) negated[static_cast<std::size_t>(j - 1)] = true;
  for (std::size_t j = 0; j < d; ++j) {
    if (flags[j] != negated[j]) fail("minimisedFlags flags other objectives than those named");
  }
  std::vector<Values> byHand = rows;
  Values handReference = reference;
  for (std::size_t j = 0; j < d; ++j) {
    if (!negated[j]) continue;
    for (Values& row : byHand) row[j] = -row[j];
    handReference[j] = -handReference[j];
  }
  std::vector<double> flat;
  for (const Values& row : rows) flat.insert(flat.end(), row.begin(), row.end());
  std::vector<double> handFlat;
  for (const Values& row : byHand) handFlat.insert(handFlat.end(), row.begin(), row.end());
  if (anyNaN(byHand, handReference)) return;
  const Front shape{static_cast<std::int32_t>(rows.size()), static_cast<std::int32_t>(d), nullptr};
  if (!sameOutcome(entryOutcome(flat, shape, reference, 1, flags.get()),
                   entryOutcome(handFlat, shape, handReference, 1))) {
    fail("a minimised front's volume differs from the hand-negated one's");
  }
  const Contributions turned = contributionsOutcome(flat, shape, reference, 1, flags.get());
  if (!sameContributions(turned, contributionsOutcome(handFlat, shape, handReference, 1))) {
    fail("a minimised front's contributions differ from the hand-negated one's");
  }
  if (shape.pointCount >= 2 && shape.pointCount <= kMaxSelectionPoints &&
      shape.valueCount <= kMaxSelectionObjectives) {
    const std::int32_t keep = shape.pointCount - 1;
    const SelectionOutcome a = selectionOutcome(flat, shape, reference, keep, hypervolume::Greedy::kDecremental,
                                                hypervolume::Engine::kFast, 1, flags.get());
    const SelectionOutcome b = selectionOutcome(handFlat, shape, handReference, keep,
                                                hypervolume::Greedy::kDecremental, hypervolume::Engine::kFast, 1);
    if (!sameSelection(a, b)) fail("a minimised front's selection differs from the hand-negated one's");
  }
}

// --- Standard input ----------------------------------------------------------

// Standard input for one read: `text` behind a pipe (written whole first:
// the inputs are shorter than a pipe's buffer), or in a memory file read
// from an offset, as a redirected file whose start was read already.
class StandardInput {
 public:
  StandardInput(std::string_view text, bool atOffset) : saved_(::dup(STDIN_FILENO)) {
    int fd = -1;
    if (atOffset) {
      fd = ::memfd_create("fuzz", 0);
      const std::string skipped = "1 2 3\n";  // what an earlier reader took
      if (fd < 0 || !writeAll(fd, skipped) || !writeAll(fd, text) ||
          ::lseek(fd, static_cast<off_t>(skipped.size()), SEEK_SET) < 0) {
        fail("could not make a memory file for standard input");
      }
    } else {
      int ends[2];
      if (::pipe(ends) != 0 || !writeAll(ends[1], text)) fail("could not make a pipe for standard input");
      ::close(ends[1]);
      fd = ends[0];
    }
    if (saved_ < 0 || ::dup2(fd, STDIN_FILENO) < 0) fail("could not redirect standard input");
    ::close(fd);
  }
  ~StandardInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  static bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
      if (wrote <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }
  int saved_;
};

// The text read from standard input, behind a pipe and from a file's
// offset, as sets and not: what parseFront gives it under the same name.
void checkStandardInput(std::string_view text) {
  if (text.size() > 60000) return;  // beyond a pipe's buffer
  for (const bool sets : {false, true}) {
    const hypervolume::ReadOptions options{.threads = 1, .sets = sets};
    const std::string whole =
        outcomeOf([&] { return hypervolume::parseFront(text, hypervolume::kStandardInputName, options); });
    for (const bool atOffset : {false, true}) {
      const StandardInput input(text, atOffset);
      const std::string piped = outcomeOf([&] { return hypervolume::readStandardInput(options); });
      if (piped != whole) fail(atOffset ? "standard input at an offset reads otherwise" : "a pipe reads otherwise");
    }
  }
}

}  // namespace

// libFuzzer's entry, or the replay main's (fuzz/replay_main.cpp).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkChunks(text);
  checkStandardInput(text);
  checkScores(text);
  hypervolume::PointFile file;
  try {
    file = hypervolume::parseFront(text, "fuzz");
  } catch (const hypervolume::ReadError& error) {
    if (std::strncmp(error.what(), "File fuzz", 9) != 0) fail("a reader message that does not name the file");
    return 0;
  }

  if (file.list.frontCount != 1 || file.list.fronts == nullptr) fail("not exactly one front");
  const Front front = file.list.fronts[0];
  if (front.pointCount < 0 || front.valueCount < 0) fail("a negative count");
  if ((front.pointCount == 0) != (front.valueCount == 0)) fail("points without values or values without points");
  if (front.pointCount > kMaxPoints || front.valueCount > kMaxObjectives ||
      front.pointCount * front.valueCount > kMaxCells) {
    return 0;
  }

  const std::size_t valueCount = static_cast<std::size_t>(front.valueCount);
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    for (std::size_t j = 0; j < valueCount; ++j) {
      double& v = front.points[i].values[j];
      if (std::isnan(v)) fail("the reader let a NaN through");
      if (std::fabs(v) == kNaNStandIn) v = std::copysign(std::numeric_limits<double>::quiet_NaN(), v);
    }
  }
  std::vector<Values> rows;  // the points' values in file order
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    rows.emplace_back(front.points[i].values, front.points[i].values + valueCount);
  }
  const Values reference = chooseReference(rows, valueCount, size % 4);

  engine::armEngine(front.pointCount, front.valueCount, reference.data());
  const engine::ObjectivesInPlay inPlay(front.valueCount);
  std::feclearexcept(kRangeFlags);
  const double volume = engine::hv(front);
  const bool inRange = std::fetestexcept(kRangeFlags) == 0;
  if (engine::state.n != front.valueCount || engine::state.fr != 0) fail("hv did not give n and fr back");

  const bool nan = anyNaN(rows, reference);
  if (!nan) {
    // hv left the points sorted; reversed, they must give the same bits.
    for (std::int32_t i = 0, j = front.pointCount - 1; i < j; ++i, --j) std::swap(front.points[i], front.points[j]);
    const double again = engine::hv(front);
    if (!sameBits(again, volume)) fail("the volume depends on the order of the points", again, volume);
  }

  const bool exact = front.valueCount > 0 && front.pointCount <= kBrutePoints &&
                     front.valueCount <= kBruteObjectives && !nan && smallIntegers(rows, reference);
  if (exact && atOrAbove(rows, reference)) {
    const double brute = hypervolume::testing::bruteForceVolume(rows, reference);
    if (!sameBits(volume, brute)) fail("hv differs from the brute force", volume, brute);
  }
  if (exact && front.valueCount == 3) checkSweep(front, rows);

  // Last, since it sizes the engine afresh for its own records.
  std::vector<double> flat;
  for (const Values& row : rows) flat.insert(flat.end(), row.begin(), row.end());
  if (nan) {
    try {
      hypervolume::frontVolume(flat.data(), front.pointCount, front.valueCount, reference.data());
    } catch (const std::invalid_argument&) {
      return 0;
    }
    fail("frontVolume took a NaN");
  }
  const Outcome viaCaller = entryOutcome(flat, front, reference, 1);
  if (inRange) {
    checkInRange(viaCaller, volume);
  } else if (!viaCaller.refusal && (std::isnan(viaCaller.volume) || viaCaller.volume < 0.0)) {
    fail("frontVolume returned a NaN or negative volume", viaCaller.volume, volume);
  }
  hypervolume::helperDelayMicroseconds = 0;  // the fronts here are small, yet must run on three threads
  const Outcome threaded = entryOutcome(flat, front, reference, 3);
  if (threaded.refusal != viaCaller.refusal) fail("three threads refuse otherwise than one");
  if (!sameBits(threaded.volume, viaCaller.volume)) {
    fail("three threads differ from one", threaded.volume, viaCaller.volume);
  }

  checkFastEngine(flat, front, rows, reference, viaCaller);
  const bool exactContributions = front.valueCount > 0 && front.pointCount <= kBrutePoints &&
                                  front.valueCount <= kBruteObjectives && smallIntegers(rows, reference);
  checkContributions(flat, front, rows, reference, viaCaller, exactContributions);
  checkSelection(flat, front, rows, reference, viaCaller, exactContributions, !inRange, size);
  checkMinimised(rows, reference, size);
  return 0;
}
