/*
 * Checks the records the host starts from and the helper that runs their creation on a thread with
 * a chosen stack size. The first tests compare the built-in host, window and asset values; the
 * update tests feed settings straight into createStartupRecords and look at both the records and
 * the failure text. The thread tests pass a plain function and a pointer to local state, through
 * which the task reports back.
 */
#include "config_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <string_view>

namespace quorin::config {
namespace {

TEST(ConfigRecords, DescribeTheHostAndItsFullScreenMainWindow) {
    // Copies the records, so the checks below do not depend on how long the returned holder lives.
    const StartupRecords records = *createStartupRecordsOnConfigThread()->records;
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
    // The window's start path must lead to the entry page through the same lookup that serves
    // requests.
    EXPECT_EQ(records.assets.lookup(records.window.startPath)->path, assets::kEntryPage);

    // Equal addresses mean that the records refer to the embedded table itself and not to a copy.
    EXPECT_EQ(records.assets.entries().data(), assets::embeddedAssets().data());
}

// The Base64 of a key file made by minisign -G (152 characters, as the build setting holds it).
constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjA1NDNGNTcwQjBDNDcxRgpSV1FmUnd3TFZ6OVVZRHhISVpvekppTEpkdU51"
    "ZHMxWlhlYlFyZ1Z5am45QjJpaktTRzNXZDJ2VAo=";

// `starts` and `configured` are separate because a missing setting is no error: with just the key
// or just the endpoint the host starts without an update service. A setting that is present but
// invalid stops the start, even a bad key that no endpoint would use.
TEST(ConfigRecords, UpdateSettingsEitherConfigureTheServiceOrFailTheStart) {
    // Base64 of variations of that key file.
    const std::string noFinalLineFeed =
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjA1NDNGNTcwQjBDNDcxRgpSV1FmUnd3TFZ6OVVZRHhISVpvekppTEpkdU51"
        "ZHMxWlhlYlFyZ1Z5am45QjJpaktTRzNXZDJ2VA==";
    const std::string keyLineOnly = "UldRZlJ3d0xWejlVWUR4SElab3pKaUxKZHVOdWRzMVpYZWJRcmdWeWpuOUIyaWpLU0czV2QydlQK";
    const std::string shortKey = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRZlJ3d0xWejlVWUR4SElab3oK";
    std::string strayCharacter(kPublicKey);
    // The asterisk is outside the Base64 alphabet, and the length stays as it was, so the
    // character alone makes the key invalid.
    strayCharacter[10] = '*';
    constexpr std::string_view kEndpoint = "https://updates.example/edge-frontend/latest.json";
    struct Case {
        const char* name;
        std::string_view endpoint;
        std::string_view key;
        bool starts;
        bool configured;
    } cases[] = {
        {"development build: neither set", "", "", true, false},
        {"both set", kEndpoint, kPublicKey, true, true},
        {"only the key", "", kPublicKey, true, false},
        {"only the endpoint", kEndpoint, "", true, false},
        {"not Base64", kEndpoint, "not a key", false, false},
        {"Base64 with a stray character", kEndpoint, strayCharacter, false, false},
        {"key file without its last line feed", kEndpoint, noFinalLineFeed, false, false},
        {"key line without the comment line", kEndpoint, keyLineOnly, false, false},
        {"key line too short", kEndpoint, shortKey, false, false},
        {"invalid key without an endpoint", "", "not a key", false, false},
        {"endpoint over plain HTTP", "http://updates.example/edge-frontend/latest.json", kPublicKey, false, false},
    };
    for (const Case& c : cases) {
        const UpdateConfig update{c.endpoint, c.key, ""};
        const CreatedRecords created = createStartupRecords(update);
        EXPECT_EQ(created.records.has_value(), c.starts) << c.name;
        // The failure text and the records exclude each other: a start leaves the text empty, a
        // refusal must give a reason.
        EXPECT_EQ(created.failure.empty(), c.starts) << c.name << ": " << created.failure;
        // A refused start has no records to look into.
        if (created.records) {
            EXPECT_EQ(created.records->update.configured(), c.configured) << c.name;
        }
    }
}

TEST(ConfigRecords, TheBuildOfTheTestsSetsNoUpdateService) {
    const CreatedRecords created = *createStartupRecordsOnConfigThread();
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(created.records);
    EXPECT_FALSE(created.records->update.configured());
}

// The task writes what it sees into `observed`, which the test reads as soon as the call returns.
// The test therefore relies on the task being finished by then.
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
            // A failure here leaves only the lambda. The stack size then stays 0 and the
            // comparison below fails too.
            ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
            pthread_attr_getstacksize(&attributes, &out->stackSize);
            pthread_attr_destroy(&attributes);
        },
        &observed));
    // Written out as 8 MiB, or 8388608 bytes, and not as the constant, so a changed constant shows
    // up here.
    EXPECT_EQ(observed.stackSize, 8u * 1024u * 1024u);
    // The task must not have run on the calling thread.
    EXPECT_FALSE(pthread_equal(observed.thread, pthread_self()));
}

TEST(ConfigThread, ReportsAThreadThatCannotStart) {
    // A stack below PTHREAD_STACK_MIN is refused by pthread_attr_setstacksize.
    bool ran = false;
    EXPECT_FALSE(runOnThreadWithStack(1, [](void* raw) { *static_cast<bool*>(raw) = true; }, &ran));
    // A thread that cannot start must not lead to the task being run in some other way.
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quorin::config
