// The compiled part of the Python module, hypervolume._core: what users
// pass in (anything numpy.asarray takes, the orientation, the engine and
// the thread count), checked and converted here in the package's words,
// the library entry's result out, and the library's warning shown at the
// caller's line. The package's __init__.py holds the documented functions,
// which hand their arguments on as they came. The library's exceptions map
// onto Python's (invalid_argument and domain_error, so VolumeError, are
// ValueError and bad_alloc MemoryError by pybind11's own rules; a ReadError
// is OSError or ValueError). Only the public interface is used.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>
#include <hypervolume/select.h>
#include <hypervolume/watch.h>

namespace py = pybind11;

namespace hypervolume {
namespace {

// An array that is already C-contiguous float64 is taken as it is, without
// a copy; anything else is converted into a new one.
using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;
using ExactValues = py::array_t<double, py::array::c_style>;

constexpr py::ssize_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// What the checks look for, taken once when the module loads and held for
// the interpreter's life (NumPy and collections.abc stay loaded).
struct Lookups {
  PyObject* asarray = nullptr;   // numpy.asarray
  PyObject* float64 = nullptr;   // numpy.float64
  PyObject* numpyBool = nullptr; // numpy.bool_
  PyObject* ndarray = nullptr;   // numpy.ndarray
  PyObject* sequence = nullptr;  // collections.abc.Sequence
};
Lookups lookups;

std::string reprOf(const py::handle& value) { return py::repr(value).cast<std::string>(); }
std::string textOf(const py::handle& value) { return py::str(value).cast<std::string>(); }

bool isInstance(const py::handle& value, PyObject* type) {
  const int is = PyObject_IsInstance(value.ptr(), type);
  if (is < 0) throw py::error_already_set();
  return is == 1;
}

// True or False, Python's or NumPy's.
bool isBool(const py::handle& value) { return PyBool_Check(value.ptr()) || isInstance(value, lookups.numpyBool); }

// value as a bool: True or False (NumPy's too), nothing else, so that
// fast="yes" or fast=None is not quietly taken for True or False.
bool flagOf(const char* name, const py::handle& value) {
  if (value.ptr() == Py_True) return true;
  if (value.ptr() == Py_False) return false;
  if (isInstance(value, lookups.numpyBool)) return PyObject_IsTrue(value.ptr()) == 1;
  throw py::type_error(std::string(name) + " must be True or False, not " + reprOf(value));
}

// value as a whole number (NumPy's too) that is not a bool, else TypeError
// in the module's words, "<name> must be <kind>, not <value>".
py::int_ wholeNumber(const char* name, const py::handle& value, const char* kind) {
  if (!isBool(value)) {
    PyObject* const index = PyNumber_Index(value.ptr());
    if (index != nullptr) return py::reinterpret_steal<py::int_>(index);
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
  }
  throw py::type_error(std::string(name) + " must be " + kind + ", not " + reprOf(value));
}

// The entry's thread count: 0 for all cores (None).
int threadCountOf(const py::handle& threads) {
  if (threads.is_none()) return 0;
  const py::int_ count = wholeNumber("threads", threads, "a whole number or None");
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(count.ptr(), &overflow);
  if (overflow < 0 || (overflow == 0 && value < 1)) {
    throw py::value_error("threads must be at least 1, or None for all cores, not " + textOf(count));
  }
  if (overflow > 0 || value > kMaxCount) {
    throw py::value_error("threads must be at most " + std::to_string(kMaxCount) + ", not " +
                          textOf(count));
  }
  return static_cast<int>(value);
}

// The point of the first length that differs from the first point's, as
// the package words it, or empty (points not a sequence of sequences).
std::string raggedMessage(const py::handle& points) {
  std::vector<py::ssize_t> lengths;
  try {
    for (const py::handle point : py::iter(points)) lengths.push_back(static_cast<py::ssize_t>(py::len(point)));
  } catch (const py::error_already_set& error) {
    if (!error.matches(PyExc_TypeError)) throw;
    return "";
  }
  for (std::size_t i = 1; i < lengths.size(); ++i) {
    if (lengths[i] == lengths[0]) continue;
    const auto values = [](py::ssize_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); };
    return "Point " + std::to_string(i + 1) + " has " + values(lengths[i]) + ", not the " +
           std::to_string(lengths[0]) + " of point 1";
  }
  return "";
}

// value as numpy.asarray(value, dtype=numpy.float64) gives it; a ragged
// front is refused naming its first point of another length.
py::array asFloatArray(const py::handle& value, bool front) {
  if (py::isinstance<ExactValues>(value)) return py::reinterpret_borrow<py::array>(value);
  PyObject* const array = PyObject_CallFunctionObjArgs(lookups.asarray, value.ptr(), lookups.float64, nullptr);
  if (array != nullptr) return py::reinterpret_steal<py::array>(array);
  py::error_already_set error;
  if (front && error.matches(PyExc_ValueError)) {
    const std::string message = raggedMessage(value);
    if (!message.empty()) {
      py::raise_from(error, PyExc_ValueError, message.c_str());
      throw py::error_already_set();
    }
  }
  throw error;
}

// C-contiguous float64, as the entries read it (a copy only where the
// array is not already).
Values contiguous(const py::array& array) {
  Values values = Values::ensure(array);
  if (!values) throw std::bad_alloc();
  return values;
}

// One flag per objective, set where it is minimised, from `maximise`: one
// bool for every objective, or a sequence of one bool each. Null where
// every objective is maximised.
std::unique_ptr<bool[]> minimisedOf(const py::handle& maximise, std::int32_t objectives) {
  const std::size_t width = static_cast<std::size_t>(objectives);
  if (isBool(maximise)) {
    if (PyObject_IsTrue(maximise.ptr()) == 1) return nullptr;
    auto every = std::make_unique<bool[]>(width);
    std::fill(every.get(), every.get() + width, true);
    return every;
  }
  if (PyUnicode_Check(maximise.ptr()) || PyBytes_Check(maximise.ptr()) ||
      !(isInstance(maximise, lookups.sequence) || isInstance(maximise, lookups.ndarray))) {
    throw py::type_error(std::string("maximise must be a bool or a sequence of bools, not ") +
                         Py_TYPE(maximise.ptr())->tp_name);
  }
  const py::list flags = py::reinterpret_steal<py::list>(PySequence_List(maximise.ptr()));
  if (!flags) throw py::error_already_set();
  for (const py::handle flag : flags) {
    if (!isBool(flag)) {
      throw py::type_error("maximise must be a bool or a sequence of bools, not one holding " + reprOf(flag));
    }
  }
  if (static_cast<std::size_t>(flags.size()) != width) {
    throw py::value_error("maximise must hold one bool per objective, " + std::to_string(objectives) +
                          " here, not " + std::to_string(flags.size()));
  }
  auto minimised = std::make_unique<bool[]>(width);
  for (std::size_t j = 0; j < width; ++j) minimised[j] = PyObject_IsTrue(flags[j].ptr()) != 1;
  return minimised;
}

std::int32_t count(py::ssize_t size, const char* what) {
  if (size > kMaxCount) {
    throw std::invalid_argument(std::string("The front has more than ") + std::to_string(kMaxCount) + " " + what);
  }
  return static_cast<std::int32_t>(size);
}

// A front and its reference point as the library's entries take them,
// from what the caller passed: the values float64 and C-contiguous, one
// point a row (a 1-D array is one point, an empty one an empty front as
// wide as the reference point), the reference point the origin when None,
// the orientation as flags. Made in two steps, so that the refusals come in
// the package's order: the conversions and the orientation first, the
// shapes once the other arguments are checked.
class EntryFront {
 public:
  EntryFront(const py::handle& points, const py::handle& ref, const py::handle& maximise)
      : points_(asFloatArray(points, true)) {
    const bool none = ref.is_none();
    if (!none) reference_ = asFloatArray(ref, false);
    ndim_ = points_.ndim();
    if (ndim_ == 1) {
      const py::ssize_t size = points_.size();
      shape_[0] = size > 0 ? 1 : 0;
      shape_[1] = size > 0 ? size : (none ? 0 : py::reinterpret_borrow<py::array>(reference_).size());
    } else if (ndim_ == 2) {
      shape_[0] = points_.shape(0);
      shape_[1] = points_.shape(1);
    }
    const bool rows = ndim_ == 1 || ndim_ == 2;
    if (none) origin_.assign(rows ? static_cast<std::size_t>(shape_[1]) : 0, 0.0);
    minimised_ = minimisedOf(maximise, rows ? count(shape_[1], "values per point") : 0);
  }

