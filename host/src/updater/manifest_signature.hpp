#pragma once

#include "updater/failure.hpp"
#include "updater/signature.hpp"

#include <chrono>
#include <optional>
#include <string_view>

namespace quorin::updater {

// The manifest's signature file is the manifest's URL with this appended.
inline constexpr std::string_view kManifestSignatureSuffix = ".minisig";
// A signature file is a few hundred bytes; its trusted comment is all that may grow.
inline constexpr std::uint64_t kManifestSignatureMaxBytes = 16 * 1024;

// A moment written as YYYY-MM-DDTHH:MM:SSZ (UTC, nothing left out, nothing added); none for anything else.
std::optional<std::chrono::sys_seconds> parseUtcTime(std::string_view text);

// Checks that `signatureFile` is a prehashed signature by `key` of exactly the bytes of `manifest`, and
// that its trusted comment names an expiry ("expires:YYYY-MM-DDTHH:MM:SSZ") later than `now`. None when
// the manifest may be read; else UntrustedManifest or ExpiredManifest. A mirror cannot alter a signed
// manifest, and can hand out an old one only until it expires.
std::optional<Failure> checkManifestSignature(const PublicKey& key, std::string_view signatureFile,
                                              std::string_view manifest, std::chrono::system_clock::time_point now);

}  // namespace quorin::updater
