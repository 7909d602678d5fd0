// Uses the installed library as a program of someone else's would: reads a
// front with the library's reader, measures it with frontVolume and with
// the fast engine and checks the volumes bit for bit, then the README's
// contributions and selection. Exit status 1 on any mismatch.
//
// Every public header is included, each compiled under the strict flags of
// CMakeLists.txt here; the test install.headers fails when one in
// include/hypervolume/ is missing from this list.
#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>
#include <hypervolume/select.h>
#include <hypervolume/watch.h>

// The library's insides stay its own: neither by a bare name nor by their
// folder does a caller reach them.
#if __has_include("engine.h") || __has_include("range.h") || __has_include("common.h") || \
    __has_include("slices.h") || __has_include("parallel.h") || __has_include("contents.h") || \
    __has_include("check.h") || __has_include("engine/engine.h") || __has_include("fast/fast.h") || \
    __has_include("tasks/parallel.h") || __has_include("read/contents.h") || __has_include("entry/entry.h") || \
    __has_include(<hypervolume/engine.h>) || __has_include(<hypervolume/contents.h>)
#error "an internal header of the library is on the include path"
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int failures = 0;

void expectBits(const char* what, double got, double expected) {
  if (std::memcmp(&got, &expected, sizeof got) == 0) return;
  std::fprintf(stderr, "%s: got %a, expected %a\n", what, got, expected);
  ++failures;
}

}  // namespace

int main() {
  // examples/five-objectives.txt
  const char* text =
      "0.9 0.1 0.3 0.7 0.2\n"
      "0.2 0.8 0.5 0.1 0.6\n"
      "0.5 0.5 0.5 0.5 0.5\n"
      "0.3 0.3 0.9 0.4 0.1\n"
      "0.1 0.6 0.2 0.8 0.7\n";
  const hypervolume::PointFile file = hypervolume::parseFront(text, "five objectives");
  const hypervolume::Front& front = file.list.fronts[0];
  std::vector<double> rows;
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    rows.insert(rows.end(), front.points[i].values, front.points[i].values + front.valueCount);
  }
  const double origin[5] = {0, 0, 0, 0, 0};
  // The command line prints this volume as 0.0411900000; these are its bits,
  // which are not those of 0.04119.
  const double fiveObjectives = 0x1.516db0dd82fd8p-5;
  expectBits("five objectives", hypervolume::frontVolume(rows.data(), front.pointCount, front.valueCount, origin),
             fiveObjectives);

  // A smaller front next, then the first again: each call sizes the engine
  // for its own front.
  const double two[] = {1, 2, 2, 1};
  expectBits("two objectives", hypervolume::frontVolume(two, 2, 2, origin), 3.0);
  expectBits("five objectives again",
             hypervolume::frontVolume(rows.data(), front.pointCount, front.valueCount, origin), fiveObjectives);

  // The fast engine, on one thread and on four: on this front its bits
  // differ from the default's in the last place.
  const double fiveObjectivesFast = 0x1.516db0dd82fd6p-5;
  hypervolume::Options fast;
  fast.engine = hypervolume::Engine::kFast;
  fast.threads = 1;
  expectBits("five objectives, fast engine",
             hypervolume::frontVolume(rows.data(), front.pointCount, front.valueCount, origin, fast),
             fiveObjectivesFast);
  fast.threads = 4;
  expectBits("five objectives, fast engine on four threads",
             hypervolume::frontVolume(rows.data(), front.pointCount, front.valueCount, origin, fast),
             fiveObjectivesFast);

  // The README's example, as it stands there.
  const double points[] = {1, 3, 2,  3, 1, 2,  2, 2, 1};  // 3 points, row by row
  const double reference[] = {0, 0, 0};
  expectBits("the README's example", hypervolume::frontVolume(points, 3, 3, reference), 11.0);
  double contributions[3];
  const std::int32_t least = hypervolume::frontContributions(points, 3, 3, reference, contributions);
  expectBits("the README's first contribution", contributions[0], 3.0);
  expectBits("the README's second contribution", contributions[1], 3.0);
  expectBits("the README's third contribution", contributions[2], 1.0);
  if (least != 2) {
    std::fprintf(stderr, "the README's least contributor: got %d, expected 2\n", static_cast<int>(least));
    ++failures;
  }

  // The README's selection: keeping 2 of the 3 removes the least contributor.
  const hypervolume::Selection kept =
      hypervolume::selectPoints(points, 3, 3, reference, 2, hypervolume::Greedy::kDecremental);
  expectBits("the README's kept volume", kept.volume, 10.0);
  if (kept.kept != std::vector<std::int32_t>{0, 1} || kept.steps.size() != 1 || kept.steps[0].point != 2) {
    std::fputs("the README's selection: not points 1 and 2 kept, point 3 removed\n", stderr);
    ++failures;
  }

  // Bounds of the same front: on small integers they meet at the volume.
  hypervolume::BoundsLimits limits;
  limits.within = 0.01;
  const hypervolume::VolumeBounds bounds = hypervolume::frontVolumeBounds(points, 3, 3, reference, limits);
  expectBits("the README's lower bound", bounds.lower, 11.0);
  expectBits("the README's upper bound", bounds.upper, 11.0);

  if (failures == 0) std::puts("consumer: volumes as expected");
  return failures == 0 ? 0 : 1;
}