  // Refuses what the entries cannot be given: anything but one point or
  // rows of points, counts beyond int32, a reference point of another
  // length, points without values.
  void check() {
    if (ndim_ != 1 && ndim_ != 2) {
      throw std::invalid_argument("points must be a 2-D array, one row a point (or 1-D for one point), not " +
                                  std::to_string(ndim_) + "-D");
    }
    pointCount_ = count(shape_[0], "points");
    valueCount_ = count(shape_[1], "values per point");
    if (reference_) {
      const auto reference = py::reinterpret_borrow<py::array>(reference_);
      if (reference.ndim() != 1 || reference.shape(0) != shape_[1]) {
        throw std::invalid_argument(referenceCountMessage(valueCount_));
      }
    }
    if (pointCount_ > 0 && valueCount_ == 0) throw std::invalid_argument("Every point needs at least one value");
    const Values values = contiguous(points_);
    values_ = values.data();
    held_[0] = values;
    if (reference_) {
      const Values reference = contiguous(py::reinterpret_borrow<py::array>(reference_));
      referenceValues_ = reference.data();
      held_[1] = reference;
    } else {
      referenceValues_ = origin_.data();
    }
  }

  const double* values() const { return values_; }
  const double* reference() const { return referenceValues_; }
  std::int32_t pointCount() const { return pointCount_; }
  std::int32_t valueCount() const { return valueCount_; }
  const bool* minimised() const { return minimised_.get(); }

