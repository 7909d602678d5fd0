// Generated fronts; the shapes and the method are described in fronts.h.
#include "fronts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tuple>

namespace hypervolume::bench {
namespace {

// Rounds of drawing replacements before giving up. One round is the rule;
// a second is already rare.
constexpr int kMaxRounds = 64;

// The strictly increasing piecewise-linear map h of [0, 1] onto itself with
// knots at x = j / kRandomKnots, which `random` inverts in every objective.
struct PiecewiseMap {
  double knots[kRandomKnots + 1];  // h(j / kRandomKnots): 0, rising, 1

  // Slopes vary by a factor of up to 21 between pieces: curved enough to
  // differ from the regular shapes, never flat, so h stays invertible.
  explicit PiecewiseMap(Random& random) {
    double rise[kRandomKnots];
    double total = 0.0;
    for (double& r : rise) {
      r = 0.05 + random.uniform();
      total = total + r;
    }
    knots[0] = 0.0;
    double sum = 0.0;
    for (int j = 1; j < kRandomKnots; ++j) {
      sum = sum + rise[j - 1];
      knots[j] = sum / total;
    }
    knots[kRandomKnots] = 1.0;
  }

  // h^-1(s) for s in [0, 1].
  double inverse(double s) const {
    int j = 0;
    while (j + 1 < kRandomKnots && s >= knots[j + 1]) ++j;
    const double within = (s - knots[j]) / (knots[j + 1] - knots[j]);
    const double x = (static_cast<double>(j) + within) / static_cast<double>(kRandomKnots);
    return std::clamp(x, 0.0, 1.0);
  }
};

// One point uniform on the simplex: the gaps between d-1 sorted uniforms.
// The uniforms are multiples of 2^-53 in [0, 1), so every gap is exact and
// the values sum to exactly 1.
void drawSimplex(Random& random, int d, double* out, std::vector<double>& cuts) {
  cuts.resize(static_cast<std::size_t>(d) - 1);
  for (double& c : cuts) c = random.uniform();
  std::sort(cuts.begin(), cuts.end());
  double previous = 0.0;
  for (int i = 0; i + 1 < d; ++i) {
    out[i] = cuts[static_cast<std::size_t>(i)] - previous;
    previous = cuts[static_cast<std::size_t>(i)];
  }
  out[d - 1] = 1.0 - previous;
}

// One point on the non-negative part of the unit sphere, uniformly: the
// absolute values of a Gaussian vector, normalised.
void drawSphere(Random& random, int d, double* out) {
  for (;;) {
    double squares = 0.0;
    for (int i = 0; i < d; ++i) {
      out[i] = std::fabs(random.normal());
      squares = squares + out[i] * out[i];
    }
    if (squares > 0.0) {
      const double norm = std::sqrt(squares);
      // Rounding may put a lone large value a hair above 1.
      for (int i = 0; i < d; ++i) out[i] = std::min(out[i] / norm, 1.0);
      return;
    }
  }
}

// The two intervals of [0, 1] on which the front of disconnected patches
// lies in each of its first d - 1 objectives: where f (1 + sin(3 pi f))
// increases and no value of f outside reaches as high for a smaller f.
constexpr double kPatchIntervals[2][2] = {{0.0, 0.2514118360889}, {0.6316265307000, 0.8594008566585}};

// f uniform on the union of the patch intervals.
double drawPatchValue(Random& random) {
  const double first = kPatchIntervals[0][1] - kPatchIntervals[0][0];
  const double second = kPatchIntervals[1][1] - kPatchIntervals[1][0];
  const double u = random.uniform() * (first + second);
  return u < first ? kPatchIntervals[0][0] + u : kPatchIntervals[1][0] + (u - first);
}

// The curve: x_1 = 1 - t, x_i = t^((i + 1) / 2) = sqrt(t)^(i + 1), by products.
void drawCurve(Random& random, int d, double* out) {
  const double t = random.uniform();
  const double root = std::sqrt(t);
  out[0] = 1.0 - t;
  double power = t;  // sqrt(t)^2
  for (int i = 1; i < d; ++i) {
    power = power * root;
    out[i] = power;
  }
}

// The curve with a constant objective and the first one repeated in the
// last, from four objectives (d - 2 of them free).
void drawRidge(Random& random, int d, double* out) {
  drawCurve(random, d, out);
  if (d < 4) return;
  out[d / 2] = 0.5;
  out[d - 1] = out[0];
}

// A surface of two degrees of freedom: s on the simplex of three objectives,
// each objective a power of one of s's values (no point dominates another,
// since of two points each has the larger of some s_k).
void drawSheet(Random& random, int d, double* out, std::vector<double>& cuts) {
  double s[3];
  drawSimplex(random, 3, s, cuts);
  for (int i = 0; i < d; ++i) {
    const double base = s[i % 3];
    double power = base;
    for (int k = 0; k < i / 3; ++k) power = power * base;
    out[i] = power;
  }
}

// The patches, from the test problem's front (minimised, its distance term at
// its optimum), turned to maximisation and scaled into the unit cube.
void drawPatches(Random& random, int d, double* out) {
  constexpr double kPi = 3.14159265358979323846;
  double sum = 0.0;
  for (int i = 0; i + 1 < d; ++i) {
    const double f = drawPatchValue(random);
    out[i] = 1.0 - f;
    sum = sum + f * (1.0 + std::sin(3.0 * kPi * f));
  }
  out[d - 1] = sum / (2.0 * static_cast<double>(d - 1));
}

class Sampler {
 public:
  Sampler(Shape shape, int d, Random& random) : shape_(shape), d_(d), random_(random) {
    if (shape == Shape::kRandom) {
      for (int i = 0; i < d; ++i) maps_.emplace_back(random);
    }
  }

