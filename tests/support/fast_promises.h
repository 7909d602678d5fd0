// The fast engine's volume of a test front, and its promise that neither
// the order, the thread count nor a covered or repeated point moves a bit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <hypervolume/hypervolume.h>

#include "entry/entry.h"
#include "test_fronts.h"

namespace hypervolume::testing {

inline double fastOf(const std::vector<Values>& points, const Values& reference, int threads = 1) {
  OwnedFront owned(points);
  Options options;
  options.threads = threads;
  options.engine = Engine::kFast;
  return volumeOfRecords(owned.front(), reference.data(), options);
}

// The points shuffled, with a covered and a repeated point added, measure
// `volume` to the bit on one, three and sixteen threads.
inline void expectFastBitsUnmovedByCoveredPoints(const std::vector<Values>& points, const Values& reference,
                                                 double volume, std::mt19937_64& random) {
  std::vector<Values> more = withCoveredAndRepeated(points);
  std::shuffle(more.begin(), more.end(), random);
  for (const int threads : {1, 3, 16}) {
    EXPECT_EQ(bits(fastOf(more, reference, threads)), bits(volume)) << threads << " threads";
  }
}

}  // namespace hypervolume::testing