  // The options of a computation on this front.
  Options options(bool fast, int threads) const {
    Options options;
    options.threads = threads;
    options.engine = fast ? Engine::kFast : Engine::kStandard;
    options.minimised = minimised_.get();
    return options;
  }

  // The library's warning about points beyond the reference point, shown
  // at the line that called the package's function (two frames up: the
  // package's function, then its caller).
  void warnBeyondReference() const {
    const std::string text = referenceWarning(values(), pointCount_, valueCount_, reference(), minimised());
    if (!text.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 2) != 0) throw py::error_already_set();
  }

 private:
  // py::object, not py::array, whose default is a new empty array.
  py::array points_;
  py::object reference_;
  py::ssize_t ndim_ = 0;
  py::ssize_t shape_[2] = {0, 0};
  std::vector<double> origin_;
  std::unique_ptr<bool[]> minimised_;
  py::object held_[2];  // the contiguous arrays that values_ and referenceValues_ point into
  const double* values_ = nullptr;
  const double* referenceValues_ = nullptr;
  std::int32_t pointCount_ = 0;
  std::int32_t valueCount_ = 0;
};

// Fronts up to this many points (by objectives, at least 1) take a few
// milliseconds at most, even spherical ones, where a thread of their own
// costs about 0.1 ms: they are computed on the calling thread, at once, well
// before a person's Ctrl-C would be seen. Contributions take about a volume
// per point, and count their points twice.
constexpr std::int32_t kInlinePoints[] = {50000, 50000, 50000, 500, 200, 100, 40};
constexpr std::int32_t kInlinePointsBeyond = 16;

bool computedInline(std::int32_t pointCount, std::int32_t valueCount, bool contributions) {
  const std::int64_t points = std::int64_t{pointCount} * (contributions ? 2 : 1);
  const std::size_t objectives = static_cast<std::size_t>(valueCount);
  return points <= (objectives < std::size(kInlinePoints) ? kInlinePoints[objectives] : kInlinePointsBeyond);
}
// Runs compute(cancel) with the GIL released (the entries keep their state
// per thread: Python threads may compute at once). A front that may take
// longer than computedInline allows is computed on a thread of its own while
// this one waits and, every few tens of milliseconds, takes the GIL to run
// Python's signal handlers: when one raises (KeyboardInterrupt on Ctrl-C),
// the computation is cancelled, its thread joined, and the handler's
// exception raised here. Nothing outlives the call: the thread, its engine
// and the flag end with it.
template <typename Compute>
void runInterruptibly(bool inlined, Compute compute) {
  bool interrupted = false;
  {
    const py::gil_scoped_release release;
    if (inlined) {
      compute(nullptr);
      return;
    }
    const auto signalRaised = [] {
      const py::gil_scoped_acquire acquire;
      return PyErr_CheckSignals() != 0;
    };
    interrupted = runWatched(compute, signalRaised, [](auto body) { return std::thread(std::move(body)); });
  }
  // The handler's exception is pending on this thread.
  if (interrupted) throw py::error_already_set();
}

