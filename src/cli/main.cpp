// The command line: hypervolume [OPTIONS] FILE [REF ...]
//
// Reads the point file (one front, or with --sets one per run of lines
// between blank lines), takes the reference point from the arguments (or the
// origin), scores every front with the engine asked for and prints its
// result lines. Every failure ends with a message on standard error and
// exit status 1, so a script never mistakes a message for a result.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <hypervolume/bounds.h>
#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>
#include <hypervolume/select.h>

#include "cli/driver.h"
#include "cli/format.h"
#include "cli/input.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/options.h"
#include "cli/orientation.h"
#include "cli/progress.h"

namespace hypervolume {
namespace {

// The calling program's hooks, for the one run of runCommandLine.
const cli::DriverHooks* hooks = nullptr;

// cli::readInput, with the outcome told to the hooks.
PointFile readTold(const char* path, const ReadOptions& reading) {
  PointFile file;
  try {
    file = cli::readInput(path, reading);
  } catch (const ReadError& error) {
    if (hooks->afterRead) hooks->afterRead(nullptr, error.what());
    throw;
  }
  if (hooks->afterRead) hooks->afterRead(&file, nullptr);
  return file;
}

// Against `reference`, or the origin when it is empty.
void warnBeyondReference(const FrontList& list, const std::vector<double>& reference, const bool* minimised) {
  const std::string text = referenceWarning(list, reference.empty() ? nullptr : reference.data(), minimised);
  if (!text.empty()) std::fprintf(stderr, "Warning: %s\n", text.c_str());
}

// Lines of a front whose values beyond its count are ignored: said once
// per front, since a last line cut short lowers the count without a trace.
// With several fronts the warning names the front.
void warnIgnoredValues(const PointFile& file) {
  const FrontList& list = file.list;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const std::uint64_t longer = file.lines()[static_cast<std::size_t>(f)].longer;
    if (longer == 0) continue;
    const std::string text = ignoredValuesWarning(longer, list.fronts[f].valueCount, list.frontCount > 1 ? f + 1 : 0);
    std::fprintf(stderr, "Warning: %s\n", text.c_str());
  }
}

// The reference point from the arguments after the file, one value per
// objective of every front, or empty for the origin. False, with the message
// printed, when their number does not match a front's (as sets, the message
// names the front and its first line) or one of them is NaN.
bool readReferencePoint(const std::vector<const char*>& arguments, const PointFile& file, bool sets,
                        std::vector<double>& reference) {
  reference.clear();
  if (arguments.empty()) return true;
  const FrontList& list = file.list;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const std::int32_t values = list.fronts[f].valueCount;
    if (arguments.size() == static_cast<std::size_t>(values)) continue;
    std::string message = referenceCountMessage(values);
    if (sets) {
      message += " for front " + std::to_string(f + 1) + ", line " +
                 std::to_string(file.lines()[static_cast<std::size_t>(f)].first);
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    reference.push_back(std::strtod(arguments[i], nullptr));
    if (std::isnan(reference.back())) {
      std::fprintf(stderr, "Reference value %zu is NaN\n", i + 1);
      return false;
    }
  }
  return true;
}

// The options of a computation of the line's, its objectives minimised as
// `minimised` flags them, counted on `shown` and cancelled by `cancel`.
Options computingOptions(const cli::CommandLine& line, const bool* minimised, cli::ProgressLine& shown,
                         const std::atomic<bool>* cancel) {
  Options options;
  options.threads = line.threads;
  options.progress = shown.record();
  options.engine = line.fast ? Engine::kFast : Engine::kStandard;
  options.cancel = cancel;
  options.minimised = minimised;
  return options;
}

// Every front's score; a front without a volume throws VolumeError. The
// progress line lives only as long as this call, so it is gone before
// anything is printed.
std::vector<FrontScore> computeScores(const FrontList& list, const std::vector<double>& reference,
                                      const bool* minimised, const cli::CommandLine& line,
                                      const std::atomic<bool>* cancel) {
  cli::ProgressLine shown(line.showProgress);
  const Options options = computingOptions(line, minimised, shown, cancel);
  const double* r = reference.empty() ? nullptr : reference.data();
  if (line.least && !line.contributions) return scoreFrontsLeast(list, r, options);
  return scoreFronts(list, r, line.contributions || line.least, options);
}

// Every front's bounds, in list order. A time limit is the whole run's:
// each front gets an equal share of the time the fronts before it left.
std::vector<VolumeBounds> computeBounds(const FrontList& list, const std::vector<double>& reference,
                                        const bool* minimised, const cli::CommandLine& line) {
  cli::Interruption interruption;
  std::vector<VolumeBounds> found;
  {
    cli::ProgressLine shown(line.showProgress);
    Options options;
    options.threads = line.threads;
    options.cancel = interruption.flag();
    options.minimised = minimised;
    BoundsLimits limits;
    limits.within = line.within;
    limits.gap = shown.gapRecord();
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> origin;
    for (std::int32_t f = 0; f < list.frontCount; ++f) {
      const Front front = list.fronts[f];
      if (line.timeLimit > 0.0) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // Never 0, which would lift the limit: a front past the run's time
        // gets a moment.
        limits.seconds = std::max((line.timeLimit - spent.count()) / (list.frontCount - f), 1e-9);
      }
      std::vector<double> rows;
      for (std::int32_t i = 0; i < front.pointCount; ++i) {
        rows.insert(rows.end(), front.points[i].values, front.points[i].values + front.valueCount);
      }
      if (reference.empty()) origin.assign(static_cast<std::size_t>(front.valueCount), 0.0);
      const double* r = reference.empty() ? origin.data() : reference.data();
      found.push_back(frontVolumeBounds(rows.data(), front.pointCount, front.valueCount, r, limits, options));
    }
  }
  interruption.endIfCaught();
  return found;
}

