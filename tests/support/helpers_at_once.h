// Included by a test file whose fronts are small and must still run on as
// many threads as they ask for: every run of the test binary starts its
// helpers at once, not after the driver's usual delay.
#pragma once

#include <gtest/gtest.h>

#include "tasks/parallel.h"

namespace hypervolume::testing {

class HelpersAtOnce : public ::testing::Environment {
 public:
  void SetUp() override { helperDelayMicroseconds = 0; }
};

inline const ::testing::Environment* const kHelpersAtOnce = ::testing::AddGlobalTestEnvironment(new HelpersAtOnce);

}  // namespace hypervolume::testing
