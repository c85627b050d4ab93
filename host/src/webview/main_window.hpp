#pragma once

#include "config.hpp"
#include "glib_ptr.hpp"
#include "webview/crash_guard.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quorin::webview {

// The one window of the host: a GTK window holding the UI's web view, shown from the main window
// record and loading the UI's start page. Quits the main loop when the window is closed.
class MainWindow {
public:
    explicit MainWindow(const config::StartupRecords& records);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

private:
    static void onDestroy(GtkWidget*, gpointer self);
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

    void loadStartPage();

    std::string startUri_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<GtkWidget> window_;
    GtkWidget* pages_;         // stack: the web view, or the message shown after repeated crashes
    WebKitWebView* view_;      // owned by pages_
    GtkWidget* crashMessage_;  // owned by pages_
    CrashGuard crashGuard_;
    bool destroyed_ = false;
};

}  // namespace quorin::webview