// Calls compute(options) through runInterruptibly, options.cancel set where
// the computation can be interrupted; then shows the library's warning
// about points beyond the reference point. `inlined`: computed on this
// thread (computedInline).
template <typename Compute>
void computeWarned(const EntryFront& front, const Options& options, bool inlined, Compute compute) {
  runInterruptibly(inlined, [&](const std::atomic<bool>* cancel) {
    Options own = options;
    own.cancel = cancel;
    compute(own);
  });
  front.warnBeyondReference();
}

// The arguments every measure takes, checked in the package's order: the
// front, its reference point and orientation, the engine, the threads, the
// shapes.
struct Measured {
  EntryFront front;
  Options options;
};

Measured measured(const py::handle& points, const py::handle& ref, const py::handle& maximise,
                  const py::handle& fast, const py::handle& threads) {
  EntryFront front(points, ref, maximise);
  const bool engine = flagOf("fast", fast);
  const int count = threadCountOf(threads);
  front.check();
  const Options options = front.options(engine, count);
  return Measured{std::move(front), options};
}

double volume(const py::handle& points, const py::handle& ref, const py::handle& maximise, const py::handle& fast,
              const py::handle& threads) {
  const Measured call = measured(points, ref, maximise, fast, threads);
  const EntryFront& front = call.front;
  double result = 0.0;
  const bool inlined = computedInline(front.pointCount(), front.valueCount(), false);
  computeWarned(front, call.options, inlined, [&](const Options& own) {
    result = frontVolume(front.values(), front.pointCount(), front.valueCount(), front.reference(), own);
  });
  return result;
}

// A limit of bounds() as the entry takes it: None is 0 (not asked); a bool
// or anything that is not a real number is a TypeError, a number the entry
// refuses (0, below 0, NaN) a ValueError, in the module's words.
double boundsLimit(const char* name, const py::object& value) {
  if (value.is_none()) return 0.0;
  const std::string shown = py::repr(value).cast<std::string>();
  if (py::isinstance<py::bool_>(value) || PyBool_Check(value.ptr()) || !PyNumber_Check(value.ptr()) ||
      PyComplex_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " must be a number or None, not " + shown);
  }
  const double limit = value.cast<double>();
  const std::string refusal = boundsLimitRefusal(name, limit);
  if (!refusal.empty()) throw py::value_error(refusal + ", not " + shown);
  return limit;
}

// (lower, upper): certified bounds of the volume, refined until `within`
// or `seconds` stops them, or to the end. Points beyond the reference are
// refused, so no warning comes.
py::tuple bounds(const py::handle& points, const py::handle& ref, const py::handle& maximise,
                 const py::object& within, const py::object& seconds, const py::handle& threads) {
  EntryFront front(points, ref, maximise);
  const int count = threadCountOf(threads);
  BoundsLimits limits;
  limits.within = boundsLimit("within", within);
  limits.seconds = boundsLimit("seconds", seconds);
  front.check();
  VolumeBounds found;
  computeWarned(front, front.options(false, count), false, [&](const Options& own) {
    found = frontVolumeBounds(front.values(), front.pointCount(), front.valueCount(), front.reference(), limits,
                              own);
  });
  return py::make_tuple(found.lower, found.upper);
}

// One double per point, from the engine asked for. Scored as the command
// line's -c scores a front, the volume first: a front without a volume is
// refused as volume() refuses it, and one with a point beyond the
// reference for its contributions.
py::array_t<double> contributions(const py::handle& points, const py::handle& ref, const py::handle& maximise,
                                  const py::handle& fast, const py::handle& threads) {
  const Measured call = measured(points, ref, maximise, fast, threads);
  const EntryFront& front = call.front;
  refuseNaN(front.values(), front.pointCount(), front.valueCount(), front.reference());
  py::array_t<double> result(static_cast<py::ssize_t>(front.pointCount()));
  double* const out = result.mutable_data();
  const bool inlined = computedInline(front.pointCount(), front.valueCount(), true);
  computeWarned(front, call.options, inlined, [&](const Options& own) {
    // Records over the caller's rows: the engines read values, never write them.
    std::vector<Point> records(static_cast<std::size_t>(front.pointCount()));
    const std::size_t stride = static_cast<std::size_t>(front.valueCount());
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i] = Point{const_cast<double*>(front.values()) + i * stride};
    }
    Front one{front.pointCount(), front.valueCount(), records.data()};
    const FrontScore score = scoreFronts(FrontList{1, &one}, front.reference(), true, own)[0];
    if (std::any_of(score.contributions.begin(), score.contributions.end(), [](double c) { return std::isnan(c); })) {
      throw VolumeError(VolumeError::Reason::kUndefinedContribution);
    }
    std::copy(score.contributions.begin(), score.contributions.end(), out);
  });
  return result;
}

