#pragma once

#include "glib_ptr.hpp"
#include "webview/crash_guard.hpp"
#include "webview/crash_message.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quorin::webview {

// Keeps the UI alive in `view`: a web process that ends, or stops answering, is replaced by
// loading the UI at `entryUri` again; after too many crashes in a short time a native message with
// a retry button takes the view's place in `pages`; its retry
// button starts the count of crashes afresh.
class CrashRecovery {
public:
    CrashRecovery(GtkStack* pages, WebKitWebView* view, std::string entryUri);
    CrashRecovery(const CrashRecovery&) = delete;
    CrashRecovery& operator=(const CrashRecovery&) = delete;
    ~CrashRecovery();

    void loadUi();
    // True while the message is shown: the UI could not be kept alive.
    bool gaveUp() const noexcept { return gaveUp_; }

private:
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean onProbeTick(gpointer self);
    static void onProbeAnswered(GObject* view, GAsyncResult* result, gpointer self);
    static void onRetry(GtkButton*, gpointer self);

    GtkStack* pages_;      // weak: the window owns it
    WebKitWebView* view_;  // weak
    CrashMessage message_{makeCrashMessage()};  // its page is owned by pages_
    std::string entryUri_;
    CrashGuard guard_;
    GObjectPtr<GCancellable> probes_{g_cancellable_new()};  // cancels the open probe when this goes
    guint probeTimer_ = 0;
    gint64 probeSentAt_ = 0;  // monotonic time of the unanswered probe, 0 when none is open
    bool gaveUp_ = false;
};

}  // namespace quorin::webview