// Each front's selection with --keep, on the fast engine's methods (the
// default engine's for a front the fast engine declines); hv(kept) is
// measured with the engine the line asks for. Its own progress line.
std::vector<Selection> computeSelections(const FrontList& list, const std::vector<double>& reference,
                                         const bool* minimised, const cli::CommandLine& line,
                                         const std::atomic<bool>* cancel) {
  std::vector<Selection> selections;
  if (line.keep == 0) return selections;
  cli::ProgressLine shown(line.showProgress);
  const Options options = computingOptions(line, minimised, shown, cancel);
  std::vector<double> origin;
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const Front front = list.fronts[f];
    if (reference.empty()) origin.assign(static_cast<std::size_t>(front.valueCount), 0.0);
    const double* r = reference.empty() ? origin.data() : reference.data();
    Options selecting = options;
    selecting.engine = Engine::kFast;
    Selection selection = selectPoints(
        front, r, line.keep, line.incremental ? Greedy::kIncremental : Greedy::kDecremental, selecting);
    if (!line.fast) {
      std::vector<Point> kept;
      for (const std::int32_t i : selection.kept) kept.push_back(front.points[i]);
      Front keptFront{static_cast<std::int32_t>(kept.size()), front.valueCount, kept.data()};
      Options measuring = options;
      measuring.progress = nullptr;
      selection.volume = scoreFronts(FrontList{1, &keptFront}, r, false, measuring)[0].volume;
    }
    selections.push_back(std::move(selection));
  }
  return selections;
}

// The kept points' lines in file order, the kept volume, then each step.
void printSelection(const Selection& selection, const std::uint64_t* lines, bool incremental, cli::Notation notation) {
  for (const std::int32_t i : selection.kept) {
    cli::printResult("kept(%llu)\n", static_cast<unsigned long long>(lines[static_cast<std::size_t>(i)]));
  }
  cli::printResult("hv(kept) = %s\n", cli::formatResult(selection.volume, notation).c_str());
  for (const SelectionStep& step : selection.steps) {
    cli::printResult("%s(%llu) = %s\n", incremental ? "added" : "removed",
                     static_cast<unsigned long long>(lines[static_cast<std::size_t>(step.point)]),
                     cli::formatResult(step.contribution, notation).c_str());
  }
}