// (index, contribution): the least contributor that contributions() would
// name, without the other contributions; index -1 for an empty front.
py::tuple leastOfFront(const py::handle& points, const py::handle& ref, const py::handle& maximise,
                       const py::handle& fast, const py::handle& threads) {
  const Measured call = measured(points, ref, maximise, fast, threads);
  const EntryFront& front = call.front;
  LeastContributor least;
  computeWarned(front, call.options, true, [&](const Options& own) {
    least = leastContributor(front.values(), front.pointCount(), front.valueCount(), front.reference(), own);
    if (std::isnan(least.contribution)) throw VolumeError(VolumeError::Reason::kUndefinedContribution);
  });
  return py::make_tuple(least.index, least.contribution);
}

// The number of points to keep: a whole number from 1 on, capped at the
// largest count the entries take (which keeps every point of any front).
std::int32_t keepCountOf(const py::handle& k) {
  const py::int_ keep = wholeNumber("k", k, "a whole number");
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(keep.ptr(), &overflow);
  if (overflow < 0 || (overflow == 0 && value < 1)) throw py::value_error("k must be at least 1, not " + textOf(keep));
  return overflow > 0 || value > kMaxCount ? static_cast<std::int32_t>(kMaxCount) : static_cast<std::int32_t>(value);
}

// Whether `greedy` names the incremental greedy ("incremental") or the
// decremental one ("decremental"); anything else is refused.
bool incrementalOf(const py::handle& greedy) {
  for (const char* name : {"decremental", "incremental"}) {
    const int equal = PyObject_RichCompareBool(greedy.ptr(), py::str(name).ptr(), Py_EQ);
    if (equal < 0) throw py::error_already_set();
    if (equal == 1) return name[0] == 'i';
  }
  throw py::value_error("greedy must be \"decremental\" or \"incremental\", not " + reprOf(greedy));
}

// The kept rows' indices, ascending.
py::array_t<std::int64_t> select(const py::handle& points, const py::handle& k, const py::handle& ref,
                                 const py::handle& maximise, const py::handle& greedy, const py::handle& fast,
                                 const py::handle& threads) {
  const std::int32_t keep = keepCountOf(k);
  const bool incremental = incrementalOf(greedy);
  const Measured call = measured(points, ref, maximise, fast, threads);
  const EntryFront& front = call.front;
  Selection selection;
  // Never inline: a selection takes many steps, each of a computation's size.
  computeWarned(front, call.options, false, [&](const Options& own) {
    selection = selectPoints(front.values(), front.pointCount(), front.valueCount(), front.reference(), keep,
                             incremental ? Greedy::kIncremental : Greedy::kDecremental, own);
  });
  py::array_t<std::int64_t> result(static_cast<py::ssize_t>(selection.kept.size()));
  std::copy(selection.kept.begin(), selection.kept.end(), result.mutable_data());
  return result;
}

// One bool per objective, True where `maximise` minimises it, checked as
// the measures check it: for the plot, which draws minimised objectives as
// given.
py::array_t<bool> minimisedColumns(const py::handle& maximise, std::int32_t objectives) {
  const std::unique_ptr<bool[]> minimised = minimisedOf(maximise, objectives);
  py::array_t<bool> columns(static_cast<py::ssize_t>(objectives));
  bool* const out = columns.mutable_data();
  for (std::int32_t j = 0; j < objectives; ++j) out[j] = minimised && minimised[static_cast<std::size_t>(j)];
  return columns;
}

