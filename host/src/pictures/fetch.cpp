/*
 * Downloads one picture over HTTP with libsoup, blocking the calling thread. fetchOverHttp sends
 * the request on that thread's session, checks the status and announced length, then reads the
 * body in chunks under the same size limit. The result starts as Failed, so an early return
 * without another outcome reports a failure.
 */
#include "pictures/fetch.hpp"

#include "glib_ptr.hpp"

#include <libsoup/soup.h>

namespace quorin::pictures {

namespace {

// Limits each wait on the socket, not the whole download.
constexpr guint kTimeoutSeconds = 10;

// A session is bound to the thread that made it; each pool thread keeps its own connections.
SoupSession* threadSession() {
    thread_local GObjectPtr<SoupSession> session(
        soup_session_new_with_options("timeout", kTimeoutSeconds, "proxy-resolver", nullptr, nullptr));
    return session.get();
}

// Separates a download that was called off from one that broke, since both arrive as a GError.
Fetched::Outcome failure(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? Fetched::Outcome::Cancelled
                                                                    : Fetched::Outcome::Failed;
}

}  // namespace

Fetched fetchOverHttp(const std::string& url, GCancellable* cancel, std::size_t maxBytes) {
    Fetched result;
    GObjectPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
    // libsoup gives no message for a URL it cannot parse.
    if (!message) return result;
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GInputStream> stream(soup_session_send(threadSession(), message.get(), cancel, &error));
    if (!stream) {
        result.outcome = failure(error);
        return result;
    }
    if (soup_message_get_status(message.get()) != SOUP_STATUS_OK) return result;
    SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
    const goffset announced = soup_message_headers_get_content_length(headers);
    // Refuses an oversized picture before reading its body. The length is 0 when the server
    // announces none, so the loop below counts the bytes as well.
    if (announced > 0 && static_cast<std::uint64_t>(announced) > maxBytes) {
        result.outcome = Fetched::Outcome::TooLarge;
        return result;
    }
    const char* type = soup_message_headers_get_content_type(headers, nullptr);
    result.contentType = type != nullptr ? type : "application/octet-stream";
    result.body.reserve(announced > 0 ? static_cast<std::size_t>(announced) : std::size_t{1} << 20);
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const gssize read = g_input_stream_read(stream.get(), chunk, sizeof chunk, cancel, &error);
        if (read < 0) {
            result.outcome = failure(error);
            result.body = {};
            return result;
        }
        if (read == 0) break;
        // Checked before the chunk is appended, so the body never grows beyond maxBytes; a body of
        // exactly maxBytes is accepted.
        if (result.body.size() + static_cast<std::size_t>(read) > maxBytes) {
            result.outcome = Fetched::Outcome::TooLarge;
            result.body = {};
            return result;
        }
        result.body.insert(result.body.end(), chunk, chunk + read);
    }
    result.outcome = Fetched::Outcome::Fetched;
    return result;
}

}  // namespace quorin::pictures
