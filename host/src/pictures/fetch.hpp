#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorin::pictures {

struct Fetched {
    enum class Outcome { Fetched, Failed, TooLarge, Cancelled };
    Outcome outcome = Outcome::Failed;
    std::string contentType;
    std::vector<std::uint8_t> body;
};

// Reads a picture; run on a worker thread. Stops when `cancel` fires and at `maxBytes`.
using Fetch = std::function<Fetched(const std::string& url, GCancellable* cancel, std::size_t maxBytes)>;

// An HTTP GET of `url` that follows no redirect and uses no proxy, each worker thread with a session of
// its own; anything but a 200 answer fails.
Fetched fetchOverHttp(const std::string& url, GCancellable* cancel, std::size_t maxBytes);

}  // namespace quorin::pictures
