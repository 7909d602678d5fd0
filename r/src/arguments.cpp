#include "arguments.h"

#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace hypervolume::r {
namespace {

constexpr double kMaxCount = std::numeric_limits<std::int32_t>::max();

const char* const kFrontShape =
    "x must be a numeric matrix or a data frame of numeric columns, one row a point (one point: matrix(x, nrow = 1))";

// A number in a message: NA, NaN and Inf as R writes them, any other as the
// shortest text that reads back to it (R's 7 digits would show
// 2.5000000000000004 as 2.5, which is a whole number no more than it).
std::string shown(double value) {
  if (std::isnan(value)) return R_IsNA(value) ? "NA" : "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// One column of x: R's doubles or integers, NA_INTEGER read as NA_REAL.
class Column {
 public:
  explicit Column(SEXP vector, std::size_t offset = 0)
      : real_(TYPEOF(vector) == REALSXP ? REAL(vector) + offset : nullptr),
        integer_(TYPEOF(vector) == INTSXP ? INTEGER(vector) + offset : nullptr) {}
  double operator[](std::size_t i) const {
    if (real_ != nullptr) return real_[i];
    return integer_[i] == NA_INTEGER ? NA_REAL : static_cast<double>(integer_[i]);
  }

 private:
  const double* real_;
  const int* integer_;
};

bool numeric(SEXP vector) { return (TYPEOF(vector) == REALSXP || TYPEOF(vector) == INTSXP) && !Rf_isFactor(vector); }

std::string columnName(SEXP frame, R_xlen_t j) {
  const SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
  const std::string number = "Column " + std::to_string(j + 1);
  if (TYPEOF(names) != STRSXP || STRING_ELT(names, j) == NA_STRING) return number;
  return number + " (\"" + Rf_translateChar(STRING_ELT(names, j)) + "\")";
}

// The columns of x, checked: a data frame's own vectors, or a matrix's
// stretches of pointCount values.
std::vector<Column> columnsOf(SEXP x, std::int32_t& pointCount) {
  std::vector<Column> columns;
  if (Rf_inherits(x, "data.frame")) {
    const R_xlen_t width = Rf_xlength(x);
    // R gives every data frame row names: as many as it has rows.
    pointCount = Rf_length(Rf_getAttrib(x, R_RowNamesSymbol));
    for (R_xlen_t j = 0; j < width; ++j) {
      const SEXP column = VECTOR_ELT(x, j);
      if (!numeric(column)) {
        const std::string what =
            Rf_isFactor(column) ? "a factor" : std::string(Rf_type2char(static_cast<SEXPTYPE>(TYPEOF(column))));
        throw std::invalid_argument(columnName(x, j) + " of x is " + what + ", not numeric");
      }
      if (Rf_xlength(column) != pointCount) throw std::invalid_argument(kFrontShape);
      columns.emplace_back(column);
    }
    return columns;
  }
  if (!Rf_isMatrix(x) || Rf_length(Rf_getAttrib(x, R_DimSymbol)) != 2) throw std::invalid_argument(kFrontShape);
  if (!numeric(x)) {
    throw std::invalid_argument(std::string("x must be numeric, not a ") +
                                Rf_type2char(static_cast<SEXPTYPE>(TYPEOF(x))) + " matrix");
  }
  pointCount = Rf_nrows(x);
  const std::size_t rows = static_cast<std::size_t>(pointCount);
  for (std::size_t j = 0; j < static_cast<std::size_t>(Rf_ncols(x)); ++j) columns.emplace_back(x, j * rows);
  return columns;
}

// One flag per objective: true where it is minimised.
std::unique_ptr<bool[]> minimisedColumns(SEXP maximise, std::int32_t valueCount) {
  const R_xlen_t given = Rf_xlength(maximise);
  if (TYPEOF(maximise) != LGLSXP || given == 0) {
    throw std::invalid_argument("maximise must be TRUE or FALSE, or one of them per objective");
  }
  if (given != 1 && given != valueCount) {
    throw std::invalid_argument("maximise must hold one logical per objective, " + std::to_string(valueCount) +
                                " here, not " + std::to_string(given));
  }
  const std::size_t width = static_cast<std::size_t>(valueCount);
  auto minimised = std::make_unique<bool[]>(width);
  for (std::size_t j = 0; j < width; ++j) {
    const int value = LOGICAL(maximise)[given == 1 ? 0 : static_cast<R_xlen_t>(j)];
    if (value == NA_LOGICAL) throw std::invalid_argument("maximise must be TRUE or FALSE, not NA");
    minimised[j] = value == 0;
  }
  return minimised;
}

// R's NA is a NaN to the library, which would call it one: the first NaN
// (points first, then the reference, as the library looks) is named as R
// names it when it is NA, and left to the library's words otherwise.
void refuseMissing(const EntryFront& front) {
  const std::size_t width = static_cast<std::size_t>(front.valueCount);
  const std::size_t count = static_cast<std::size_t>(front.pointCount) * width;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isnan(front.values[i])) continue;
    if (R_IsNA(front.values[i])) {
      throw std::invalid_argument("Point " + std::to_string(i / width + 1) + ", value " +
                                  std::to_string(i % width + 1) + " is NA");
    }
    break;
  }
  for (std::size_t j = 0; j < width; ++j) {
    if (R_IsNA(front.reference[j])) throw std::invalid_argument("Reference value " + std::to_string(j + 1) + " is NA");
  }
  refuseNaN(front.values.get(), front.pointCount, front.valueCount, front.reference.data());
}

}  // namespace