  void draw(double* out) {
    switch (shape_) {
      case Shape::kSpherical:
        drawSphere(random_, d_, out);
        return;
      case Shape::kSagging:
        drawSphere(random_, d_, out);
        for (int i = 0; i < d_; ++i) out[i] = 1.0 - out[i];
        return;
      case Shape::kCurve:
        drawCurve(random_, d_, out);
        return;
      case Shape::kPatches:
        drawPatches(random_, d_, out);
        return;
      case Shape::kRidge:
        drawRidge(random_, d_, out);
        return;
      case Shape::kSheet:
        drawSheet(random_, d_, out, cuts_);
        return;
      default:
        break;
    }
    drawSimplex(random_, d_, out, cuts_);
    switch (shape_) {
      case Shape::kLinear:
        break;
      case Shape::kConcave:
        for (int i = 0; i < d_; ++i) out[i] = std::sqrt(std::sqrt(out[i]));
        break;
      case Shape::kConvex:
        for (int i = 0; i < d_; ++i) out[i] = out[i] * out[i];
        break;
      case Shape::kRandom:
        for (int i = 0; i < d_; ++i) out[i] = maps_[static_cast<std::size_t>(i)].inverse(out[i]);
        break;
      case Shape::kPlane:
        for (int i = 0; i < d_; ++i) out[i] = 1.0 - out[i];
        break;
      case Shape::kMixed:
        // t = 1 - s: sagging 1 - sqrt(s), bulging sqrt((1 - s) (1 + s)).
        for (int i = 0; i < d_; ++i) {
          out[i] = i < (d_ + 1) / 2 ? 1.0 - std::sqrt(out[i]) : std::sqrt((1.0 - out[i]) * (1.0 + out[i]));
        }
        break;
      case Shape::kSpherical:
      case Shape::kSagging:
      case Shape::kCurve:
      case Shape::kPatches:
      case Shape::kRidge:
      case Shape::kSheet:
        break;
    }
  }

