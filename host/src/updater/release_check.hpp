#pragma once

#include "updater/failure.hpp"
#include "updater/https_client.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace quorin::updater {

// Where releases come from, and what this terminal is.
struct ReleaseSource {
    std::string endpoint;  // HTTPS URL of the manifest; its signature is beside it
    PublicKey key;
    std::string architecture;    // the manifest's package key for this machine
    std::string currentVersion;  // of the running host
};

// What a check found: the release the manifest offers (none when it is not strictly newer than this
// host), or why there is no answer.
struct CheckResult {
    std::optional<Release> release;
    std::optional<Failure> failure;
};

// The time the manifest and its signature have together, whatever the server does: the package's rule
// for the largest manifest and signature.
std::chrono::seconds manifestDeadline() noexcept;

// Fetches the manifest and its signature, checks the signature (by `now` for its expiry) and reads the
// offer. The manifest is read only once its signature holds. Both fetches end by the deadline
// (manifestDeadline() unless a test gives another).
CheckResult checkForRelease(HttpsClient& client, const ReleaseSource& source, std::chrono::system_clock::time_point now,
                            std::optional<std::chrono::milliseconds> deadline = std::nullopt);

}  // namespace quorin::updater
