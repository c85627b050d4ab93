/*
 * Decides from the text alone whether a URL may be fetched. isImageServerUrl consumes it from left
 * to right: fixed prefix, port, fixed path, then the permitted characters and the dot and escape
 * rules for the part before '?'.
 */
#include "pictures/source.hpp"

#include <algorithm>

namespace quorin::pictures {

namespace {

constexpr std::string_view kPrefix = "http://localhost:";
constexpr std::string_view kPath = "/frame/";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters a frame address is made of: unreserved, sub-delimiters, ':' '@' '/' '?' and escapes.
bool isAddressCharacter(char c) {
    if (isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/?%").find(c) != std::string_view::npos;
}

}  // namespace

bool isImageServerUrl(std::string_view url) noexcept {
    if (!url.starts_with(kPrefix)) return false;
    std::string_view rest = url.substr(kPrefix.size());
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    // A port has one to five digits and no leading zero, so the sum below cannot overflow; 65536
    // is refused after it.
    if (digits == 0 || digits > 5 || rest.front() == '0') return false;
    unsigned port = 0;
    for (char c : rest.substr(0, digits)) port = port * 10 + static_cast<unsigned>(c - '0');
    if (port > 65535) return false;
    rest.remove_prefix(digits);
    if (!rest.starts_with(kPath) || rest.size() == kPath.size()) return false;
    if (!std::all_of(rest.begin(), rest.end(), isAddressCharacter)) return false;
    // No way up out of /frame/: a dot segment or an escaped slash or dot would leave it.
    const std::string_view path = rest.substr(0, rest.find('?'));
    // Also refuses names that merely begin with two dots, such as "/frame/..x".
    if (path.find("/..") != std::string_view::npos || path.find("/./") != std::string_view::npos) return false;
    for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1)) {
        const std::string_view escape = path.substr(at, 3);
        for (std::string_view banned : {"%2e", "%2E", "%2f", "%2F", "%5c", "%5C"}) {
            if (escape == banned) return false;
        }
    }
    return true;
}

}  // namespace quorin::pictures
