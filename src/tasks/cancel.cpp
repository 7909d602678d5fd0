#include "tasks/cancel.h"

#include <hypervolume/hypervolume.h>

namespace hypervolume {
namespace {

thread_local const std::atomic<bool>* cancelFlag = nullptr;

}  // namespace

const std::atomic<bool>* currentCancelFlag() { return cancelFlag; }

CancelScope::CancelScope(const std::atomic<bool>* flag) : saved_(cancelFlag) {
  if (flag != nullptr) cancelFlag = flag;
}

CancelScope::~CancelScope() { cancelFlag = saved_; }

void checkCancelled() {
  const std::atomic<bool>* const flag = cancelFlag;
  if (flag != nullptr && flag->load(std::memory_order_relaxed)) throw Cancelled();
}

}  // namespace hypervolume