EntryFront entryFront(SEXP x, SEXP ref, SEXP maximise) {
  EntryFront front;
  const std::vector<Column> columns = columnsOf(x, front.pointCount);
  front.valueCount = static_cast<std::int32_t>(columns.size());
  if (front.pointCount > 0 && front.valueCount == 0) {
    throw std::invalid_argument("Every point needs at least one value");
  }
  const std::size_t width = columns.size();
  if (ref == R_NilValue) {
    front.reference.assign(width, 0.0);
  } else {
    if (!numeric(ref)) throw std::invalid_argument("ref must be numeric, or NULL for the origin");
    if (Rf_xlength(ref) != front.valueCount) throw std::invalid_argument(referenceCountMessage(front.valueCount));
    const Column given(ref);
    for (std::size_t j = 0; j < width; ++j) front.reference.push_back(given[j]);
  }
  front.minimised = minimisedColumns(maximise, front.valueCount);
  const std::size_t rows = static_cast<std::size_t>(front.pointCount);
  front.values = std::make_unique_for_overwrite<double[]>(rows * width);
  bool missing = false;
  for (std::size_t j = 0; j < width; ++j) {
    for (std::size_t i = 0; i < rows; ++i) {
      const double value = columns[j][i];
      missing = missing || std::isnan(value);
      front.values[i * width + j] = value;
    }
  }
  if (missing || std::any_of(front.reference.begin(), front.reference.end(), [](double v) { return std::isnan(v); })) {
    refuseMissing(front);
  }
  return front;
}

bool flag(SEXP value, const char* name) {
  if (TYPEOF(value) != LGLSXP || Rf_xlength(value) != 1 || LOGICAL(value)[0] == NA_LOGICAL) {
    throw std::invalid_argument(std::string(name) + " must be TRUE or FALSE");
  }
  return LOGICAL(value)[0] != 0;
}

namespace {

// A whole number given as one R number, integer or double, else the
// refusal "NAME must be a whole number<also>, not V".
double wholeNumber(SEXP value, const char* name, const char* also) {
  const std::string refusal = std::string(name) + " must be a whole number" + also;
  if (!numeric(value) || Rf_xlength(value) != 1) throw std::invalid_argument(refusal);
  const double number = Column(value)[0];
  if (!std::isfinite(number) || number != std::trunc(number)) {
    throw std::invalid_argument(refusal + ", not " + shown(number));
  }
  return number;
}

}  // namespace

int threadCount(SEXP threads) {
  if (threads == R_NilValue) return 0;
  const double count = wholeNumber(threads, "threads", " or NULL");
  if (count < 1) throw std::invalid_argument("threads must be at least 1, or NULL for all cores, not " + shown(count));
  if (count > kMaxCount) throw std::invalid_argument("threads must be at most 2147483647, not " + shown(count));
  return static_cast<int>(count);
}

std::int32_t keepCount(SEXP k) {
  const double count = wholeNumber(k, "k", "");
  if (count < 1) throw std::invalid_argument("k must be at least 1, not " + shown(count));
  return static_cast<std::int32_t>(std::min(count, kMaxCount));
}

double boundsLimit(SEXP value, const char* name) {
  if (value == R_NilValue) return 0.0;
  if (!numeric(value) || Rf_xlength(value) != 1) {
    throw std::invalid_argument(std::string(name) + " must be one number, or NULL");
  }
  const double limit = Column(value)[0];
  const std::string refusal = boundsLimitRefusal(name, limit);
  if (!refusal.empty()) throw std::invalid_argument(refusal + ", not " + shown(limit));
  return limit;
}

}  // namespace hypervolume::r
