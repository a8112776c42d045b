// The failures the running test has reported so far: a loop over the stops
// of one run ends at its own first failure, and the loops after it still run
// whole, so that one failing run does not hide how the others fare.
#pragma once

#include <gtest/gtest.h>

namespace orvante::test {

inline int failuresSoFar() {
  const testing::TestResult& result =
      *testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result.total_part_count(); ++i) {
    failures += result.GetTestPartResult(i).failed();
  }
  return failures;
}

}  // namespace orvante::test
