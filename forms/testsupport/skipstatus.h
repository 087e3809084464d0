// SPDX-License-Identifier: MIT
// How a test program tells CTest that some of its tests skipped.
#pragma once

#include <gtest/gtest.h>

namespace forms::fixtures {

/** The exit status CTest reads as "skipped" (SKIP_RETURN_CODE in cmake/Testing.cmake). */
constexpr int kSkippedStatus = 77;

/**
 * Runs every test and returns GoogleTest's result, or kSkippedStatus when all
 * that ran passed but some skipped: a run that compared nothing (no corpus, a
 * tool missing) shows as skipped, not passed, while a failure stays a failure.
 */
inline int runAllTests()
{
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkippedStatus;
    return result;
}

} // namespace forms::fixtures
