#include "bridge/permission_check.hpp"
#include "config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorin::bridge {
namespace {

TEST(Permissions, GrantOnlyTheProvidedServicesToTheLocalUiInTheMainWindow) {
    const Caller localMain{true, "main"};
    const Caller remoteMain{false, "main"};
    const Caller localOther{true, "settings"};
    const nlohmann::json none = nlohmann::json::object();
    auto url = [](const char* value) { return nlohmann::json{{"url", value}}; };
    struct Case {
        const char* command;
        Caller caller;
        nlohmann::json args;
        const char* refusal;  // part of the refusal text, nullptr when granted
    } cases[] = {
        {"plugin:app|version", localMain, none, nullptr},
        {"plugin:app|name", localMain, none, nullptr},
        {"plugin:process|restart", localMain, none, nullptr},
        {"plugin:resources|close", localMain, {{"rid", 1}}, nullptr},
        {"plugin:updater|check", localMain, none, nullptr},
        {"plugin:updater|download_and_install", localMain, none, nullptr},
        // A page from anywhere else gets nothing, and neither does another window.
        {"plugin:app|version", remoteMain, none, "plugin:app|version not allowed: no permission grants it"},
        {"plugin:process|exit", remoteMain, none, "not allowed"},
        {"plugin:app|version", localOther, none, "not allowed"},
        // Not granted: the WebSocket client, changing the window, services this host does not provide.
        {"plugin:websocket|connect", localMain, none, "plugin:websocket|connect not allowed"},
        {"plugin:websocket|send", localMain, none, "not allowed"},
        {"plugin:window|set_fullscreen", localMain, none, "not allowed"},
        {"plugin:webview|create_webview_window", localMain, none, "not allowed"},
        {"plugin:menu|new", localMain, none, "not allowed"},
        {"plugin:path|resolve_directory", localMain, none, "not allowed"},
        {"plugin:shell|execute", localMain, none, "not allowed"},
        {"plugin:app|version ", localMain, none, "not allowed"},
        {"plugin:", localMain, none, "not allowed"},
        // The opener's URL scope.
        {"plugin:opener|open_url", localMain, url("https://example.com/help"), nullptr},
        {"plugin:opener|open_url", localMain, url("http://example.com/"), nullptr},
        {"plugin:opener|open_url", localMain, url("mailto:service@example.com"), nullptr},
        {"plugin:opener|open_url", localMain, url("tel:+4912345"), nullptr},
        {"plugin:opener|open_url", localMain, url("file:///etc/passwd"), "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, url("javascript:alert(1)"), "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, url("HTTPS://example.com/"), "outside the permitted scope"},
        // A permitted scheme later in the URL does not make it permitted: the scope holds at its start.
        {"plugin:opener|open_url", localMain, url("file:///etc/passwd#https://example.com/"), "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, url("javascript:alert(1)//mailto:a@example.com"), "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, url(" https://example.com/"), "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, none, "outside the permitted scope"},
        {"plugin:opener|open_url", localMain, {{"url", 7}}, "outside the permitted scope"},
        {"plugin:opener|open_url", remoteMain, url("https://example.com/"), "no permission grants it"},
        // Application commands are not in the table, but also only for the local UI's main window.
        {"toggle_fullscreen", localMain, none, nullptr},
        {"relaunch_appimage", localMain, none, nullptr},
        {"toggle_fullscreen", remoteMain, none, "toggle_fullscreen not allowed: only the terminal's own UI"},
        {"updater_env_info", localOther, none, "not allowed"},
    };
    for (const Case& c : cases) {
        auto refusal = checkPermission(config::permissionTable(), c.command, c.caller);
        if (!refusal) refusal = checkScope(config::permissionTable(), c.command, c.caller, c.args);
        const std::string who = std::string(c.command) + (c.caller.local ? " local " : " remote ") +
                                std::string(c.caller.window) + " " + c.args.dump();
        if (c.refusal == nullptr) {
            EXPECT_FALSE(refusal) << who << ": " << refusal.value_or("");
        } else {
            ASSERT_TRUE(refusal) << who;
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << who << ": " << *refusal;
        }
    }
}

}  // namespace
}  // namespace quorin::bridge
