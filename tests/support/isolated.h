// Runs a test body in a child process of its own: the application's module
// statics live for a whole process, and modal loops end the run when their
// input runs out. The child's failures fail the test, and its report (sent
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