// A front's points as an array, one row a point. A point's record may hold
// more values than the front's count: copy by row.
py::array_t<double> arrayOf(const Front& front) {
  py::array_t<double> result({static_cast<py::ssize_t>(front.pointCount), static_cast<py::ssize_t>(front.valueCount)});
  auto out = result.mutable_unchecked<2>();
  for (std::int32_t i = 0; i < front.pointCount; ++i) {
    for (std::int32_t j = 0; j < front.valueCount; ++j) out(i, j) = front.points[i].values[j];
  }
  return result;
}

// (fronts, warning): the file's one front as an array, or with `sets` a
// list of one array per front; warning is None, or the text to warn with
// when some tokens were not wholly a number.
py::tuple read(const std::string& path, bool sets) {
  PointFile file;
  {
    // The reader touches no shared state.
    const py::gil_scoped_release release;
    ReadOptions options;
    options.sets = sets;
    file = readFile(path.c_str(), options);
  }
  const Misreading& misreading = file.misreading();
  const py::object warning = misreading.count == 0 ? py::object(py::none())
                                                   : py::object(py::str(misreadingMessage(misreading)));
  if (!sets) return py::make_tuple(arrayOf(file.list.fronts[0]), warning);
  py::list fronts;
  for (std::int32_t f = 0; f < file.list.frontCount; ++f) fronts.append(arrayOf(file.list.fronts[f]));
  return py::make_tuple(fronts, warning);
}

// A file that could not be opened or read is OSError, with the subclass its
// errno names (FileNotFoundError, PermissionError, IsADirectoryError); a
// file whose content was refused is ValueError. The message is the command
// line's, decoded as the file system encodes names.
void raiseReadError(const ReadError& error) {
  const py::object message = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(error.what()));
  if (!message) return;  // the decoding's own error is set
  if (error.error() == 0) {
    PyErr_SetObject(PyExc_ValueError, message.ptr());
    return;
  }
  const py::object exception = py::handle(PyExc_OSError)(error.error(), message);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
}

}  // namespace
}  // namespace hypervolume

PYBIND11_MODULE(_core, module) {
  module.doc() = "The compiled part of hypervolume; use the functions of the package itself.";
  module.attr("__version__") = HYPERVOLUME_VERSION;
  // The lookups of the argument checks, held for the interpreter's life.
  const py::module_ numpy = py::module_::import("numpy");
  hypervolume::lookups.asarray = py::object(numpy.attr("asarray")).release().ptr();
  hypervolume::lookups.float64 = py::object(numpy.attr("float64")).release().ptr();
  hypervolume::lookups.numpyBool = py::object(numpy.attr("bool_")).release().ptr();
  hypervolume::lookups.ndarray = py::object(numpy.attr("ndarray")).release().ptr();
  hypervolume::lookups.sequence = py::object(py::module_::import("collections.abc").attr("Sequence")).release().ptr();
  // Positional arguments only: the package's functions pass them as they
  // came, and keywords would cost a call a fifth of its time.
  module.def("volume", &hypervolume::volume,
             "volume(points, ref, maximise, fast, threads): hypervolume.volume's volume, its arguments as the "
             "caller gave them; warns as it does.");
  module.def("contributions", &hypervolume::contributions,
             "contributions(points, ref, maximise, fast, threads): hypervolume.contributions' array.");
  module.def("least_contributor", &hypervolume::leastOfFront,
             "least_contributor(points, ref, maximise, fast, threads): (index, contribution), as "
             "hypervolume.least_contributor gives them.");
  module.def("select", &hypervolume::select,
             "select(points, k, ref, maximise, greedy, fast, threads): the kept rows' indices, ascending, as "
             "hypervolume.select gives them.");
  module.def("bounds", &hypervolume::bounds,
             "bounds(points, ref, maximise, within, seconds, threads): (lower, upper), as hypervolume.bounds "
             "gives them.");
  module.def("minimised_columns", &hypervolume::minimisedColumns,
             "minimised_columns(maximise, objectives): one bool per objective, True where maximise minimises it.");
  module.def("read", &hypervolume::read, py::arg("path"), py::arg("sets"),
             "(fronts, warning): the point file at path (bytes) as an array, or with sets a list of one array "
             "per front; warning is None or the text to warn with.");
  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const hypervolume::ReadError& error) {
      hypervolume::raiseReadError(error);
    }
  });
}
