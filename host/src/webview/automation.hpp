#pragma once

#include "config.hpp"
#include "webview/main_window.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace quorin::webview {

// Test builds only: whether a WebDriver server started this process (it names its inspector
// server in WEBKIT_INSPECTOR_SERVER).
bool automationRequested();

// Test builds only: lets a WebDriver session drive the main window's view, which must have been
// made for automation. The session's "new window" is that view; its close ends the window.
class Automation {
public:
    Automation(MainWindow& window, const config::HostConfig& host);
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;
    ~Automation();

private:
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer self);
    static void onViewClose(WebKitWebView*, gpointer self);

    MainWindow& window_;
    std::string name_;
    std::string version_;
};

}  // namespace quorin::webview
