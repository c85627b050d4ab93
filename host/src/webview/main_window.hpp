#pragma once

#include "bridge/web_bridge.hpp"
#include "commands/window_control.hpp"
#include "config.hpp"
#include "glib_ptr.hpp"
#include "webview/crash_recovery.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace quorin::webview {

// The one window of the host: a GTK window from the main window record holding the UI's web view,
// connected to the command bridge, loading the UI's start page. Quits the main loop when closed.
class MainWindow : public commands::WindowControl {
public:
    // `automation`: the view is made for a WebDriver session (test builds).
    MainWindow(const config::StartupRecords& records, bridge::WebBridge& bridge, bool automation);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    WebKitWebContext* context() const noexcept { return context_.get(); }
    WebKitWebView* view() const noexcept { return view_.get(); }
    // The status for the end of the process once the window is closed: a failure when the operator
    // closed it while the UI could not be kept alive, so that a service manager starts it again.
    int exitStatus() const noexcept;

    bool isFullscreen() const override { return fullscreen_; }
    void setFullscreen(bool fullscreen) override;
    bool devtoolsOpen() const override;
    void setDevtoolsOpen(bool open) override;

private:
    static void onDestroy(GtkWidget*, gpointer self);
    static gboolean onInspectorAttach(WebKitWebInspector*, gpointer self);
    static void onInspectorClosed(WebKitWebInspector*, gpointer self);

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<GtkWidget> window_;
    GtkWidget* pages_;     // stack: the web view, or the crash message
    GObjectPtr<WebKitWebView> view_;  // also held by pages_: kept until the handlers are gone
    GObjectPtr<WebKitWebInspector> inspector_;
    std::unique_ptr<CrashRecovery> recovery_;
    bool fullscreen_;
    bool devtoolsShown_ = false;
    bool destroyed_ = false;
};

}  // namespace quorin::webview
