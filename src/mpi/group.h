// The ranks of an MPI communicator as the engine's process group
// (parallel.h): the hand-out of task indices, and the collectives that give
// every rank the same results.
#pragma once

#include <mpi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "tasks/parallel.h"

namespace hypervolume::mpi {

// Rank 0 holds the hand-out's counter: its own threads take indices from it
// directly, and a thread of its own answers the other ranks' requests, one
// index each, so that the indices go out in order to whichever rank is
// free first. Needs MPI_THREAD_SERIALIZED: on every rank one thread at a
// time calls MPI.
//
// Waiting ranks sleep between polls (every 20 microseconds or so) rather
// than spin as MPI's blocking calls do, so that a rank that is done leaves
// its core to the ranks still computing on the same machine.
class RankGroup final : public ProcessGroup {
 public:
  explicit RankGroup(MPI_Comm comm);
  ~RankGroup() override;
  RankGroup(const RankGroup&) = delete;
  RankGroup& operator=(const RankGroup&) = delete;

  int size() const override { return size_; }
  int rank() const override { return rank_; }
  void beginHandOut(std::int64_t count) override;
  std::int64_t next() override;
  void endHandOut() override;
  void orAll(std::uint64_t* words, std::size_t count) override;
  std::int64_t minAll(std::int64_t value) override;
  void broadcast(std::string& bytes, int from) override;

  // Waits, sleeping between polls, until every rank has called it.
  void barrier();

 private:
  void answerRequests();
  void wait(MPI_Request& request);

  MPI_Comm comm_;
  int size_ = 1;
  int rank_ = 0;
  std::int64_t count_ = 0;
  std::atomic<std::int64_t> counter_{0};  // rank 0's
  bool through_ = false;                  // another rank's: the hand-out answered count or more
  std::thread answering_;                 // rank 0's, during a hand-out
};

}  // namespace hypervolume::mpi
