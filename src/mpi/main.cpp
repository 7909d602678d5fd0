// hypervolume-mpi [OPTIONS] FILE [REF ...], started on every rank of an MPI
// job (mpirun, srun): hypervolume's command line, with the large
// computations' tasks spread over the ranks.
//
// Every rank runs the whole command line on the same file and makes the
// same calls in the same order; the engine's runs of five objectives and
// more hand their tasks out over the ranks (RankGroup) and give every rank
// every result, so that all ranks go on alike and end alike. Rank 0 alone
// prints: the other ranks' standard output and error go to /dev/null, and
// their exit status is 0, so that the job's status is rank 0's. A failure
// that may be one rank's alone (out of memory) ends the whole job at once,
// before anything is printed on standard output.
#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/driver.h"
#include "mpi/group.h"
#include <hypervolume/read.h>

namespace {

// A digest of what the reader made of the file: every front's counts and
// lines, every value's bits and, when kept, every point's line; or of the
// refusal's message.
std::uint64_t digestOf(const hypervolume::PointFile* file, const char* refusal) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  const auto mix = [&h](std::uint64_t word) {
    h ^= word + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
  };
  if (file == nullptr) {
    for (const char* c = refusal; *c != '\0'; ++c) mix(static_cast<unsigned char>(*c));
    return ~h;
  }
  const hypervolume::FrontList& list = file->list;
  mix(static_cast<std::uint64_t>(list.frontCount));
  for (std::int32_t f = 0; f < list.frontCount; ++f) {
    const hypervolume::Front& front = list.fronts[f];
    const hypervolume::FrontLines& lines = file->lines()[static_cast<std::size_t>(f)];
    mix(static_cast<std::uint64_t>(front.pointCount));
    mix(static_cast<std::uint64_t>(front.valueCount));
    mix(lines.first);
    mix(lines.last);
    mix(lines.longer);
    const std::uint64_t* pointLines = file->pointLines(f);
    for (std::int32_t i = 0; i < front.pointCount; ++i) {
      for (std::int32_t j = 0; j < front.valueCount; ++j) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &front.points[i].values[j], sizeof bits);
        mix(bits);
      }
      if (pointLines != nullptr) mix(pointLines[i]);
    }
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int provided = MPI_THREAD_SINGLE;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (provided < MPI_THREAD_SERIALIZED) {
    if (rank == 0) std::fputs("The MPI library does not allow threads to call it one at a time\n", stderr);
    MPI_Finalize();
    return rank == 0 ? 1 : 0;
  }

  // Rank 0 speaks for the job; the others keep their standard error for a
  // failure of their own.
  int ownError = -1;
  if (rank != 0) {
    ownError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }

  hypervolume::mpi::RankGroup group(MPI_COMM_WORLD);
  hypervolume::cli::DriverHooks hooks;
  // The ranks go on only when they all read the same: a file that differs
  // between machines (or one that a rank cannot open) would give results
  // of nothing in particular, or ranks that wait for each other for ever.
  hooks.afterRead = [&group](const hypervolume::PointFile* file, const char* refusal) {
    // Every rank takes part in every collective: the least digest and the
    // greatest (as the least complement) are this rank's own only when all
    // ranks hold the same.
    const auto digest = static_cast<std::int64_t>(digestOf(file, refusal));
    const std::int64_t least = group.minAll(digest);
    const std::int64_t greatest = ~group.minAll(~digest);
    if (least != greatest) {
      throw hypervolume::ReadError("The ranks of the job read different contents from the point file");
    }
  };
  hooks.fault = [rank, ownError](const char* message) {
    if (rank != 0 && ownError >= 0) {
      const std::string line = "hypervolume-mpi: rank " + std::to_string(rank) + ": " + message;
      (void)!write(ownError, line.data(), line.size());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, 1);
  };

  hypervolume::setProcessGroup(&group);
  const int status = hypervolume::cli::runCommandLine(argc, argv, hooks);
  hypervolume::setProcessGroup(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  // Rank 0's output is out before any rank ends, so that no rank's end cuts it short.
  group.barrier();
  MPI_Finalize();
  return rank == 0 ? status : 0;
}
