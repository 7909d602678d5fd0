// The package's compiled entries, one per R function, registered with R as
// C_volume, C_contributions, C_least, C_bounds, C_select and C_read (and
// static here: the C
// names volume, select and read would stand for the C library's). Each
// returns list(value, warnings), or the text of its refusal: R code shows
// them (R/hypervolume.R), as conditions of the user's call, and where
// options(warn = 2) turns a warning into an error, no jump crosses a C++
// frame. An interrupt reaches R as Rcpp turns it back into one.
#include <R_ext/Rdynload.h>
#include <Rcpp.h>
#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>
#include <hypervolume/select.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "interrupt.h"

namespace hypervolume::r {
namespace {

// The options of a computation on `front`, its objectives oriented as the
// caller asked.
Options optionsOf(const EntryFront& front, SEXP fast, SEXP threads) {
  Options options;
  options.engine = flag(fast, "fast") ? Engine::kFast : Engine::kStandard;
  options.threads = threadCount(threads);
  options.minimised = front.minimised.get();
  return options;
}

// Runs compute(options) as runInterruptibly does, options.cancel set where
// `interruptible`; then the library's warning about points beyond the
// reference, or NULL.
template <typename Compute>
Rcpp::RObject computed(const EntryFront& front, const Options& options, bool interruptible, Compute compute) {
  runInterruptibly(interruptible, [&](const std::atomic<bool>* cancel) {
    Options own = options;
    own.cancel = cancel;
    compute(own);
  });
  const std::string warning = referenceWarning(front.values.get(), front.pointCount, front.valueCount,
                                               front.reference.data(), front.minimised.get());
  if (warning.empty()) return R_NilValue;
  return Rf_mkString(warning.c_str());
}

// Whether a computation that takes about a volume (per point, with
// `perPoint`) on this front may take long enough to interrupt.
bool mayTakeLongOn(const EntryFront& front, bool perPoint) {
  return mayTakeLong(front.pointCount, front.valueCount, perPoint);
}

// Both held by Rcpp (protected) while the list is allocated.
SEXP valueAndWarnings(const Rcpp::RObject& value, const Rcpp::RObject& warnings) {
  return Rcpp::List::create(value, warnings);
}

// body()'s value, or the text of what it threw; an interrupt goes on to
// Rcpp's END_RCPP, which hands it back to R.
template <typename Body>
SEXP entry(Body body) {
  BEGIN_RCPP
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Rf_mkString("Out of memory");
  } catch (const std::exception& error) {
    return Rf_mkString(error.what());
  }
  END_RCPP
}

// Records over the front's rows: the engines read values, never write them.
std::vector<Point> recordsOf(const EntryFront& front) {
  std::vector<Point> records(static_cast<std::size_t>(front.pointCount));
  const std::size_t stride = static_cast<std::size_t>(front.valueCount);
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = Point{front.values.get() + i * stride};
  return records;
}

// A front's points as a matrix, one row a point. A point's record may hold
// more values than the front's count: copied by row.
Rcpp::NumericMatrix matrixOf(const Front& front) {
  Rcpp::NumericMatrix matrix(front.pointCount, front.valueCount);
  const std::size_t rows = static_cast<std::size_t>(front.pointCount);
  const std::size_t columns = static_cast<std::size_t>(front.valueCount);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) matrix(i, j) = front.points[i].values[j];
  }
  return matrix;
}

// The reader's warnings about the file, in the command line's order: the
// misread tokens (with `strict` a refusal), then each front's lines with
// more values than it counts.
std::vector<std::string> readWarnings(const PointFile& file, bool strict) {
  std::vector<std::string> warnings;
  if (file.misreading().count > 0) {
    const std::string message = misreadingMessage(file.misreading());
    if (strict) throw ReadError(message, 0);
    warnings.push_back(message);
  }
  for (std::int32_t f = 0; f < file.list.frontCount; ++f) {
    const std::uint64_t longer = file.lines()[static_cast<std::size_t>(f)].longer;
    if (longer == 0) continue;
    const std::int32_t number = file.list.frontCount > 1 ? f + 1 : 0;
    warnings.push_back(ignoredValuesWarning(longer, file.list.fronts[f].valueCount, number));
  }
  return warnings;
}