// Whether infinities leave some contribution undefined (a volume without a
// value throws VolumeError instead).
bool holdsUndefinedContribution(const std::vector<FrontScore>& scores) {
  return std::any_of(scores.begin(), scores.end(), [](const FrontScore& score) {
    return std::any_of(score.contributions.begin(), score.contributions.end(), [](double c) { return std::isnan(c); });
  });
}

// With --least: the least contributor's line and its contribution's, as
// -c prints them (none for an empty front).
void printLeast(const FrontScore& score, const std::uint64_t* lines, cli::Notation notation) {
  if (score.least < 0) return;
  const auto line = static_cast<unsigned long long>(lines[static_cast<std::size_t>(score.least)]);
  cli::printResult("least = %llu\n", line);
  cli::printResult("c(%llu) = %s\n", line,
                   cli::formatResult(score.contributions.front(), notation).c_str());
}

// "c(LINE) = VALUE" for every point, as printResult would print them.
void appendContributionLines(const std::vector<double>& contributions, const std::uint64_t* lines,
                             cli::Notation notation) {
  constexpr std::size_t kTypicalLine = 32;
  std::string& text = cli::pendingResults();
  text.reserve(text.size() + contributions.size() * kTypicalLine);
  for (std::size_t i = 0; i < contributions.size(); ++i) {
    char number[24];
    const std::to_chars_result line = std::to_chars(number, number + sizeof number, lines[i]);
    text += "c(";
    text.append(number, line.ptr);
    text += ") = ";
    cli::appendResult(text, contributions[i], notation);
    text += '\n';
  }
}

// Each front's volume line and, with contributions, one line per point in
// file order by its line in the file, then the least contributor's; into
// the results, which are written in one piece (cli/output.h).
void printScores(const PointFile& file, const std::vector<FrontScore>& scores, const std::vector<Selection>& selections,
                 bool incremental, bool leastOnly, cli::Notation notation) {
  for (std::size_t f = 0; f < scores.size(); ++f) {
    const FrontScore& score = scores[f];
    cli::printResult("hv(%zu) = %s\n", f + 1, cli::formatResult(score.volume, notation).c_str());
    const std::uint64_t* lines = file.pointLines(static_cast<std::int32_t>(f));
    if (leastOnly) {
      printLeast(score, lines, notation);
      if (f < selections.size()) printSelection(selections[f], lines, incremental, notation);
      continue;
    }
    appendContributionLines(score.contributions, lines, notation);
    if (score.least >= 0) {
      cli::printResult("least = %llu\n", static_cast<unsigned long long>(lines[static_cast<std::size_t>(score.least)]));
    }
    if (f < selections.size()) printSelection(selections[f], lines, incremental, notation);
  }
}

void printBounds(const std::vector<VolumeBounds>& found, cli::Notation notation) {
  for (std::size_t f = 0; f < found.size(); ++f) {
    cli::printResult("hv(%zu) in [%s, %s]\n", f + 1, cli::formatResult(found[f].lower, notation).c_str(),
                     cli::formatResult(found[f].upper, notation).c_str());
  }
}

// A person reading a volume of fewer than four digits is told of --precise;
// a script, whose standard error is no terminal, sees today's output.
void hintAtFewDigits(const std::vector<FrontScore>& scores) {
  const bool few =
      std::any_of(scores.begin(), scores.end(), [](const FrontScore& s) { return cli::showsFewDigits(s.volume); });
  if (few && isatty(STDERR_FILENO) == 1) std::fputs(cli::kFewDigitsHint, stderr);
}

// The results, in one piece: a failure leaves a regular file as it was,
// and is reported.
int writeResultsOut() {
  std::string reason;
  if (std::fflush(stdout) != 0 || !cli::writeResults(reason)) {
    std::fprintf(stderr, "Could not write the results: %s\n", reason.empty() ? std::strerror(errno) : reason.c_str());
    return 1;
  }
  return 0;
}

// A full disk or a closed pipe must not pass for success.
int flushResults() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "Could not write the results: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

