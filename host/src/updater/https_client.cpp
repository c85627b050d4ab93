/*
 * Fetches a URL over HTTPS with libsoup and hands the body on in chunks, blocking the calling
 * thread. The streaming method follows redirects itself so that every hop passes the https check,
 * then reports the announced length, then the chunks, and last compares the byte count with the
 * announcement. Errors travel as texts, and an empty text means success. The text fetch is a thin
 * layer that collects the chunks in a string.
 */
#include "updater/https_client.hpp"

#include "glib_ptr.hpp"
#include "updater/manifest.hpp"

#include <libsoup/soup.h>

#include <vector>

namespace quorin::updater {
namespace {

// Five redirects are followed and the sixth is refused.
constexpr int kMaxRedirects = 5;
// Limits each wait on the socket, not the whole transfer; a total limit has to come from the
// caller's cancellable.
constexpr guint kIoTimeoutSeconds = 30;
constexpr std::size_t kChunkSize = 64 * 1024;

std::string errorText(const char* what, const GError* error) {
    return std::string(what) + ": " + (error != nullptr ? error->message : "unknown error");
}

}  // namespace

HttpsClient::HttpsClient(GTlsDatabase* trusted)
    : session_(soup_session_new_with_options("timeout", kIoTimeoutSeconds, nullptr)) {
    // Bytes are counted and hashed as the server sends them: no transparent decompression.
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
    // Without a database of its own the session keeps libsoup's default, the system's
    // certificates.
    if (trusted != nullptr) soup_session_set_tls_database(session_, trusted);
}

HttpsClient::~HttpsClient() { g_object_unref(session_); }

std::string HttpsClient::stream(const std::string& url, std::uint64_t maxBytes, const OnStart& onStart,
                                const OnChunk& onChunk, GCancellable* cancellable) {
    std::string current = url;
    for (int redirects = 0;; ++redirects) {
        // Checked on every pass, so a redirect to plain http ends here before any request is sent
        // to it.
        if (!isHttpsUrl(current)) return "refusing a download that is not https: " + current;
        GObjectPtr<SoupMessage> message(soup_message_new("GET", current.c_str()));
        if (!message) return "not a valid URL: " + current;
        // Without this flag libsoup would follow redirects internally and the https check above
        // would see only the first URL.
        soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);

        g_autoptr(GError) error = nullptr;
        // Returns once the response headers are in; the body is still to be read from the stream,
        // so the checks below run before any of it is taken.
        GObjectPtr<GInputStream> body(soup_session_send(session_, message.get(), cancellable, &error));
        if (!body) return errorText("cannot reach the update server", error);

        guint status = soup_message_get_status(message.get());
        SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
        if (SOUP_STATUS_IS_REDIRECTION(status)) {
            const char* location = soup_message_headers_get_one(headers, "Location");
            if (location == nullptr) return "the update server redirected without a location";
            // The counter is 0 for the first request, so it equals 5 when the response to the
            // fifth followed redirect is itself a redirect.
            if (redirects == kMaxRedirects) return "the update server redirected too often";
            g_autoptr(GError) resolveError = nullptr;
            // Location may be relative: "/b" received for a URL with path "/a" keeps the scheme
            // and host and replaces the path.
            g_autofree char* next = g_uri_resolve_relative(current.c_str(), location, G_URI_FLAGS_NONE, &resolveError);
            if (next == nullptr) return errorText("the update server redirected to an invalid location", resolveError);
            current = next;
            continue;
        }
        // Only 200 counts as the file; other successes, such as 204 or 206, would not carry the
        // whole body.
        if (status != SOUP_STATUS_OK) {
            const char* reason = soup_message_get_reason_phrase(message.get());
            return "the update server answered " + std::to_string(status) + " " + (reason != nullptr ? reason : "") +
                   " for " + current;
        }

        // Stays empty when the response is not framed by Content-Length, for example with chunked
        // encoding; the final length check is skipped then.
        std::optional<std::uint64_t> announced;
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
            announced = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
            if (*announced > maxBytes) return "the download is larger than announced: " + std::to_string(*announced) + " bytes";
        }
        // Runs once, for the final response only, never for a redirect.
        if (std::string stop = onStart(announced); !stop.empty()) return stop;

        // Reused for every read, so the span a callback gets is valid only during that call.
        std::vector<std::byte> buffer(kChunkSize);
        std::uint64_t received = 0;
        for (;;) {
            gssize read = g_input_stream_read(body.get(), buffer.data(), buffer.size(), cancellable, &error);
            if (read < 0) return errorText("the download broke off", error);
            if (read == 0) break;
            received += static_cast<std::uint64_t>(read);
            // Tested before the callback, so a chunk that crosses the limit is not delivered even
            // in part.
            if (received > maxBytes) return "the download is larger than announced";
            if (std::string stop = onChunk(std::span(buffer.data(), static_cast<std::size_t>(read))); !stop.empty()) {
                return stop;
            }
        }
        // A connection that closes early can look like a normal end of the stream; only the count
        // reveals the missing bytes.
        if (announced && received != *announced) {
            return "the download broke off after " + std::to_string(received) + " of " + std::to_string(*announced) +
                   " bytes";
        }
        return {};
    }
}

Outcome<std::string> HttpsClient::fetchText(const std::string& url, std::uint64_t maxBytes, GCancellable* cancellable) {
    std::string text;
    std::string error = stream(
        url, maxBytes, [](std::optional<std::uint64_t>) { return std::string(); },
        [&text](std::span<const std::byte> chunk) {
            text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return std::string();
        },
        cancellable);
    // Text collected before the error is dropped, so a caller never sees a partial body as a
    // result.
    if (!error.empty()) return Outcome<std::string>::failure(std::move(error));
    return {std::move(text), {}};
}

}  // namespace quorin::updater
