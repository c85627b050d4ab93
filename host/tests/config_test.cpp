#include "config_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

namespace quorin::config {
namespace {

TEST(ConfigRecords, DescribeTheHostAndItsFullScreenMainWindow) {
    const StartupRecords records = *createStartupRecordsOnConfigThread();
    EXPECT_EQ(records.host.productName, "terminal-app");
    EXPECT_EQ(records.host.version, "43.7.0");
    EXPECT_EQ(records.host.identifier, "ai.quorin.terminal-app");
    EXPECT_EQ(records.host.description, "A QUORIN AI App");

    EXPECT_STREQ(records.window.label, "main");
    EXPECT_STREQ(records.window.title, "Quorin AI");
    EXPECT_EQ(records.window.innerWidth, 800);
    EXPECT_EQ(records.window.innerHeight, 600);
    EXPECT_TRUE(records.window.fullscreen);
    EXPECT_TRUE(records.window.resizable);
    EXPECT_TRUE(records.window.decorations);
    EXPECT_TRUE(records.window.closable);
    EXPECT_FALSE(records.window.maximized);
    EXPECT_FALSE(records.window.alwaysOnTop);
    EXPECT_FALSE(records.window.alwaysOnBottom);
    EXPECT_FALSE(records.window.skipTaskbar);
    EXPECT_FALSE(records.window.visibleOnAllWorkspaces);
    EXPECT_EQ(records.assets.lookup(records.window.startPath)->path, assets::kEntryPage);

    EXPECT_EQ(records.assets.entries().data(), assets::embeddedAssets().data());
}

TEST(ConfigThread, RunsTheTaskOnAThreadWithTheRequestedStack) {
    struct Observed {
        pthread_t thread;
        std::size_t stackSize = 0;
    } observed{};
    ASSERT_TRUE(runOnThreadWithStack(
        kConfigThreadStackSize,
        [](void* raw) {
            auto* out = static_cast<Observed*>(raw);
            out->thread = pthread_self();
            pthread_attr_t attributes;
            ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
            pthread_attr_getstacksize(&attributes, &out->stackSize);
            pthread_attr_destroy(&attributes);
        },
        &observed));
    EXPECT_EQ(observed.stackSize, 8u * 1024u * 1024u);
    EXPECT_FALSE(pthread_equal(observed.thread, pthread_self()));
}

TEST(ConfigThread, ReportsAThreadThatCannotStart) {
    // A stack below PTHREAD_STACK_MIN is refused by pthread_attr_setstacksize.
    bool ran = false;
    EXPECT_FALSE(runOnThreadWithStack(1, [](void* raw) { *static_cast<bool*>(raw) = true; }, &ran));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quorin::config
