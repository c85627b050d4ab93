#pragma once

#include "assets/asset_table.hpp"
#include "config.hpp"
#include "glib_ptr.hpp"

#include <webkit2/webkit2.h>

namespace quorin::webview {

// The web context of the UI: per-user data and cache directories named by the identifier, the web
// process sandbox on, and the embedded assets served under the private scheme. `assets` must
// outlive the context.
GObjectPtr<WebKitWebContext> createWebContext(const config::HostConfig& host, const assets::AssetTable& assets);

// A web view in `context` that writes the page's console to standard output and never leaves the
// UI's origin. The returned widget is floating, for a container to take.
WebKitWebView* createWebView(WebKitWebContext* context);

}  // namespace quorin::webview
