/*
 * Runs the updater commands end to end: a JSON request goes through the dispatcher to the
 * registered service, which fetches from a local HTTPS endpoint, answers through a recorded reply
 * and streams install events to a recording port. A check hands out a handle, `rid`, that the
 * install and close commands take. Replies and events arrive through the GLib main loop, so the
 * tests must keep iterating it while they wait.
 */
#include "bridge/dispatcher.hpp"
#include "services/resources.hpp"
#include "services/updater.hpp"
#include "testing/recording_bridge.hpp"
#include "testing/update_endpoint.hpp"
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

namespace quorin::services {
namespace {

using quorin::testing::readFile;
using quorin::testing::UpdateEndpoint;

// The update commands as the page calls them, over the dispatcher, against a local endpoint.
class UpdaterBridgeTest : public ::testing::Test, protected UpdateEndpoint {
protected:
    // Runs after the base class and the members below are ready: the endpoint exists before its
    // URL is read, and the dispatcher before the service registers on it.
    UpdaterBridgeTest() : UpdateEndpoint(200 * 1024) { registerUpdaterService(dispatcher, {url, publicKey, ca}, "43.7.0"); }

    // Calls `cmd` and runs the main loop until the host has answered.
    std::shared_ptr<quorin::testing::Answer> call(const std::string& cmd, const bridge::Json& args = bridge::Json::object()) {
        // The answer is shared between the reply callback and the caller, so it can be inspected
        // after the dispatch has returned. The wait has no time limit: a command that never
        // replies hangs the test.
        auto [reply, answer] = quorin::testing::recordedReply();
        dispatcher.dispatch({true, "main"}, bridge::Json{{"cmd", cmd}, {"args", args}}.dump(), reply);
        while (answer->answers == 0) g_main_context_iteration(nullptr, TRUE);
        return answer;
    }

    std::string url = endpoint();
    std::string publicKey = key.publicKeyBase64();
    std::string ca = kPki + "/ca.pem";
    // Must stay above `dispatcher`, whose initializer takes it.
    std::shared_ptr<quorin::testing::RecordingPort> port = std::make_shared<quorin::testing::RecordingPort>();
    bridge::Dispatcher dispatcher{config::permissionTable(), port};
};

TEST_F(UpdaterBridgeTest, ChecksKeepOnlyTheNewestHandleAndTheInstallStreamsOverTheChannel) {
    auto first = call("plugin:updater|check");
    ASSERT_TRUE(first->result) << first->error.value_or("");
    bridge::Json handle = bridge::Json::parse(*first->result);
    EXPECT_EQ(handle["available"], true);
    EXPECT_EQ(handle["currentVersion"], "43.7.0");
    EXPECT_EQ(handle["version"], "43.8.0");
    EXPECT_EQ(handle["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ(handle["body"], "Faster start");
    EXPECT_EQ(handle["rawJson"]["version"], "43.8.0");

    // A second check replaces the first one's handle, which the next request then uses to show
    // that it is refused.
    bridge::Json newest = bridge::Json::parse(*call("plugin:updater|check")->result);
    EXPECT_NE(newest["rid"], handle["rid"]);

    auto stale = call("plugin:updater|download_and_install", {{"onEvent", "__CHANNEL__:7"}, {"rid", handle["rid"]}});
    ASSERT_TRUE(stale->error);
    EXPECT_EQ(*stale->error, "Dieses Update ist nicht mehr verfügbar. Bitte erneut nach Updates suchen.")
        << "the older handle is closed";
    // Refused for want of a channel, without touching the image or using up the handle: the same
    // `rid` installs successfully below.
    auto noChannel = call("plugin:updater|download_and_install", {{"rid", newest["rid"]}});
    ASSERT_TRUE(noChannel->error);
    EXPECT_EQ(readFile(image), "old image\n");

    auto installed = call("plugin:updater|download_and_install", {{"onEvent", "__CHANNEL__:7"}, {"rid", newest["rid"]}});
    ASSERT_EQ(installed->result, "null") << installed->error.value_or("");
    EXPECT_EQ(readFile(image), package);
    while (port->calls.empty() || !port->calls.back().argument.contains("end")) g_main_context_iteration(nullptr, TRUE);
    const auto& calls = port->calls;
    // At least the start event, one message in between, the finish event and the end marker. The
    // end marker comes last, which puts `Finished` at `size() - 2`.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().argument["message"]["event"], "Started");
    EXPECT_EQ(calls[calls.size() - 2].argument["message"]["event"], "Finished");
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].callbackId, 7);
        EXPECT_EQ(calls[i].argument["index"], i) << "indices from 0, the end marker last";
    }

    // The separate steps are refused with a message that names the combined command.
    for (const char* cmd : {"plugin:updater|download", "plugin:updater|install"}) {
        auto refused = call(cmd);
        ASSERT_TRUE(refused->error) << cmd;
        EXPECT_NE(refused->error->find("download_and_install"), std::string::npos) << *refused->error;
    }
}

TEST_F(UpdaterBridgeTest, ClosingTheHandleStopsItsDownloadAndALaterCheckDoesNot) {
    // Provides `plugin:resources|close`, which the constructor does not register.
    registerResourcesService(dispatcher);
    // Holding the response at half the package keeps the install unfinished for as long as the
    // test needs.
    server.serve("/pkg", quorin::testing::HttpsTestServer::Response::held(package, package.size() / 2));
    const bridge::Json rid = bridge::Json::parse(*call("plugin:updater|check")->result)["rid"];
    auto [reply, installing] = quorin::testing::recordedReply();
    // Dispatched directly because call() would wait for an answer that cannot come yet. The loop
    // below polls without blocking, since bytes sent by the server need not wake this main loop.
    dispatcher.dispatch({true, "main"}, bridge::Json{{"cmd", "plugin:updater|download_and_install"},
                                                      {"args", {{"onEvent", "__CHANNEL__:7"}, {"rid", rid}}}}.dump(),
                        reply);
    while (server.bytesSent() == 0) g_main_context_iteration(nullptr, FALSE);
    // The hourly check while the download runs leaves it alone.
    EXPECT_TRUE(call("plugin:updater|check")->result);
    // Still unanswered after another check, so a newer handle does not abort a running install.
    EXPECT_EQ(installing->answers, 0);

    // Closing gets its own answer; the install then ends separately with the cancellation error,
    // and the old image is still in place.
    EXPECT_EQ(call("plugin:resources|close", {{"rid", rid}})->result, "null");
    while (installing->answers == 0) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(installing->error, "Das Update wurde abgebrochen.");
    EXPECT_EQ(readFile(image), "old image\n");
}

TEST_F(UpdaterBridgeTest, ATestCaThatCannotBeReadStopsTheSetUp) {
    // A fresh dispatcher, because the fixture's own already has the updater commands. The
    // unreadable CA file must throw at registration, not surface at the first check.
    bridge::Dispatcher other{config::permissionTable(), port};
    const std::string missing = dir / "missing.pem";
    EXPECT_THROW(registerUpdaterService(other, {url, publicKey, missing}, "43.7.0"), std::runtime_error);
}

}  // namespace
}  // namespace quorin::services
