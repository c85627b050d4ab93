/*
 * Builds the crash page in an offscreen GTK window on a private Xvfb display and checks that its
 * retry button is allotted at least `kMinTouchTarget` in both directions.
 */
#include "testing/xvfb_display.hpp"
#include "webview/crash_message.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorin::webview {
namespace {

TEST(CrashMessage, TheRetryButtonIsAtLeastAFingerWideAndHigh) {
    testing::XvfbDisplay xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    GtkWidget* window = gtk_offscreen_window_new();
    const CrashMessage message = makeCrashMessage();
    gtk_container_add(GTK_CONTAINER(window), message.page);
    // GTK hands out sizes only to shown widgets, so show the window and drain its events before
    // measuring.
    gtk_widget_show_all(window);
    while (gtk_events_pending()) gtk_main_iteration();

    EXPECT_GE(gtk_widget_get_allocated_width(message.retry), kMinTouchTarget);
    EXPECT_GE(gtk_widget_get_allocated_height(message.retry), kMinTouchTarget);
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace quorin::webview
