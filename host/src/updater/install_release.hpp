#pragma once

#include "updater/failure.hpp"
#include "updater/https_client.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"

#include <chrono>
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

// Downloads the release's package beside `image`, checks its signature against `key` and that it is an
// executable for this machine, and moves it over `image`. A package that would not fit beside `image`
// with the free-space margin is refused before it is fetched. None when the new image is in place;
// otherwise why not, and `image` is untouched.
// `cancellable` stops it at any point before the new image is moved into place (Cancelled); so does
// the deadline, which is the one for the manifest's size unless a test gives another (TooSlow).
std::optional<Failure> installRelease(HttpsClient& client, const Release& release, const PublicKey& key,
                                      const std::string& image, const InstallEvents& events, GCancellable* cancellable,
                                      std::optional<std::chrono::milliseconds> deadline = std::nullopt);

}  // namespace quorin::updater
