#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::updater {

// A version by its precedence: build metadata is parsed for validity and then dropped.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;  // dot-separated identifiers; empty for a release
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; none for anything else (leading zeros, empty identifiers, a "v").
std::optional<Version> parseVersion(std::string_view text);

// Below zero, zero or above zero as `a` has lower, equal or higher precedence than `b`.
int compareVersions(const Version& a, const Version& b);

}  // namespace quorin::updater
