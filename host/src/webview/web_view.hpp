#pragma once

#include "assets/asset_table.hpp"
#include "config.hpp"
#include "glib_ptr.hpp"

#include <webkit2/webkit2.h>

namespace quorin::webview {

// Whether this build has the developer tools (the QUORIN_DEVTOOLS setting). A station built without
// them can promise that nobody at its keyboard opens a console in the UI's origin.
inline constexpr bool kDevtools = QUORIN_DEVTOOLS_ENABLED;

// The web context of the UI: per-user data and cache directories named by the identifier, no
// resource cache, the web process sandbox on, and the embedded assets served under the private
// scheme. `assets` must outlive the context.
GObjectPtr<WebKitWebContext> createWebContext(const config::HostConfig& host, const assets::AssetTable& assets);

// A web view in `context` that writes the page's console to standard output, never leaves the UI's
// origin (links that leave it go to the system's handler), ends the host when a page of it is found
// in a web process outside the sandbox, shows no context menu and has the
// developer tools when the build has them (opened by the host command only). `automation`: the view is driven by a
// WebDriver session (test builds). The returned widget is floating, for a container to take.
WebKitWebView* createWebView(WebKitWebContext* context, bool automation);

}  // namespace quorin::webview
