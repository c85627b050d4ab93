#include "commands/relaunch.hpp"
#include "service_manager.hpp"
#include "testing/notify_socket.hpp"

#include <gtest/gtest.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace quorin {
namespace {

using quorin::testing::NotifySocket;
using namespace std::chrono_literals;

// Turns the main loop until a datagram arrives on `socket`, for at most five seconds.
std::optional<std::string> receiveWhileTurning(const NotifySocket& socket) {
    for (int i = 0; i < 500; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (auto datagram = socket.receive(10)) return datagram;
    }
    return std::nullopt;
}

class ServiceManager : public ::testing::Test {
protected:
    void TearDown() override {
        g_unsetenv("WATCHDOG_USEC");
        g_unsetenv("WATCHDOG_PID");
    }
};

TEST_F(ServiceManager, ReportsReadyThenPingsOnlyWhileTheMainLoopTurns) {
    NotifySocket socket;
    ASSERT_TRUE(socket.bound());
    g_setenv("WATCHDOG_USEC", "30000", TRUE);
    g_setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), TRUE);
    EXPECT_TRUE(underServiceManager());

    notifyReady();
    EXPECT_EQ(socket.receive(1000), "READY=1");
    {
        ServiceWatchdog watchdog;
        EXPECT_TRUE(watchdog.active());
        EXPECT_EQ(receiveWhileTurning(socket), "WATCHDOG=1");
        EXPECT_EQ(receiveWhileTurning(socket), "WATCHDOG=1");
        // A main loop that stands still for several intervals sends nothing.
        while (socket.receive(0)) {
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(socket.receive(0), std::nullopt);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(socket.receive(100), std::nullopt) << "a ping after the watchdog went";
}

TEST_F(ServiceManager, WithoutAManagerOrAWatchdogNothingIsSent) {
    EXPECT_FALSE(underServiceManager());
    EXPECT_FALSE(ServiceWatchdog().active());
    NotifySocket socket;
    EXPECT_FALSE(ServiceWatchdog().active()) << "no WATCHDOG_USEC";
    g_setenv("WATCHDOG_USEC", "30000", TRUE);
    g_setenv("WATCHDOG_PID", "1", TRUE);
    EXPECT_FALSE(ServiceWatchdog().active()) << "a watchdog for another process";
}

// Runs in a death-test child: its standard output goes to standard error, which the test reads.
void relaunchWithOutputOnStderr() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    commands::relaunchAppImage();
}

TEST(ServiceManagerDeathTest, RelaunchEndsWithTheRestartStatusAndStartsNothingItself) {
    // The child forks off here, so that it tells the socket this test listens on.
    GTEST_FLAG_SET(death_test_style, "fast");
    NotifySocket socket;
    ASSERT_TRUE(socket.bound());
    for (const char* image : {"/nonexistent/terminal-app", ""}) {
        g_setenv("APPIMAGE", image, TRUE);
        EXPECT_EXIT(relaunchWithOutputOnStderr(), ::testing::ExitedWithCode(kRestartExitStatus),
                    "\\[relaunch\\] asking the service manager for a new terminal")
            << "APPIMAGE=" << image;
        const auto told = socket.receive(1000);
        EXPECT_TRUE(told && told->starts_with("STOPPING=1\n")) << told.value_or("nothing");
    }
    g_unsetenv("APPIMAGE");
}

}  // namespace
}  // namespace quorin
