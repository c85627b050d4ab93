#pragma once

#include "json/bounded_json.hpp"
#include "updater/outcome.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::updater {

// The package that the manifest offers for one architecture.
struct Release {
    std::string version;
    std::string notes;      // empty when the manifest has none
    std::string published;  // RFC 3339, empty when the manifest has none
    std::string url;        // always https
    std::uint64_t size = 0;
    std::string signature;  // Base64 of the detached signature file
    nlohmann::json manifest;
};

// What a manifest may be: a few fields and the package table, nested three deep; anything far beyond
// is refused before it is built.
inline constexpr json::Limits kManifestLimits{.maxBytes = 1024 * 1024, .maxDepth = 32};

// The largest package a manifest may offer: several times any image built, and so small that a claimed
// size can neither fill a station's disk nor set a download deadline of many hours.
inline constexpr std::uint64_t kMaxPackageBytes = 512 * 1024 * 1024;

// Reads a manifest and picks the package for `architecture`. None when the offered version is not
// strictly newer than `currentVersion`; a failure when the manifest is malformed or has no package for
// this architecture.
Outcome<std::optional<Release>> readManifest(std::string_view text, std::string_view architecture,
                                             std::string_view currentVersion);

// Whether `url` is an absolute https URL with a host.
bool isHttpsUrl(std::string_view url);

}  // namespace quorin::updater
