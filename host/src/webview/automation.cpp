/*
 * Hands the main window's existing view to a WebDriver session instead of creating another. The
 * constructor allows automation on the web context and waits; when a session starts, it is told
 * the product name and version and gets a handler that returns the view. The handlers hold a raw
 * pointer to the Automation, and its destructor still uses the window, so the window must outlive
 * it.
 */
#include "webview/automation.hpp"

#include <glib.h>

#include <cstdio>

namespace quorin::webview {

bool automationRequested() {
    const char* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
    return server != nullptr && server[0] != '\0';
}

Automation::Automation(MainWindow& window, const config::HostConfig& host)
    : window_(window), name_(host.productName), version_(host.version) {
    webkit_web_context_set_automation_allowed(window_.context(), TRUE);
    g_signal_connect(window_.context(), "automation-started", G_CALLBACK(onAutomationStarted), this);
    g_signal_connect(window_.view(), "close", G_CALLBACK(onViewClose), this);
}

Automation::~Automation() {
    g_signal_handlers_disconnect_by_data(window_.context(), this);
    g_signal_handlers_disconnect_by_data(window_.view(), this);
}

void Automation::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer raw) {
    auto* self = static_cast<Automation*>(raw);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->name_.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Scanning stops after the third number, so "1.4.2-rc.1" reports 1, 4, 2; with fewer than
    // three numbers no version is set.
    if (std::sscanf(self->version_.c_str(), "%u.%u.%u", &major, &minor, &micro) == 3) {
        webkit_application_info_set_version(info, major, minor, micro);
    }
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), self);
}

WebKitWebView* Automation::onCreateWebView(WebKitAutomationSession*, gpointer self) {
    return static_cast<Automation*>(self)->window_.view();
}

void Automation::onViewClose(WebKitWebView* view, gpointer) {
    // Destroying the toplevel also triggers MainWindow::onDestroy, which ends the main loop.
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

}  // namespace quorin::webview