 private:
  Shape shape_;
  int d_;
  Random& random_;
  std::vector<PiecewiseMap> maps_;
  std::vector<double> cuts_;
};

// Which rows to keep so that none weakly dominates another: a row goes when
// an earlier row of the scan order is at least as large in every value. Ties
// in the order fall to the row index, so the choice among equal rows is the
// same with every standard library.
std::vector<char> keepNonDominated(const std::vector<double>& values, int d) {
  const std::size_t m = values.size() / static_cast<std::size_t>(d);
  const auto row = [&](std::size_t i) { return values.data() + i * static_cast<std::size_t>(d); };
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<char> keep(m, 0);

  if (d == 2) {
    // Scan by first value, largest first: a row is dominated exactly when an
    // earlier one reaches at least as high in the second value.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (row(a)[0] != row(b)[0]) return row(a)[0] > row(b)[0];
      if (row(a)[1] != row(b)[1]) return row(a)[1] > row(b)[1];
      return a < b;
    });
    double highest = -std::numeric_limits<double>::infinity();
    for (const std::size_t i : order) {
      if (row(i)[1] > highest) {
        keep[i] = 1;
        highest = row(i)[1];
      }
    }
    return keep;
  }

  if (d == 3) {
    // Scan by third value, largest first, then by the second and the first:
    // a row is dominated exactly when an earlier one reaches at least as far
    // in the first two values, which the staircase of the kept rows (first
    // value ascending, second descending) answers with its first entry at or
    // beyond the row's first value. m log m, for fronts of millions.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      for (int j = 2; j >= 0; --j) {
        if (row(a)[j] != row(b)[j]) return row(a)[j] > row(b)[j];
      }
      return a < b;
    });
    std::map<double, double> staircase;
    for (const std::size_t i : order) {
      const double x = row(i)[0];
      const double y = row(i)[1];
      auto beyond = staircase.lower_bound(x);
      if (beyond != staircase.end() && beyond->second >= y) continue;
      keep[i] = 1;
      // The kept rows that this one reaches beyond leave the staircase.
      auto first = beyond;
      if (first != staircase.end() && first->first == x) ++first;
      auto covered = first;
      while (covered != staircase.begin() && std::prev(covered)->second <= y) --covered;
      staircase.erase(covered, first);
      staircase[x] = y;
    }
    return keep;
  }

  // Scan by sum, largest first, then lexicographically, largest first: a row
  // at least as large in every value has at least the same rounded sum
  // (rounded addition is monotone) and, on an equal sum, is lexicographically
  // larger, so it comes earlier. Comparing with the kept rows only suffices,
  // since dominance is transitive.
  std::vector<double> sums(m);
  for (std::size_t i = 0; i < m; ++i) {
    double s = 0.0;
    for (int j = 0; j < d; ++j) s = s + row(i)[j];
    sums[i] = s;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (sums[a] != sums[b]) return sums[a] > sums[b];
    for (int j = 0; j < d; ++j) {
      if (row(a)[j] != row(b)[j]) return row(a)[j] > row(b)[j];
    }
    return a < b;
  });
  std::vector<double> kept;  // the kept rows, contiguous for the inner loop
  kept.reserve(values.size());
  std::size_t keptCount = 0;
  for (const std::size_t i : order) {
    const double* x = row(i);
    bool dominated = false;
    for (std::size_t k = 0; k < keptCount && !dominated; ++k) {
      const double* y = kept.data() + k * static_cast<std::size_t>(d);
      int j = 0;
      while (j < d && y[j] >= x[j]) ++j;
      dominated = j == d;
    }
    if (!dominated) {
      keep[i] = 1;
      kept.insert(kept.end(), x, x + d);
      ++keptCount;
    }
  }
  return keep;
}

}  // namespace

