#include "mpi/group.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace hypervolume::mpi {
namespace {

constexpr int kRequestTag = 1;
constexpr int kIndexTag = 2;
constexpr int kAsk = 0;   // a request's payload: the next index, please
constexpr int kDone = 1;  // this rank takes no more indices

void nap() {
  const timespec pause{0, 20000};
  nanosleep(&pause, nullptr);
}

}  // namespace

RankGroup::RankGroup(MPI_Comm comm) : comm_(comm) {
  MPI_Comm_size(comm_, &size_);
  MPI_Comm_rank(comm_, &rank_);
}

RankGroup::~RankGroup() {
  if (answering_.joinable()) answering_.join();
}

void RankGroup::wait(MPI_Request& request) {
  for (;;) {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done != 0) return;
    nap();
  }
}

void RankGroup::beginHandOut(std::int64_t count) {
  count_ = count;
  through_ = false;
  counter_.store(0);
  if (rank_ == 0 && size_ > 1) answering_ = std::thread([this] { answerRequests(); });
}

// Rank 0's answering thread: every other rank either is told an index at
// or past the end (and asks no more) or says it is done.
void RankGroup::answerRequests() {
  int finished = 0;
  while (finished < size_ - 1) {
    int arrived = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, kRequestTag, comm_, &arrived, &status);
    if (arrived == 0) {
      nap();
      continue;
    }
    int payload = 0;
    MPI_Recv(&payload, 1, MPI_INT, status.MPI_SOURCE, kRequestTag, comm_, MPI_STATUS_IGNORE);
    if (payload == kDone) {
      ++finished;
      continue;
    }
    const std::int64_t index = counter_.fetch_add(1);
    MPI_Send(&index, 1, MPI_INT64_T, status.MPI_SOURCE, kIndexTag, comm_);
    if (index >= count_) ++finished;
  }
}

std::int64_t RankGroup::next() {
  if (rank_ == 0) return counter_.fetch_add(1);
  if (through_) return count_;
  std::int64_t index = count_;
  MPI_Request request;
  MPI_Isend(&kAsk, 1, MPI_INT, 0, kRequestTag, comm_, &request);
  wait(request);
  MPI_Irecv(&index, 1, MPI_INT64_T, 0, kIndexTag, comm_, &request);
  wait(request);
  through_ = index >= count_;
  return index;
}

void RankGroup::endHandOut() {
  if (rank_ == 0) {
    if (answering_.joinable()) answering_.join();
  } else if (!through_) {
    MPI_Send(&kDone, 1, MPI_INT, 0, kRequestTag, comm_);
  }
  barrier();
}

void RankGroup::barrier() {
  MPI_Request request;
  MPI_Ibarrier(comm_, &request);
  wait(request);
}

void RankGroup::orAll(std::uint64_t* words, std::size_t count) {
  // MPI counts are ints: in pieces below that.
  constexpr std::size_t kPiece = std::size_t{1} << 27;
  for (std::size_t start = 0; start < count; start += kPiece) {
    const auto piece = static_cast<int>(std::min(kPiece, count - start));
    MPI_Allreduce(MPI_IN_PLACE, words + start, piece, MPI_UINT64_T, MPI_BOR, comm_);
  }
}

std::int64_t RankGroup::minAll(std::int64_t value) {
  MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_INT64_T, MPI_MIN, comm_);
  return value;
}

void RankGroup::broadcast(std::string& bytes, int from) {
  auto length = static_cast<std::int64_t>(bytes.size());
  MPI_Bcast(&length, 1, MPI_INT64_T, from, comm_);
  bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(length, INT_MAX)));
  MPI_Bcast(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, from, comm_);
}

}  // namespace hypervolume::mpi
