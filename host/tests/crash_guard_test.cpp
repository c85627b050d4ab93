/*
 * Checks the limit on restarts after crashes, here three within 60 seconds. The guard is given
 * each crash time as an argument, so the tests use invented times and never wait.
 */
#include "webview/crash_guard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorin::webview {
namespace {

using namespace std::chrono_literals;

// In the sliding case the crash at 60 finds the one at 0 expired and is the third, after 10 and
// 20. The crash at 65 still has 10, 20 and 60 in its window and is refused as the fourth.
TEST(CrashGuard, AllowsAFewRestartsWithinTheWindowThenStops) {
    struct Case {
        const char* name;
        std::vector<int> crashSeconds;
        std::vector<bool> allowed;
    } cases[] = {
        {"three quick crashes restart", {0, 1, 2}, {true, true, true}},
        {"the fourth within the window gives up", {0, 1, 2, 3}, {true, true, true, false}},
        {"crashes spread over time keep restarting", {0, 30, 60, 90, 120, 150}, {true, true, true, true, true, true}},
        {"the window slides", {0, 10, 20, 60, 65}, {true, true, true, true, false}},
        {"exactly one window apart counts as outside", {0, 0, 0, 60}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // A new guard for each case, so no crashes carry over.
        CrashGuard guard(3, 60s);
        const auto start = CrashGuard::Clock::time_point{} + 1000s;
        for (std::size_t i = 0; i < c.crashSeconds.size(); ++i) {
            EXPECT_EQ(guard.allowRestart(start + std::chrono::seconds(c.crashSeconds[i])), c.allowed[i])
                << c.name << ", crash " << i + 1;
        }
    }
}

TEST(CrashGuard, AResetStartsAFreshCount) {
    CrashGuard guard(3, 60s);
    const auto start = CrashGuard::Clock::time_point{} + 1000s;
    // Uses up the limit; the results are already covered by the test above.
    for (int i = 0; i < 4; ++i) guard.allowRestart(start + std::chrono::seconds(i));
    guard.reset();
    for (int i = 4; i < 7; ++i) {
        EXPECT_TRUE(guard.allowRestart(start + std::chrono::seconds(i))) << "crash " << i - 3 << " after the reset";
    }
    EXPECT_FALSE(guard.allowRestart(start + 7s)) << "the fourth crash after the reset";
}

}  // namespace
}  // namespace quorin::webview