std::string_view shapeName(Shape shape) {
  switch (shape) {
    case Shape::kRandom:
      return "random";
    case Shape::kLinear:
      return "linear";
    case Shape::kSpherical:
      return "spherical";
    case Shape::kConcave:
      return "concave";
    case Shape::kConvex:
      return "convex";
    case Shape::kSagging:
      return "sagging";
    case Shape::kPlane:
      return "plane";
    case Shape::kCurve:
      return "curve";
    case Shape::kPatches:
      return "patches";
    case Shape::kMixed:
      return "mixed";
    case Shape::kRidge:
      return "ridge";
    case Shape::kSheet:
      return "sheet";
  }
  return "?";
}

std::optional<Shape> parseShape(std::string_view name) {
  for (const Shape shape : kShapes) {
    if (shapeName(shape) == name) return shape;
  }
  return std::nullopt;
}

double Random::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

double Random::normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  for (;;) {
    const double u = 2.0 * uniform() - 1.0;
    const double v = 2.0 * uniform() - 1.0;
    const double s = u * u + v * v;
    if (s > 0.0 && s < 1.0) {
      const double factor = std::sqrt(-2.0 * std::log(s) / s);
      spare_ = v * factor;
      hasSpare_ = true;
      return u * factor;
    }
  }
}

std::vector<double> generateValues(Shape shape, int objectives, int points, std::uint64_t seed) {
  if (objectives < 2) throw std::invalid_argument("a front needs at least 2 objectives");
  if (points < 0) throw std::invalid_argument("the number of points cannot be negative");
  const std::size_t d = static_cast<std::size_t>(objectives);
  const std::size_t m = static_cast<std::size_t>(points);

  Random random(seed);
  Sampler sampler(shape, objectives, random);
  std::vector<double> values;
  values.reserve(m * d);
  for (int round = 0; values.size() < m * d; ++round) {
    if (round == kMaxRounds) {
      throw std::runtime_error("could not draw " + std::to_string(points) + " distinct points");
    }
    const std::size_t have = values.size() / d;
    values.resize(m * d);
    for (std::size_t i = have; i < m; ++i) sampler.draw(values.data() + i * d);
    // Keep the survivors in drawing order; the next round draws the rest.
    const std::vector<char> keep = keepNonDominated(values, objectives);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m; ++i) {
      if (!keep[i]) continue;
      if (kept != i) std::copy_n(values.data() + i * d, d, values.data() + kept * d);
      ++kept;
    }
    values.resize(kept * d);
  }
  return values;
}

bool mutuallyNonDominated(const std::vector<double>& values, int objectives) {
  const std::vector<char> keep = keepNonDominated(values, objectives);
  return std::all_of(keep.begin(), keep.end(), [](char k) { return k != 0; });
}

GeneratedFront::GeneratedFront(Shape shape, int objectives, int points, std::uint64_t seed)
    : objectives_(objectives),
      values_(generateValues(shape, objectives, points, seed)) {
  drawn_.reserve(static_cast<std::size_t>(points));
  for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
    drawn_.push_back(Point{values_.data() + i * static_cast<std::size_t>(objectives)});
  }
  points_ = drawn_;
}

Front GeneratedFront::front() {
  return Front{static_cast<std::int32_t>(points_.size()), objectives_, points_.data()};
}

void GeneratedFront::restoreOrder() { std::copy(drawn_.begin(), drawn_.end(), points_.begin()); }

GeneratedFront& cachedFront(Shape shape, int objectives, int points) {
  static std::map<std::tuple<Shape, int, int>, std::unique_ptr<GeneratedFront>> cache;
  auto& slot = cache[{shape, objectives, points}];
  if (!slot) slot = std::make_unique<GeneratedFront>(shape, objectives, points, 1);
  return *slot;
}

bool writeValues(std::FILE* out, const std::vector<double>& values, int objectives) {
  const std::size_t d = static_cast<std::size_t>(objectives);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const char* separator = (i + 1) % d == 0 ? "\n" : " ";
    if (std::fprintf(out, "%.17g%s", values[i], separator) < 0) return false;
  }
  return std::fflush(out) == 0 && !std::ferror(out);
}

bool parseCount(const char* text, long long low, long long high, long long& out) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace hypervolume::bench
