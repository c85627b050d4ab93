#include "webview/web_view.hpp"

#include "services/opener.hpp"
#include "webview/navigation.hpp"
#include "webview/sandbox_check.hpp"
#include "webview/scheme.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quorin::webview {

namespace {

// The returned `uri` points into memory of the WebKit request, so the result must not be kept
// beyond the policy handler. A missing address becomes an empty one, which is no local origin and
// is therefore refused. A link click counts only together with a user gesture, so a script that
// clicks a link does not qualify.
NavigationRequest describe(WebKitNavigationAction* action, WebKitPolicyDecisionType type) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    return {
        .kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationKind::NewWindow
                                                                      : NavigationKind::Navigation,
        .uri = uri != nullptr ? uri : "",
        .linkClick = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                     webkit_navigation_action_is_user_gesture(action),
        .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
        .shift = (modifiers & GDK_SHIFT_MASK) != 0,
    };
}

// Runs for the view and for each of its frames, so no document of another origin loads anywhere.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE passes the decision on to WebKit's default handling. A response belongs to a
    // navigation whose address has already been judged.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    const NavigationRequest request = describe(
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)), type);
    switch (decideNavigation(request)) {
        case NavigationDecision::Allow: return FALSE;
        case NavigationDecision::OpenOutside:
            // The view must be told to drop the load itself; TRUE only ends the signal's handling.
            webkit_policy_decision_ignore(decision);
            services::openExternally(std::string(request.uri));
            return TRUE;
        case NavigationDecision::Refuse: break;
    }
    g_printerr("terminal-app: refused %s to %s\n", request.kind == NavigationKind::NewWindow ? "new window" : "navigation",
               request.uri.empty() ? "(no address)" : std::string(request.uri).c_str());
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Each page is committed in a running web process (a new one after a crash): it must be inside the
// sandbox, whatever the environment asked of WebKit. One that is not has the page already, so the
// host ends at once rather than let it go on.
void confirmSandbox(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (const auto failure = webProcessOutsideSandbox(runningProcesses(), getpid())) {
        g_printerr("terminal-app: error while running the application: %s\n", failure->c_str());
        std::exit(EXIT_FAILURE);
    }
}

// TRUE tells WebKit that the menu is dealt with, so none appears.
gboolean suppressContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

}  // namespace

GObjectPtr<WebKitWebContext> createWebContext(const config::HostConfig& host, const assets::AssetTable& assets) {
    const std::string identifier(host.identifier);
    // With default XDG settings an identifier org.example.app gives ~/.local/share/org.example.app
    // here and ~/.cache/org.example.app below.
    g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
    g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
    g_autoptr(WebKitWebsiteDataManager) dataManager =
        webkit_website_data_manager_new("base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(dataManager));
    // WebKit accepts this only before the context has started a web process, so it has to happen
    // before a view exists.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    registerAssetScheme(context.get(), assets);
    // No resource cache, in memory or on disk, whatever the image server's cache headers allow: no camera
    // picture lands on the panel PC's flash, and the UI draws each picture once into its cell's copy and
    // never asks for it again. (An ephemeral session would keep the disk clean as well, but WebKit then
    // stops writing the page's console to standard error, and so to the journal.) Set after the sandbox
    // and the scheme: set before them, a web process started after a crash could not open the display.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

WebKitWebView* createWebView(WebKitWebContext* context, bool automation) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "is-controlled-by-automation", automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, kDevtools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(suppressContextMenu), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(confirmSandbox), nullptr);
    return view;
}

}  // namespace quorin::webview
