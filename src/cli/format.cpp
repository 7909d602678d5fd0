#include "cli/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace hypervolume::cli {
namespace {

// Longer than any "%1.10f" of a double (309 digits, the point, ten
// decimals, a sign) and any shortest form.
constexpr std::size_t kResultChars = 340;

}  // namespace

std::string formatResult(double value, Notation notation) {
  char text[kResultChars];
  if (notation == Notation::kPrecise) {
    // The buffer holds any double's shortest form, so this cannot fail.
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
  }
  const int length = std::snprintf(text, sizeof text, "%1.10f", value);
  return std::string(text, static_cast<std::size_t>(length));
}

bool showsFewDigits(double volume) {
  if (volume == 0.0 || !std::isfinite(volume)) return false;
  const std::string shown = formatResult(volume, Notation::kFixed);
  // Significant digits: from the first digit other than 0 to the end.
  int digits = 0;
  bool significant = false;
  for (const char c : shown) {
    if (c < '0' || c > '9') continue;
    significant = significant || c != '0';
    if (significant) ++digits;
  }
  return digits < 4;
}

}  // namespace hypervolume::cli
