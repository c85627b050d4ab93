/*
 * Ends a WebKit scheme request either with an error or with a response built from a status,
 * headers and a body in memory. The stream takes its own reference to the body, so the caller may
 * drop its own on return.
 */
#include "webview/scheme_response.hpp"

#include <libsoup/soup.h>

namespace quorin::webview {

void finishWithError(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, code, message);
    webkit_uri_scheme_request_finish_error(request, error);
}

void finishResponse(WebKitURISchemeRequest* request, int status, const char* reason, GBytes* body,
                    const char* contentType, std::size_t contentLength, const std::string& contentSecurityPolicy,
                    const ExtraHeaders& extra) {
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
    // The stream's length is that of the bytes really sent, while the Content-Length header below
    // carries the caller's figure; the two differ for HEAD, with 0 bytes against the file's size.
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, contentType);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType);
    soup_message_headers_replace(headers, "Content-Length", std::to_string(contentLength).c_str());
    // HTTP asks a 405 reply to name the methods allowed; this list has to match those that
    // handleRequest() accepts.
    if (status == 405) soup_message_headers_replace(headers, "Allow", "GET, HEAD");
    if (!contentSecurityPolicy.empty()) {
        soup_message_headers_replace(headers, "Content-Security-Policy", contentSecurityPolicy.c_str());
    }
    // Set last and by replacement, so an extra header overrides one of the same name set above.
    for (const auto& [name, value] : extra) soup_message_headers_replace(headers, name, value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace quorin::webview
