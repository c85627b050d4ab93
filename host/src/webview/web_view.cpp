#include "webview/web_view.hpp"

#include "webview/origin.hpp"
#include "webview/scheme.hpp"

#include <string>

namespace quorin::webview {

namespace {

const char* navigationTarget(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

// The view shows only the UI: navigations to any other origin and new windows are refused.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    const char* uri = navigationTarget(decision);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isLocalOrigin(uri)) return FALSE;
    g_printerr("terminal-app: refused %s to %s\n",
               type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "new window" : "navigation",
               uri != nullptr ? uri : "(no address)");
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

GObjectPtr<WebKitWebContext> createWebContext(const config::HostConfig& host, const assets::AssetTable& assets) {
    const std::string identifier(host.identifier);
    g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
    g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
    g_autoptr(WebKitWebsiteDataManager) dataManager =
        webkit_website_data_manager_new("base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(dataManager));
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    registerAssetScheme(context.get(), assets);
    return context;
}

WebKitWebView* createWebView(WebKitWebContext* context) {
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    return view;
}

}  // namespace quorin::webview
