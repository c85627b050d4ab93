/*
 * Builds the main window around a GTK stack that holds the web view and the crash message page,
 * and loads the UI once everything is connected. Signal handlers record whether the window is
 * already destroyed and whether the developer tools are open; the destructor and the inspector
 * query read these flags. Destroying the window ends the GTK main loop, and exitStatus() then
 * reports whether the UI had been given up.
 */
#include "webview/main_window.hpp"

#include "webview/origin.hpp"
#include "webview/web_view.hpp"

#include <cstdlib>

namespace quorin::webview {

namespace {

void applyWindowRecord(GtkWindow* window, const config::MainWindowConfig& record) {
    gtk_window_set_title(window, record.title);
    gtk_window_set_role(window, record.label);
    gtk_widget_set_name(GTK_WIDGET(window), record.label);
    gtk_window_set_default_size(window, record.innerWidth, record.innerHeight);
    gtk_window_set_resizable(window, record.resizable);
    gtk_window_set_decorated(window, record.decorations);
    gtk_window_set_deletable(window, record.closable);
    gtk_window_set_keep_above(window, record.alwaysOnTop);
    gtk_window_set_keep_below(window, record.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(window, record.skipTaskbar);
    // A new window has none of these three states, so only a set flag needs a call.
    if (record.maximized) gtk_window_maximize(window);
    if (record.visibleOnAllWorkspaces) gtk_window_stick(window);
    if (record.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

// GTK itself owns the first reference of a toplevel, so a plain extra one is taken, which keeps
// the pointer valid after the window is destroyed. The view starts out floating and is sunk
// instead.
MainWindow::MainWindow(const config::StartupRecords& records, bridge::WebBridge& bridge, bool automation)
    : context_(createWebContext(records.host, records.assets)),
      window_(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      pages_(gtk_stack_new()),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(createWebView(context_.get(), automation)))),
      inspector_(WEBKIT_WEB_INSPECTOR(g_object_ref(webkit_web_view_get_inspector(view_.get())))),
      fullscreen_(records.window.fullscreen) {
    auto* window = GTK_WINDOW(window_.get());
    applyWindowRecord(window, records.window);
    gtk_stack_add_named(GTK_STACK(pages_), GTK_WIDGET(view_.get()), "view");
    // CrashRecovery adds its page to the same stack and later switches between the two, so the
    // view has to be a child of it too.
    recovery_ = std::make_unique<CrashRecovery>(GTK_STACK(pages_), view_.get(), localUri(records.window.startPath));
    gtk_container_add(GTK_CONTAINER(window), pages_);
    // Attached before loadUi() below, so that the UI does not start loading without the bridge.
    bridge.attach(view_.get());

    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(inspector_.get(), "attach", G_CALLBACK(onInspectorAttach), this);
    g_signal_connect(inspector_.get(), "closed", G_CALLBACK(onInspectorClosed), this);

    gtk_widget_show_all(window_.get());
    // Has to follow the show_all above: GtkStack switches only to a child that is itself visible.
    // That call shows the crash page as well, so the view is chosen explicitly.
    gtk_stack_set_visible_child(GTK_STACK(pages_), GTK_WIDGET(view_.get()));
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
    gtk_window_present(window);
    recovery_->loadUi();
}

MainWindow::~MainWindow() {
    // Goes first, while the view still exists: its destructor cancels the open probe, removes the
    // timer and disconnects from the view.
    recovery_.reset();
    g_signal_handlers_disconnect_by_data(inspector_.get(), this);
    // When the user has closed the window, GTK has destroyed it already. Otherwise the handlers
    // are disconnected first, so that this destroy does not reach onDestroy and quit the main loop
    // from a destructor.
    if (!destroyed_) {
        g_signal_handlers_disconnect_by_data(window_.get(), this);
        gtk_widget_destroy(window_.get());
    }
}

int MainWindow::exitStatus() const noexcept {
    // Failure means that the crash message is up at this moment; a retry by the operator clears
    // that again.
    return recovery_ && recovery_->gaveUp() ? EXIT_FAILURE : EXIT_SUCCESS;
}

// The window system confirms full-screen only later: the state asked for is what the next toggle
// reverses, so that two quick presses toggle twice.
void MainWindow::setFullscreen(bool fullscreen) {
    fullscreen_ = fullscreen;
    if (fullscreen) {
        gtk_window_fullscreen(GTK_WINDOW(window_.get()));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(window_.get()));
    }
}

bool MainWindow::devtoolsOpen() const {
    return devtoolsShown_;
}

void MainWindow::setDevtoolsOpen(bool open) {
    if (!kDevtools) {
        g_printerr("terminal-app: developer tools are not part of this build\n");
        return;
    }
    if (open) {
        webkit_web_inspector_show(inspector_.get());
    } else {
        webkit_web_inspector_close(inspector_.get());
    }
    // Recorded at once as well as in the signal handlers, so devtoolsOpen() gives the state asked
    // for right after this call.
    devtoolsShown_ = open;
}

void MainWindow::onDestroy(GtkWidget*, gpointer self) {
    static_cast<MainWindow*>(self)->destroyed_ = true;
    gtk_main_quit();
}

gboolean MainWindow::onInspectorAttach(WebKitWebInspector*, gpointer self) {
    // Also covers an inspector that was opened without setDevtoolsOpen().
    static_cast<MainWindow*>(self)->devtoolsShown_ = true;
    g_printerr("terminal-app: developer tools opened\n");
    // FALSE lets WebKit go on and attach the inspector in its default way.
    return FALSE;
}

void MainWindow::onInspectorClosed(WebKitWebInspector*, gpointer self) {
    static_cast<MainWindow*>(self)->devtoolsShown_ = false;
    g_printerr("terminal-app: developer tools closed\n");
}

}  // namespace quorin::webview
