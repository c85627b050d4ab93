/*
 * Checks that `sandboxFailure` reports nothing where the sandbox works and otherwise names the
 * program and the cause.
 */
#include "webview/sandbox_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorin::webview {
namespace {

TEST(SandboxCheck, SaysWhyTheSandboxCannotStart) {
    EXPECT_EQ(sandboxFailure(), std::nullopt) << "the web process sandbox must work on the machines that run the tests";
    struct Case {
        const char* program;
        const char* reason;  // part of the line
    } cases[] = {
        {"/nonexistent/bwrap", "/nonexistent/bwrap: Failed to execute child process"},
        {"/bin/false", "/bin/false: Child process exited with code 1"},
    };
    // One program cannot be started, the other starts and exits with 1; both must give a reason.
    for (const Case& c : cases) {
        const auto failure = sandboxFailure(c.program);
        ASSERT_TRUE(failure) << c.program;
        EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    }
}

}  // namespace
}  // namespace quorin::webview
