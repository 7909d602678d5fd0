#include "test_fronts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace hypervolume::testing {

OwnedFront::OwnedFront(const std::vector<Values>& points)
    : values_(points), records_(points.size()) {
  for (std::size_t i = 0; i < points.size(); ++i) records_[i] = Point{values_[i].data()};
  const std::int32_t valueCount = points.empty() ? 0 : static_cast<std::int32_t>(points.back().size());
  front_ = Front{static_cast<std::int32_t>(points.size()), valueCount, records_.data()};
}

std::vector<Values> OwnedFront::points() const {
  std::vector<Values> result;
  for (std::int32_t i = 0; i < front_.pointCount; ++i) {
    const double* v = front_.points[i].values;
    result.emplace_back(v, v + front_.valueCount);
  }
  return result;
}

namespace {

// Calls visit(size, covering) for every cell of the grid that the
// coordinates make, from the reference up: `covering` lists the points that
// reach the cell's upper corner in every objective.
template <typename Visit>
void forEachCell(const std::vector<Values>& points, const Values& reference, Visit visit) {
  const std::size_t d = reference.size();
  // Per objective, the sorted distinct coordinates, the reference included.
  std::vector<Values> grid(d);
  for (std::size_t j = 0; j < d; ++j) {
    grid[j].push_back(reference[j]);
    for (const Values& p : points) grid[j].push_back(p[j]);
    std::sort(grid[j].begin(), grid[j].end());
    grid[j].erase(std::unique(grid[j].begin(), grid[j].end()), grid[j].end());
  }
  std::vector<std::size_t> cell(d, 0);
  std::vector<std::size_t> covering;
  for (;;) {
    // The cell [grid[j][cell[j]], grid[j][cell[j] + 1]] in every objective j.
    bool inside = true;
    double size = 1.0;
    for (std::size_t j = 0; j < d && inside; ++j) {
      if (cell[j] + 1 >= grid[j].size()) inside = false;
      else size *= grid[j][cell[j] + 1] - grid[j][cell[j]];
    }
    if (inside) {
      covering.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        bool reaches = true;
        for (std::size_t j = 0; j < d && reaches; ++j) reaches = !(points[i][j] < grid[j][cell[j] + 1]);
        if (reaches) covering.push_back(i);
      }
      visit(size, covering);
    }
    std::size_t j = 0;
    for (; j < d; ++j) {
      if (++cell[j] + 1 < grid[j].size()) break;
      cell[j] = 0;
    }
    if (j == d) break;
  }
}

}  // namespace

double bruteForceVolume(const std::vector<Values>& points, const Values& reference) {
  double volume = 0.0;
  forEachCell(points, reference, [&](double size, const std::vector<std::size_t>& covering) {
    if (!covering.empty()) volume += size;
  });
  return volume;
}

std::vector<double> bruteForceContributions(const std::vector<Values>& points, const Values& reference) {
  std::vector<double> contributions(points.size(), 0.0);
  forEachCell(points, reference, [&](double size, const std::vector<std::size_t>& covering) {
    if (covering.size() == 1) contributions[covering[0]] += size;
  });
  return contributions;
}

std::vector<Values> randomIntegerFront(std::mt19937_64& random, int objectives, int count, int top) {
  std::vector<Values> points;
  for (int i = 0; i < count; ++i) {
    // Now and then repeat an earlier point, so duplicates are common.
    if (!points.empty() && random() % 5 == 0) {
      points.push_back(points[random() % points.size()]);
      continue;
    }
    Values p(static_cast<std::size_t>(objectives));
    for (double& v : p) v = static_cast<double>(random() % static_cast<unsigned>(top + 1));
    points.push_back(p);
  }
  return points;
}

std::vector<Values> withCoveredAndRepeated(std::vector<Values> points) {
  Values covered = points[points.size() / 2];
  for (double& v : covered) v *= 0.75;
  points.push_back(covered);
  points.push_back(points[points.size() / 3]);
  return points;
}

std::vector<Values> mixedFront(std::mt19937_64& random, int objectives, int count, bool infinities) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Values> pool(static_cast<std::size_t>(objectives));
  for (Values& values : pool) {
    for (int k = 0; k < 1 + count / 2; ++k) values.push_back(0.1 + unit(random));
  }
  std::vector<Values> points;
  for (int i = 0; i < count; ++i) {
    const auto kind = random() % 8;
    if (!points.empty() && kind == 0) {
      points.push_back(points[random() % points.size()]);
      continue;
    }
    Values p(static_cast<std::size_t>(objectives));
    if (!points.empty() && kind == 1) {
      p = points[random() % points.size()];
      for (double& v : p) v = random() % 2 == 0 ? v * 0.75 : v;
    } else {
      for (std::size_t j = 0; j < p.size(); ++j) p[j] = pool[j][random() % pool[j].size()];
    }
    if (infinities && random() % 16 == 0) p[random() % p.size()] = random() % 4 == 0 ? -kInf : kInf;
    points.push_back(p);
  }
  return points;
}

std::string hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::vector<double> rowsOf(const std::vector<Values>& points) {
  std::vector<double> rows;
  for (const Values& p : points) rows.insert(rows.end(), p.begin(), p.end());
  return rows;
}

std::vector<double> sphericalRows(int objectives, int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  std::vector<double> rows;
  for (int i = 0; i < count; ++i) {
    std::vector<double> g(static_cast<std::size_t>(objectives));
    double norm = 0.0;
    for (double& v : g) {
      v = std::fabs(normal(random));
      norm += v * v;
    }
    for (const double v : g) rows.push_back(v / std::sqrt(norm));
  }
  return rows;
}

std::string sphereText(int objectives, int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::vector<double> v(static_cast<std::size_t>(objectives));
    double norm = 0.0;
    for (double& x : v) {
      x = unit(random) + 1e-3;
      norm += x * x;
    }
    for (const double x : v) text += std::to_string(x / std::sqrt(norm)) + " ";
    text += "\n";
  }
  return text;
}

}  // namespace hypervolume::testing
