// R's arguments as the library's entries take them. R keeps a matrix by
// columns and a data frame as a list of columns, where the entries take a
// front row by row: the one copy made here is that transposition. The
// minimised objectives go to the library as flags (Options::minimised),
// which negates them and words its refusals and warnings for them. Every
// refusal is an exception for the caller's R error, in the library's words
// where the library has them.
#pragma once

#include <Rcpp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace hypervolume::r {

// A front and its reference point as the entries take them.
struct EntryFront {
  std::unique_ptr<double[]> values;  // pointCount rows of valueCount values
  std::vector<double> reference;     // valueCount values
  std::int32_t pointCount = 0;
  std::int32_t valueCount = 0;
  std::unique_ptr<bool[]> minimised;  // valueCount flags, set where an objective is minimised
};

// x, a numeric matrix or a data frame of numeric columns (one row a
// point); ref, NULL for the origin or one number per column; maximise,
// one logical or one per column. Refuses any other x, a factor or other
// non-numeric column, a wrong reference length
// (referenceCountMessage), and an NA or NaN among the values, then in the
// reference ("Point 2, value 1 is NA"; a NaN in the library's words).
EntryFront entryFront(SEXP x, SEXP ref, SEXP maximise);

// TRUE or FALSE, refusing anything else: "fast must be TRUE or FALSE".
bool flag(SEXP value, const char* name);

// The entries' thread count: 0 (every core) for NULL, else a whole number
// from 1 to 2147483647.
int threadCount(SEXP threads);

// The number of points to keep: a whole number from 1 on, capped at the
// largest count the entries take (which keeps every point of any front).
std::int32_t keepCount(SEXP k);

// A limit of the bounds, `name` "within" or "seconds": 0 (none) for NULL,
// else one number the library takes, refused in its words with the value
// as R shows it ("within needs a number above 0 ..., not -1").
double boundsLimit(SEXP value, const char* name);

}  // namespace hypervolume::r
