#include "webview/crash_recovery.hpp"

#include <chrono>

namespace quorin::webview {

namespace {

constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartWindow = std::chrono::seconds(60);
// A busy page can stall for a moment; a web process that answers nothing for this long is hung.
constexpr gint64 kUnresponsiveSeconds = 10;
constexpr guint kProbeSeconds = 2;

const char* describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was terminated";
    }
    return "ended";
}

}  // namespace

CrashRecovery::CrashRecovery(GtkStack* pages, WebKitWebView* view, std::string entryUri)
    : pages_(pages),
      view_(view),
      entryUri_(std::move(entryUri)),
      guard_(kMaxRestarts, kRestartWindow) {
    gtk_stack_add_named(pages_, message_.page, "crash-message");
    g_signal_connect(message_.retry, "clicked", G_CALLBACK(onRetry), this);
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
    gtk_widget_show_all(self->message_.page);
    gtk_stack_set_visible_child(self->pages_, self->message_.page);
    gtk_widget_grab_focus(self->message_.retry);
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
    self->guard_.reset();
    gtk_stack_set_visible_child(self->pages_, GTK_WIDGET(self->view_));
    self->loadUi();
}

}  // namespace quorin::webview
