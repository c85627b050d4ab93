#include "webview/crash_recovery.hpp"

#include <chrono>
#include <memory>

namespace quorin::webview {

namespace {

constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartWindow = std::chrono::seconds(60);
// A busy page can stall for a moment; a web process that answers nothing for this long is hung.
constexpr gint64 kUnresponsiveSeconds = 10;
constexpr guint kProbeSeconds = 2;

constexpr const char* kMessage =
    "Die Bedienoberfläche wurde wiederholt unerwartet beendet.\n"
    "Bitte das Terminal neu starten.";
constexpr const char* kRetryLabel = "Erneut versuchen";

const char* describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was terminated";
    }
    return "ended";
}

// Large enough to read on the station's touch screen from arm's length; wraps, so that it never
// makes the window wider than a small screen.
GtkWidget* messageLabel() {
    GtkWidget* label = gtk_label_new(kMessage);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
    std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> attributes(pango_attr_list_new(),
                                                                                 pango_attr_list_unref);
    pango_attr_list_insert(attributes.get(), pango_attr_scale_new(2.0));
    gtk_label_set_attributes(GTK_LABEL(label), attributes.get());
    return label;
}

}  // namespace

CrashRecovery::CrashRecovery(GtkStack* pages, WebKitWebView* view, std::string entryUri)
    : pages_(pages),
      view_(view),
      message_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 24)),
      retry_(gtk_button_new_with_label(kRetryLabel)),
      entryUri_(std::move(entryUri)),
      guard_(kMaxRestarts, kRestartWindow) {
    gtk_widget_set_halign(retry_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(message_, GTK_ALIGN_CENTER);
    gtk_container_add(GTK_CONTAINER(message_), messageLabel());
    gtk_container_add(GTK_CONTAINER(message_), retry_);
    gtk_stack_add_named(pages_, message_, "crash-message");
    g_signal_connect(retry_, "clicked", G_CALLBACK(onRetry), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    probeTimer_ = g_timeout_add_seconds(kProbeSeconds, onProbeTick, this);
}

CrashRecovery::~CrashRecovery() {
    g_cancellable_cancel(probes_.get());
    g_source_remove(probeTimer_);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void CrashRecovery::loadUi() {
    webkit_web_view_load_uri(view_, entryUri_.c_str());
}

// A dead web process must not leave a blank window: load the UI again, unless it keeps dying.
void CrashRecovery::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer raw) {
    auto* self = static_cast<CrashRecovery*>(raw);
    if (self->guard_.allowRestart(CrashGuard::Clock::now())) {
        g_printerr("terminal-app: the web process %s; loading the UI again\n", describe(reason));
        self->loadUi();
        return;
    }
    g_printerr("terminal-app: the web process %s more than %zu times within %lld s; not loading the UI again\n",
               describe(reason), kMaxRestarts, static_cast<long long>(kRestartWindow.count()));
    self->gaveUp_ = true;
    gtk_widget_show_all(self->message_);
    gtk_stack_set_visible_child(self->pages_, self->message_);
    gtk_widget_grab_focus(self->retry_);
}

// A hung web process freezes the window for good; ending it hands over to the crash path above.
// WebKit's own responsiveness flag changes only around input, so an idle frozen page would never
// show it: the host asks the page a trivial question every few seconds instead.
gboolean CrashRecovery::onProbeTick(gpointer raw) {
    auto* self = static_cast<CrashRecovery*>(raw);
    const gint64 now = g_get_monotonic_time();
    if (self->probeSentAt_ == 0) {
        self->probeSentAt_ = now;
        webkit_web_view_evaluate_javascript(self->view_, "0", -1, nullptr, nullptr, self->probes_.get(),
                                            onProbeAnswered, self);
    } else if (now - self->probeSentAt_ >= kUnresponsiveSeconds * G_USEC_PER_SEC) {
        self->probeSentAt_ = 0;
        g_printerr("terminal-app: the web process has not responded for %lld s; ending it\n",
                   static_cast<long long>(kUnresponsiveSeconds));
        webkit_web_view_terminate_web_process(self->view_);
    }
    return G_SOURCE_CONTINUE;
}

// Any answer counts, an error too: it comes from a web process that is alive or already gone.
void CrashRecovery::onProbeAnswered(GObject* view, GAsyncResult* result, gpointer raw) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    static_cast<CrashRecovery*>(raw)->probeSentAt_ = 0;
}

void CrashRecovery::onRetry(GtkButton*, gpointer raw) {
    auto* self = static_cast<CrashRecovery*>(raw);
    g_printerr("terminal-app: loading the UI again at the operator's request\n");
    self->gaveUp_ = false;
    gtk_stack_set_visible_child(self->pages_, GTK_WIDGET(self->view_));
    self->loadUi();
}

}  // namespace quorin::webview
