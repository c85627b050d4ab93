#pragma once

#include "updater/outcome.hpp"

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

typedef struct _SoupSession SoupSession;

namespace quorin::updater {

// Blocking HTTPS GETs for a worker thread. Certificates are always verified: against the system's store,
// or against `trusted` alone when one is given (test builds). Redirects are followed only to https URLs.
class HttpsClient {
public:
    explicit HttpsClient(GTlsDatabase* trusted = nullptr);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // Told the announced length (none when the server names none) before the first chunk; a non-empty
    // text from either callback stops the transfer with that text.
    using OnStart = std::function<std::string(std::optional<std::uint64_t> contentLength)>;
    using OnChunk = std::function<std::string(std::span<const std::byte> chunk)>;

    // Streams the body of `url`; empty when all of it arrived, else why not. More than `maxBytes`, or
    // fewer bytes than announced, is a failure.
    std::string stream(const std::string& url, std::uint64_t maxBytes, const OnStart& onStart, const OnChunk& onChunk,
                       GCancellable* cancellable = nullptr);

    // The whole body of `url` as text, at most `maxBytes`.
    Outcome<std::string> fetchText(const std::string& url, std::uint64_t maxBytes, GCancellable* cancellable = nullptr);

private:
    SoupSession* session_;
};

}  // namespace quorin::updater
