#include "glib_ptr.hpp"
#include "testing/notify_socket.hpp"
#include "testing/xvfb_display.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace quorin {
namespace {

// The built terminal-app as its unit starts it: it reports READY=1 once its window is up, then pings
// the watchdog at a third of the interval asked for.
TEST(HostNotify, TheHostReportsReadyThenPingsItsWatchdog) {
    testing::XvfbDisplay xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    testing::NotifySocket socket;
    ASSERT_TRUE(socket.bound());

    GObjectPtr<GSubprocessLauncher> launcher{g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE)};
    g_subprocess_launcher_setenv(launcher.get(), "DISPLAY", xvfb.display().c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "WATCHDOG_USEC", "300000", TRUE);
    g_subprocess_launcher_unsetenv(launcher.get(), "WATCHDOG_PID");
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GSubprocess> host{g_subprocess_launcher_spawn(launcher.get(), &error, QUORIN_HOST_BINARY, nullptr)};
    ASSERT_TRUE(host) << error->message;

    EXPECT_EQ(socket.receive(20000), "READY=1");
    EXPECT_EQ(socket.receive(2000), "WATCHDOG=1");
    EXPECT_EQ(socket.receive(2000), "WATCHDOG=1");
    g_subprocess_force_exit(host.get());
    g_subprocess_wait(host.get(), nullptr, nullptr);
}

}  // namespace
}  // namespace quorin