int run(const cli::CommandLine& line) {
  ReadOptions reading;
  reading.threads = line.threads;
  reading.sets = line.sets;
  reading.pointLines = line.contributions || line.least || line.keep > 0;
  const PointFile file = readTold(line.file, reading);
  const FrontList& list = file.list;
  if (!cli::reportMisreading(file, line.strict)) return 1;
  warnIgnoredValues(file);

  std::vector<double> reference;
  if (!readReferencePoint(line.reference, file, line.sets, reference)) return 1;
  std::unique_ptr<bool[]> minimised;
  if (line.minimise) {
    const std::string refused = cli::minimisedFlags(line.minimised, reference.size(), minimised);
    if (!refused.empty()) {
      std::fprintf(stderr, "%s\n", refused.c_str());
      return 1;
    }
  }
  const cli::Notation notation = line.precise ? cli::Notation::kPrecise : cli::Notation::kFixed;
  // Bounds refuse a point below the reference point rather than warn of it.
  if (line.bounded()) {
    const std::vector<VolumeBounds> found = computeBounds(list, reference, minimised.get(), line);
    if (line.reference.empty()) cli::printResult("No reference point provided: using the origin\n");
    printBounds(found, notation);
    return writeResultsOut();
  }
  warnBeyondReference(list, reference, minimised.get());

  // Selections first: a volume without contributions sorts the front's
  // records, and a selection names points by their place in the file.
  std::vector<Selection> selections;
  std::vector<FrontScore> scores;
  {
    // SIGINT and SIGTERM cancel either computation (Cancelled, caught in
    // runCommandLine once the progress line is gone), or end the process
    // here when they come as the computations end.
    cli::Interruption interruption;
    selections = computeSelections(list, reference, minimised.get(), line, interruption.flag());
    scores = computeScores(list, reference, minimised.get(), line, interruption.flag());
    interruption.endIfCaught();
  }
  if (holdsUndefinedContribution(scores)) {
    std::fprintf(stderr, "%s\n", kNaNContributionMessage);
    return 1;
  }
  // Only now, so that a failure leaves standard output empty.
  if (line.reference.empty()) cli::printResult("No reference point provided: using the origin\n");
  printScores(file, scores, selections, line.incremental, line.least && !line.contributions, notation);
  const int status = writeResultsOut();
  if (status == 0 && notation == cli::Notation::kFixed) hintAtFewDigits(scores);
  return status;
}

int start(int argc, char** argv) {
  const cli::CommandLine line = cli::parseCommandLine(argc, argv);
  switch (line.action) {
    case cli::CommandLine::Action::kHelp:
      std::fputs(cli::kHelpText, stdout);
      return flushResults();
    case cli::CommandLine::Action::kVersion:
      std::fputs(cli::kVersionText, stdout);
      std::fputs(cli::methodsText().c_str(), stdout);
      return flushResults();
    case cli::CommandLine::Action::kRefuse:
      std::fprintf(stderr, "%s\n%s", line.error.c_str(), cli::kUsage);
      return 1;
    case cli::CommandLine::Action::kRun:
      break;
  }
  return run(line);
}

}  // namespace
}  // namespace hypervolume

int hypervolume::cli::runCommandLine(int argc, char** argv, const DriverHooks& given) {
  hypervolume::hooks = &given;
  // A reader that has gone, or a file-size limit, must not end the run
  // unseen: ignored, they make the write fail, and the failure is reported.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Out of memory and the unforeseen may be this process's alone.
  const auto fault = [&given](const char* message) {
    std::fputs(message, stderr);
    if (given.fault) given.fault(message);
  };
  try {
    return hypervolume::start(argc, argv);
  } catch (const hypervolume::Cancelled&) {
    // The progress line is gone; the signal that cancelled the run ends it.
    hypervolume::cli::endByCaughtSignal();
  } catch (const hypervolume::ReadError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const hypervolume::VolumeError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::bad_alloc&) {
    fault("Out of memory\n");
  } catch (const std::exception& error) {
    // Nothing else is foreseen; a failure must still end in one line and
    // status 1, never in an abort.
    fault(("Unexpected error: " + std::string(error.what()) + "\n").c_str());
  } catch (...) {
    fault("Unexpected error\n");
  }
  return 1;
}
