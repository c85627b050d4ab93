/*
 * Drives the host's services the way the page does: a command goes into the dispatcher as JSON
 * text, and the outcome is read from a recorded answer. The fixture gives each test its own
 * dispatcher, on which the test first registers the one service it checks and then sends that
 * service's commands. Results are compared as JSON text, errors as plain messages.
 */
#include "bridge/dispatcher.hpp"
#include "config.hpp"
#include "services/app.hpp"
#include "services/resources.hpp"
#include "services/updater.hpp"
#include "testing/recording_bridge.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorin::services {
namespace {

using testing::recordedReply;

class ServicesTest : public ::testing::Test {
protected:
    bridge::Dispatcher dispatcher{config::permissionTable(), std::make_shared<testing::RecordingPort>()};

    // The returned record is shared with the reply's sink, so it is filled only if the handler
    // answers before dispatch() returns; until then both `result` and `error` are nullopt.
    std::shared_ptr<testing::Answer> call(const std::string& cmd, const bridge::Json& args = bridge::Json::object()) {
        auto [reply, answer] = recordedReply();
        dispatcher.dispatch({true, "main"}, bridge::Json{{"cmd", cmd}, {"args", args}}.dump(), reply);
        return answer;
    }
};

TEST_F(ServicesTest, AppTellsWhoTheHostIs) {
    registerAppService(dispatcher, config::hostConfig(), "WebKitGTK 2.50.6");
    // A string result keeps its JSON quotes, hence the escaped ones here.
    EXPECT_EQ(call("plugin:app|version")->result, "\"43.7.0\"");
    EXPECT_EQ(call("plugin:app|name")->result, "\"terminal-app\"");
    EXPECT_EQ(call("plugin:app|identifier")->result, "\"ai.quorin.terminal-app\"");
    EXPECT_EQ(call("plugin:app|shell_version")->result, "\"WebKitGTK 2.50.6\"");
    EXPECT_NE(call("plugin:app|register_listener")->error, std::nullopt) << "a listener this host does not provide";
}

TEST_F(ServicesTest, AnUnconfiguredUpdateServiceSaysSo) {
    registerUpdaterService(dispatcher, config::UpdateConfig{}, "43.7.0");
    for (const char* cmd : {"plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
                            "plugin:updater|download_and_install"}) {
        EXPECT_EQ(call(cmd)->error, "Die Update-Funktion dieses Terminals ist nicht eingerichtet.") << cmd;
    }
}

TEST_F(ServicesTest, ResourcesCloseReleasesWhatThePageHeld) {
    registerResourcesService(dispatcher);
    // The first id is expected to be 1: the error texts below spell it out.
    const auto rid = dispatcher.resources().add(std::make_shared<int>(1));
    EXPECT_EQ(call("plugin:resources|close", {{"rid", rid}})->result, "null");
    EXPECT_EQ(dispatcher.resources().get<int>(rid), nullptr);
    // In order: an id that was just closed, a negative id, the right number as a string, and no
    // id.
    struct Case {
        bridge::Json args;
        const char* error;
    } cases[] = {
        {{{"rid", rid}}, "no resource 1"},
        {{{"rid", -1}}, "no resource -1"},
        {{{"rid", "1"}}, "no resource \"1\""},
        {bridge::Json::object(), "no resource given"},
    };
    for (const Case& c : cases) {
        const auto answer = call("plugin:resources|close", c.args);
        // Must be an ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(answer->error) << c.args.dump();
        EXPECT_NE(answer->error->find(c.error), std::string::npos) << *answer->error;
    }
}

}  // namespace
}  // namespace quorin::services
