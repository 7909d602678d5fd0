// ndsample OBJECTIVES SAMPLES [SEED] > FILE
//
// Writes the points that no other one dominates among SAMPLES points drawn
// uniformly from the unit cube, as a point file ("%.17g", one blank
// between values). Unlike frontgen's surfaces these fronts are ragged, the
// shape of an archive of random search. The same arguments give the same
// file. Exit status 0 on success, 2 on bad arguments, 1 on a write error.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "fronts.h"

int main(int argc, char** argv) {
  using hypervolume::bench::parseCount;
  long long d = 0;
  long long samples = 0;
  long long seed = 1;
  if (argc < 3 || argc > 4 || !parseCount(argv[1], 2, 64, d) || !parseCount(argv[2], 0, 100000000, samples) ||
      (argc == 4 && !parseCount(argv[3], 0, 1LL << 62, seed))) {
    std::fputs("Usage: ndsample OBJECTIVES SAMPLES [SEED] > FILE\n  OBJECTIVES 2 .. 64, SAMPLES 0 .. 10^8\n", stderr);
    return 2;
  }
  const auto n = static_cast<std::size_t>(d);
  hypervolume::bench::Random random(static_cast<std::uint64_t>(seed));
  std::vector<double> values(static_cast<std::size_t>(samples) * n);
  for (double& v : values) v = random.uniform();

  // By decreasing sum, a point can be dominated only by one before it; the
  // kept points are tried newest first, as those near a point tend to be.
  std::vector<std::uint32_t> order(static_cast<std::size_t>(samples));
  std::vector<double> sums(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) s += values[i * n + j];
    sums[i] = s;
  }
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return sums[a] != sums[b] ? sums[a] > sums[b] : a < b;
  });
  std::vector<std::uint32_t> kept;
  for (const std::uint32_t i : order) {
    const double* p = &values[i * n];
    bool dominated = false;
    for (std::size_t k = kept.size(); k-- > 0 && !dominated;) {
      const double* o = &values[kept[k] * n];
      bool all = true;
      for (std::size_t j = 0; j < n && all; ++j) all = o[j] >= p[j];
      dominated = all;
    }
    if (!dominated) kept.push_back(i);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<double> front;
  front.reserve(kept.size() * n);
  for (const std::uint32_t i : kept) front.insert(front.end(), &values[i * n], &values[i * n] + n);
  if (!hypervolume::bench::writeValues(stdout, front, static_cast<int>(d)) || std::fflush(stdout) != 0) return 1;
  return 0;
}
