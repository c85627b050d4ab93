#include "webview/origin.hpp"

#include <glib.h>

namespace quorin::webview {

bool isLocalOrigin(const char* uri) noexcept {
    if (uri == nullptr) return false;
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return false;
    const char* host = g_uri_get_host(parsed);
    return g_strcmp0(g_uri_get_scheme(parsed), kScheme) == 0 && g_strcmp0(host, kHost) == 0 &&
           g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
}

}  // namespace quorin::webview
