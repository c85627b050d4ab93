/*
 * Answers requests under the UI's own scheme from the embedded asset table. WebKit calls
 * handleRequest() with the SchemeData made at registration; a request passes the origin check, the
 * method check and the picture endpoint before the asset lookup, and the first that claims it
 * replies. A file that is found is decompressed by respond() and sent through finish(), which adds
 * the security policy.
 */
#include "webview/scheme.hpp"

#include "assets/brotli.hpp"
#include "webview/origin.hpp"
#include "webview/picture_endpoint.hpp"
#include "webview/scheme_response.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace quorin::webview {

namespace {

// `body` with the UI's Content-Security-Policy, which keeps the page from loading anything it has no
// business with.
void finish(WebKitURISchemeRequest* request, const assets::AssetTable& assets, int status, const char* reason,
            GBytes* body, const char* contentType, std::size_t contentLength) {
    finishResponse(request, status, reason, body, contentType, contentLength,
                   std::string(assets.contentSecurityPolicy()));
}

// Decompresses the file for this one response; the stream owns the bytes until WebKit drops it.
void respond(WebKitURISchemeRequest* request, const assets::AssetTable& assets, const assets::Asset& asset,
             bool withBody) {
    // The buffer must come from g_malloc, since g_bytes_new_take() later frees it with g_free.
    // Until release() the unique_ptr frees it, which covers the corrupt file and the request
    // without a body.
    std::unique_ptr<guchar, decltype(&g_free)> body(static_cast<guchar*>(g_malloc(asset.size)), g_free);
    if (!assets::decompressInto(asset, {body.get(), asset.size})) {
        g_printerr("terminal-app: embedded file %.*s is corrupt\n", static_cast<int>(asset.path.size()),
                   asset.path.data());
        finishWithError(request, G_IO_ERROR_INVALID_DATA, "corrupt embedded file");
        return;
    }
    // HEAD gets an empty body but still the file's full size as its content length. The file is
    // decompressed even then, so a corrupt one fails alike for both methods.
    g_autoptr(GBytes) bytes = withBody ? g_bytes_new_take(body.release(), asset.size) : g_bytes_new(nullptr, 0);
    finish(request, assets, 200, "OK", bytes, asset.contentType, asset.size);
}

// Made once for each registration and deleted by WebKit through the destroy function given there;
// the table is only referred to, while the endpoint and its pool end with this object.
struct SchemeData {
    const assets::AssetTable& assets;
    PictureEndpoint pictures;
};

void handleRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* scheme = static_cast<SchemeData*>(data);
    const assets::AssetTable* assets = &scheme->assets;
    // The path alone does not show the host, so a request for another host under this scheme has
    // to be turned away before the path is used.
    if (!isLocalOrigin(webkit_uri_scheme_request_get_uri(request))) {
        finishWithError(request, G_IO_ERROR_NOT_FOUND, "unknown host");
        return;
    }
    const char* rawMethod = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view method = rawMethod != nullptr ? rawMethod : "GET";
    if (method != "GET" && method != "HEAD") {
        // Static, because the GBytes points at this text without copying it and may outlive the
        // call.
        static constexpr std::string_view kRefusal = "method not allowed\n";
        g_autoptr(GBytes) body = g_bytes_new_static(kRefusal.data(), kRefusal.size());
        finish(request, *assets, 405, "Method Not Allowed", body, "text/plain; charset=utf-8", kRefusal.size());
        return;
    }
    const char* rawPath = webkit_uri_scheme_request_get_path(request);
    // Decoded before any comparison, so "/a%20b" is looked up as "/a b". An escape that cannot be
    // decoded gives null, which skips the picture endpoint and is looked up as "/".
    g_autofree char* path = g_uri_unescape_string(rawPath != nullptr ? rawPath : "/", nullptr);
    // Once handle() returns true the request belongs to the endpoint, perhaps still unanswered,
    // and must not be finished here. A HEAD request goes on to the asset lookup even for a picture
    // path.
    if (method == "GET" && path != nullptr && scheme->pictures.handle(request, path)) return;
    const assets::Asset* asset = assets->lookup(path != nullptr ? path : "/");
    if (asset == nullptr) {
        finishWithError(request, G_IO_ERROR_NOT_FOUND, "not found");
        return;
    }
    respond(request, *assets, *asset, method == "GET");
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const assets::AssetTable& assets) {
    webkit_web_context_register_uri_scheme(context, kScheme, handleRequest, new SchemeData{assets, {}},
                                           [](gpointer data) { delete static_cast<SchemeData*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
}

}  // namespace quorin::webview

