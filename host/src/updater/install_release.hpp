#pragma once

#include "updater/https_client.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorin::updater {

// What the page is told while a release installs; called on the worker thread.
struct InstallEvents {
    std::function<void(std::optional<std::uint64_t> contentLength)> started;
    std::function<void(std::uint64_t bytes)> progress;  // each chunk as it is written
    std::function<void()> finished;                     // the whole package has arrived
};

// Downloads the release's package beside `image`, checks its signature against `key` and moves it over
// `image`. Empty when the new image is in place; otherwise why not, and `image` is untouched.
std::string installRelease(HttpsClient& client, const Release& release, const PublicKey& key, const std::string& image,
                           const InstallEvents& events, GCancellable* cancellable = nullptr);

}  // namespace quorin::updater