std::string pathOf(SEXP path) {
  if (TYPEOF(path) != STRSXP || Rf_xlength(path) != 1 || STRING_ELT(path, 0) == NA_STRING) {
    throw std::invalid_argument("path must be one file name");
  }
  return Rf_translateChar(STRING_ELT(path, 0));
}

}  // namespace
}  // namespace hypervolume::r

using namespace hypervolume;
using namespace hypervolume::r;

extern "C" {

static SEXP volumeEntry(SEXP x, SEXP ref, SEXP maximise, SEXP fast, SEXP threads) {
  return entry([&] {
    const EntryFront front = entryFront(x, ref, maximise);
    const Options options = optionsOf(front, fast, threads);
    double result = 0.0;
    const Rcpp::RObject warning = computed(front, options, mayTakeLongOn(front, false), [&](const Options& own) {
      result = frontVolume(front.values.get(), front.pointCount, front.valueCount, front.reference.data(), own);
    });
    return valueAndWarnings(Rcpp::NumericVector::create(result), warning);
  });
}

// Scored as the command line's -c scores a front, the volume first: a front
// without a volume is refused as volume() refuses it, and one with a point
// below the reference for its contributions. `names` go on the result.
static SEXP contributionsEntry(SEXP x, SEXP ref, SEXP maximise, SEXP fast, SEXP threads, SEXP names) {
  return entry([&] {
    const EntryFront front = entryFront(x, ref, maximise);
    const Options options = optionsOf(front, fast, threads);
    Rcpp::NumericVector result(front.pointCount);
    double* const out = result.begin();
    std::int32_t least = -1;
    const Rcpp::RObject warning = computed(front, options, mayTakeLongOn(front, true), [&](const Options& own) {
      std::vector<Point> records = recordsOf(front);
      Front one{front.pointCount, front.valueCount, records.data()};
      const FrontScore score = scoreFronts(FrontList{1, &one}, front.reference.data(), true, own)[0];
      std::copy(score.contributions.begin(), score.contributions.end(), out);
      least = score.least;
    });
    if (std::any_of(out, out + front.pointCount, [](double c) { return std::isnan(c); })) {
      throw VolumeError(VolumeError::Reason::kUndefinedContribution);
    }
    if (TYPEOF(names) == STRSXP && Rf_xlength(names) == front.pointCount) result.names() = names;
    result.attr("least") = least < 0 ? NA_INTEGER : least + 1;
    return valueAndWarnings(result, warning);
  });
}

// list(row, contribution): the least contributor, counted from 1 and named
// by its row's name from `names` where x has them, as hv_contributions'
// attribute `least` names it; NA for both on an empty front.
static SEXP leastEntry(SEXP x, SEXP ref, SEXP maximise, SEXP fast, SEXP threads, SEXP names) {
  return entry([&] {
    const EntryFront front = entryFront(x, ref, maximise);
    const Options options = optionsOf(front, fast, threads);
    LeastContributor least;
    const Rcpp::RObject warning = computed(front, options, mayTakeLongOn(front, true), [&](const Options& own) {
      least = leastContributor(front.values.get(), front.pointCount, front.valueCount, front.reference.data(), own);
    });
    if (std::isnan(least.contribution)) throw VolumeError(VolumeError::Reason::kUndefinedContribution);
    const bool empty = least.index < 0;
    Rcpp::IntegerVector row = Rcpp::IntegerVector::create(empty ? NA_INTEGER : least.index + 1);
    if (!empty && TYPEOF(names) == STRSXP && Rf_xlength(names) == front.pointCount) {
      row.names() = Rcpp::CharacterVector::create(STRING_ELT(names, least.index));
    }
    const double contribution = empty ? NA_REAL : least.contribution;
    return valueAndWarnings(Rcpp::List::create(Rcpp::Named("row") = row, Rcpp::Named("contribution") = contribution),
                            warning);
  });
}

// c(lower, upper): certified bounds of the volume, refined until `within`
// or `seconds` stops them, or to the end. Always on a thread of its own:
// its time is the limits', not the front's size. Points below the
// reference are refused, so no warning comes.
static SEXP boundsEntry(SEXP x, SEXP ref, SEXP within, SEXP seconds, SEXP maximise, SEXP threads) {
  return entry([&] {
    BoundsLimits limits;
    limits.within = boundsLimit(within, "within");
    limits.seconds = boundsLimit(seconds, "seconds");
    const EntryFront front = entryFront(x, ref, maximise);
    Options options;
    options.threads = threadCount(threads);
    options.minimised = front.minimised.get();
    VolumeBounds found;
    const Rcpp::RObject warning = computed(front, options, true, [&](const Options& own) {
      found = frontVolumeBounds(front.values.get(), front.pointCount, front.valueCount, front.reference.data(),
                                limits, own);
    });
    return valueAndWarnings(Rcpp::NumericVector::create(found.lower, found.upper), warning);
  });
}

// The kept rows, ascending, counted from 1.
static SEXP selectEntry(SEXP x, SEXP k, SEXP ref, SEXP maximise, SEXP incremental, SEXP fast, SEXP threads) {
  return entry([&] {
    const EntryFront front = entryFront(x, ref, maximise);
    const std::int32_t keep = keepCount(k);
    const Greedy greedy = flag(incremental, "incremental") ? Greedy::kIncremental : Greedy::kDecremental;
    const Options options = optionsOf(front, fast, threads);
    Selection selection;
    const Rcpp::RObject warning = computed(front, options, mayTakeLongOn(front, true), [&](const Options& own) {
      selection = selectPoints(front.values.get(), front.pointCount, front.valueCount, front.reference.data(), keep,
                               greedy, own);
    });
    Rcpp::IntegerVector kept(static_cast<R_xlen_t>(selection.kept.size()));
    std::transform(selection.kept.begin(), selection.kept.end(), kept.begin(), [](std::int32_t i) { return i + 1; });
    return valueAndWarnings(kept, warning);
  });
}

// list(fronts, warnings): the file's one front as a matrix, or with `sets`
// a list of one matrix per front; warnings, a character vector.
static SEXP readEntry(SEXP path, SEXP sets, SEXP strict) {
  return entry([&]() -> SEXP {
    ReadOptions options;
    options.sets = flag(sets, "sets");
    const bool refuseMisreading = flag(strict, "strict");
    const PointFile file = readFile(pathOf(path).c_str(), options);
    const Rcpp::CharacterVector warnings = Rcpp::wrap(readWarnings(file, refuseMisreading));
    if (!options.sets) return Rcpp::List::create(matrixOf(file.list.fronts[0]), warnings);
    Rcpp::List fronts(file.list.frontCount);
    for (std::int32_t f = 0; f < file.list.frontCount; ++f) fronts[f] = matrixOf(file.list.fronts[f]);
    return Rcpp::List::create(fronts, warnings);
  });
}

}  // extern "C"

namespace {

// R calls an entry through the generic function pointer it registers;
// through void (*)() on the way, the one type any function pointer may be
// cast to without a word.
template <typename Function>
DL_FUNC registered(Function* entry) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(entry));
}

const R_CallMethodDef kEntries[] = {{"volume", registered(&volumeEntry), 5},
                                    {"contributions", registered(&contributionsEntry), 6},
                                    {"least", registered(&leastEntry), 6},
                                    {"bounds", registered(&boundsEntry), 6},
                                    {"select", registered(&selectEntry), 7},
                                    {"read", registered(&readEntry), 3},
                                    {nullptr, nullptr, 0}};

}  // namespace

extern "C" {

// What R calls when it loads the package's shared object.
void R_init_hypervolume(DllInfo* dll);

void R_init_hypervolume(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kEntries, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}

}  // extern "C"
