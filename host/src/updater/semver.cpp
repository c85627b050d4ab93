/*
 * Turns version text into a Version and ranks two of them by Semantic Versioning precedence.
 * Parsing peels the text from its end: build metadata after the first plus, then the pre-release
 * after the first dash, then the three core numbers. The comparison relies on what the parser has
 * checked, above all that numeric identifiers carry no leading zeros.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <charconv>

namespace quorin::updater {
namespace {

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::optional<std::uint64_t> parseNumber(std::string_view s) {
    // A lone "0" passes, "01" does not.
    if (!isDigits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number above the 64-bit range makes the parse fail instead of wrapping around.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part, which
// the callers' checks then reject. The parts point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

int compareIdentifiers(const std::string& a, const std::string& b) {
    bool aNumeric = isDigits(a);
    bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros: longer is larger
        // With equal lengths, text order is numeric order: "10" sorts below "11".
        return a.compare(b);
    }
    if (aNumeric != bNumeric) return aNumeric ? -1 : 1;
    return a.compare(b);
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
    // The plus is cut first because build metadata may hold dashes: in "1.2.3+a-b" the dash starts
    // no pre-release.
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        for (std::string_view id : split(text.substr(plus + 1), '.')) {
            if (!isIdentifier(id)) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    Version version;
    std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        for (std::string_view id : split(text.substr(dash + 1), '.')) {
            // The number itself is not kept; parsing it only refuses identifiers such as the "01"
            // in "1.0.0-rc.01".
            if (!isIdentifier(id) || (isDigits(id) && !parseNumber(id))) return std::nullopt;
            version.preRelease.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = parseNumber(core[0]);
    auto minor = parseNumber(core[1]);
    auto patch = parseNumber(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compareVersions(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    if (a.preRelease.empty() || b.preRelease.empty()) {
        if (a.preRelease.empty() == b.preRelease.empty()) return 0;
        return a.preRelease.empty() ? 1 : -1;  // a release ranks above its pre-releases
    }
    std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        int order = compareIdentifiers(a.preRelease[i], b.preRelease[i]);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    // With all shared identifiers equal, the longer list ranks higher: "1.0.0-rc" is below
    // "1.0.0-rc.1".
    if (a.preRelease.size() == b.preRelease.size()) return 0;
    return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

}  // namespace quorin::updater
