/*
 * Opens links asynchronously through GIO: a heap-allocated Launch carries the callback from the
 * start to the completion, and the bridge command turns the outcome into a resolved or rejected
 * reply.
 */
#include "services/opener.hpp"

#include <gio/gio.h>


namespace quorin::services {

namespace {

using Done = std::function<void(std::optional<std::string>)>;

// The address may carry what the operator should not find in a log (a query, a number): name its scheme only.
std::string schemeOf(const std::string& url) {
    // Without a colon, find gives npos and the whole text comes back; "tel:123" gives "tel".
    return url.substr(0, url.find(':'));
}

struct Launch {
    std::string scheme;
    Done done;
};

void onLaunched(GObject*, GAsyncResult* result, gpointer raw) {
    auto* launch = static_cast<Launch*>(raw);
    g_autoptr(GError) error = nullptr;
    std::optional<std::string> failure;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        failure = error->message;
        g_printerr("terminal-app: no application opened the %s: link: %s\n", launch->scheme.c_str(), error->message);
    }
    // The callback is empty when the caller of openExternally passed none; the Launch is freed
    // after it has run.
    if (launch->done) launch->done(failure);
    delete launch;
}

}  // namespace

void openExternally(const std::string& url, Done done) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, onLaunched,
                                            new Launch{schemeOf(url), std::move(done)});
}

void registerOpenerService(bridge::Dispatcher& dispatcher) {
    dispatcher.addServiceCommand("opener", "open_url", [](const bridge::Call& call) {
        // The reply is copied into the callback because the launch finishes after this handler has
        // returned.
        openExternally(call.args().at("url").get<std::string>(), [reply = call.reply()](std::optional<std::string> failure) {
            if (failure) {
                reply.reject("plugin:opener|open_url: " + *failure);
            } else {
                reply.resolve();
            }
        });
    });
}

}  // namespace quorin::services
