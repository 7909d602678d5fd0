// The command line's whole run, for the programs that are the command line:
// hypervolume itself, and hypervolume-mpi on every rank of a job.
#pragma once

#include <functional>

#include <hypervolume/read.h>

namespace hypervolume::cli {

// What a program that runs the command line learns on the way.
struct DriverHooks {
  // Once the file has been read: the file, or null and the reader's message
  // when it was refused. Called before anything is printed about it; may
  // throw a ReadError, which the run then reports as the reader's.
  std::function<void(const PointFile* file, const char* refusal)> afterRead;
  // A failure that may be this process's alone (out of memory, an
  // unforeseen error), once its message (with its line feed) is printed.
  std::function<void(const char* message)> fault;
};

// Parses argv as hypervolume's command line and does what it says: the
// output on standard output, messages on standard error, and the exit
// status as the return value. Ignores SIGPIPE and SIGXFSZ, so that a write
// that fails is reported.
int runCommandLine(int argc, char** argv, const DriverHooks& hooks = {});

}  // namespace hypervolume::cli
