#include "webview/main_window.hpp"

#include "webview/origin.hpp"
#include "webview/web_view.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace quorin::webview {

namespace {

constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartWindow = std::chrono::seconds(60);

constexpr const char* kCrashMessage =
    "Die Bedienoberfläche wurde wiederholt unerwartet beendet.\n"
    "Bitte das Terminal neu starten.";

const char* describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was terminated";
    }
    return "ended";
}

// Large enough to read on the station's touch screen from arm's length.
std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> crashMessageAttributes() {
    std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> attributes(pango_attr_list_new(),
                                                                                 pango_attr_list_unref);
    pango_attr_list_insert(attributes.get(), pango_attr_scale_new(2.0));
    return attributes;
}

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
    if (record.maximized) gtk_window_maximize(window);
    if (record.visibleOnAllWorkspaces) gtk_window_stick(window);
    if (record.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

MainWindow::MainWindow(const config::StartupRecords& records)
    : startUri_(std::string("terminal://") + kHost + records.window.startPath),
      context_(createWebContext(records.host, records.assets)),
      window_(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      pages_(gtk_stack_new()),
      view_(createWebView(context_.get())),
      crashMessage_(gtk_label_new(kCrashMessage)),
      crashGuard_(kMaxRestarts, kRestartWindow) {
    auto* window = GTK_WINDOW(window_.get());
    applyWindowRecord(window, records.window);
    gtk_label_set_justify(GTK_LABEL(crashMessage_), GTK_JUSTIFY_CENTER);
    gtk_label_set_attributes(GTK_LABEL(crashMessage_), crashMessageAttributes().get());
    gtk_stack_add_named(GTK_STACK(pages_), GTK_WIDGET(view_), "view");
    gtk_stack_add_named(GTK_STACK(pages_), crashMessage_, "crash-message");
    gtk_container_add(GTK_CONTAINER(window), pages_);

    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);

    gtk_widget_show_all(window_.get());
    gtk_stack_set_visible_child(GTK_STACK(pages_), GTK_WIDGET(view_));
    gtk_window_present(window);
    loadStartPage();
}

MainWindow::~MainWindow() {
    if (!destroyed_) {
        g_signal_handlers_disconnect_by_data(window_.get(), this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_.get());
    }
}

void MainWindow::loadStartPage() {
    webkit_web_view_load_uri(view_, startUri_.c_str());
}

void MainWindow::onDestroy(GtkWidget*, gpointer self) {
    static_cast<MainWindow*>(self)->destroyed_ = true;
    gtk_main_quit();
}

// A dead web process must not leave a blank window: load the UI again, unless it keeps dying.
void MainWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer raw) {
    auto* self = static_cast<MainWindow*>(raw);
    if (self->crashGuard_.allowRestart(CrashGuard::Clock::now())) {
        g_printerr("terminal-app: the web process %s; loading the UI again\n", describe(reason));
        self->loadStartPage();
        return;
    }
    g_printerr("terminal-app: the web process %s more than %zu times within %lld s; not loading the UI again\n",
               describe(reason), kMaxRestarts, static_cast<long long>(kRestartWindow.count()));
    gtk_stack_set_visible_child(GTK_STACK(self->pages_), self->crashMessage_);
}

}  // namespace quorin::webview
