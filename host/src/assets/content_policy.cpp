/*
 * Finds the inline scripts of an HTML page, turns a script's text into a CSP hash source, and
 * assembles the policy header from a template. The three public functions share no state; they fit
 * together as a chain, where each body from inlineScripts can be hashed by scriptHashSource and
 * the results handed to contentSecurityPolicy. The HTML is scanned as text for tags, not parsed
 * into a tree.
 */
#include "assets/content_policy.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace quorin::assets {

namespace {

// Only `text` is lowered, so `prefix` must already be lower case. Clamping `at` keeps the
// subtraction from wrapping when it lies past the end.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

std::size_t findNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (startsWithNoCase(text, at, lowerNeedle)) return at;
    }
    return std::string_view::npos;
}

// Whether the start tag's attribute text names a src attribute (a word "src" followed by "=").
bool hasSrcAttribute(std::string_view attributes) {
    // "data-src=" does not count, because the character before "src" is a hyphen and not white
    // space, while "src =" does. A miss moves on by one character, so a later src is still found.
    for (std::size_t at = findNoCase(attributes, "src", 0); at != std::string_view::npos;
         at = findNoCase(attributes, "src", at + 1)) {
        const bool wordStart = at == 0 || std::isspace(static_cast<unsigned char>(attributes[at - 1]));
        std::size_t next = at + 3;
        while (next < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[next]))) ++next;
        if (wordStart && next < attributes.size() && attributes[next] == '=') return true;
    }
    return false;
}

std::string_view trim(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// The views point into `html`, which must outlive them.
std::vector<std::string_view> inlineScripts(std::string_view html) {
    std::vector<std::string_view> scripts;
    for (std::size_t at = findNoCase(html, "<script", 0); at != std::string_view::npos;
         at = findNoCase(html, "<script", at + 1)) {
        const std::size_t nameEnd = at + 7;
        if (nameEnd >= html.size()) break;
        const char after = html[nameEnd];
        // The name has to end here, or a longer one such as "<scripts>" would pass for a script.
        if (after != '>' && !std::isspace(static_cast<unsigned char>(after))) continue;
        const std::size_t tagEnd = html.find('>', nameEnd);
        // A tag or an element that is never closed ends the search, and the scripts found so far
        // are returned.
        if (tagEnd == std::string_view::npos) break;
        const std::size_t close = findNoCase(html, "</script", tagEnd + 1);
        if (close == std::string_view::npos) break;
        if (!hasSrcAttribute(html.substr(nameEnd, tagEnd - nameEnd))) {
            scripts.push_back(html.substr(tagEnd + 1, close - tagEnd - 1));
        }
        // Continuing from the closing tag keeps a "<script" inside the body from being taken for
        // another element.
        at = close;
    }
    return scripts;
}

std::string scriptHashSource(std::string_view script) {
    // SHA-256 gives 32 bytes, which become 44 Base64 characters.
    guint8 digest[32];
    gsize length = sizeof digest;
    g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
    g_checksum_get_digest(checksum, digest, &length);
    g_autofree char* base64 = g_base64_encode(digest, length);
    return std::string("'sha256-") + base64 + "'";
}

std::optional<std::string> contentSecurityPolicy(std::string_view policyTemplate,
                                                 const std::vector<std::string>& scriptSources) {
    std::string policy;
    bool hasScriptSrc = false;
    while (!policyTemplate.empty()) {
        const std::size_t end = policyTemplate.find('\n');
        const std::string_view line = trim(policyTemplate.substr(0, end));
        // Drops the line together with its line feed. The last line may lack one, and then the
        // whole rest goes, which ends the loop.
        policyTemplate.remove_prefix(end == std::string_view::npos ? policyTemplate.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (!policy.empty()) policy += "; ";
        policy += line;
        // The name must stand alone or be followed by a space, so "script-src-elem" gets no
        // hashes. With one source, "script-src 'self'" becomes "script-src 'self' 'sha256-...'".
        if (line == "script-src" || line.starts_with("script-src ")) {
            hasScriptSrc = true;
            for (const std::string& source : scriptSources) policy += " " + source;
        }
    }
    if (!hasScriptSrc) return std::nullopt;
    return policy;
}

}  // namespace quorin::assets
