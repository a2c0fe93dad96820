// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a test body in a child process of its own, for a body that changes
// what lasts for the process and nothing can put back: the environment the
// layer reads, or application state that the program keeps for its whole
// run by design. The child's failures fail the test, and its report (sent
// to standard error) shows as the death test's output. QMS_TEST_INLINE=1
// runs the body in the test process instead, for a debugger.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace qms::test {

template <class F>
void isolatedRun(F body) {
    if (getenv("QMS_TEST_INLINE")) {
        body();
        return;
    }
    EXPECT_EXIT(
        {
            dup2(2, 1);
            body();
            exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace qms::test

#define ISOLATED(...) ::qms::test::isolatedRun([&] { __VA_ARGS__; })
