/*
 * Parses the query strings with which the page asks for a picture or calls one off. Both parsers
 * split and unescape the text with fields, then demand exactly the fields they know, so an unknown
 * extra field is refused just like a missing one. Ids and box sides are checked here, while the
 * URL is passed on as decoded.
 */
#include "pictures/request.hpp"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace quorin::pictures {

namespace {

constexpr std::size_t kMaxIdLength = 64;
constexpr std::size_t kMaxQueryLength = 8192;

// The query's fields, decoded; nullopt when it cannot be read or names a field twice.
std::optional<std::map<std::string, std::string, std::less<>>> fields(std::string_view query) {
    if (query.size() > kMaxQueryLength) return std::nullopt;
    std::map<std::string, std::string, std::less<>> result;
    while (!query.empty()) {
        // Without a further '&' the field runs to the end of the query. A trailing '&' is
        // harmless, but "a=1&&b=2" contains an empty field and is refused for lacking '='.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view field = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string rawValue(field.substr(equals + 1));
        // Returns null for a malformed escape or an escaped zero byte. Field names are not
        // unescaped.
        g_autofree char* value = g_uri_unescape_string(rawValue.c_str(), nullptr);
        if (value == nullptr) return std::nullopt;
        if (!result.emplace(std::string(field.substr(0, equals)), value).second) return std::nullopt;
    }
    return result;
}

bool validId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// The whole text has to be a number from 1 to kMaxBoxSide: "12px", "+5", an empty text, "0" and
// "16385" are all refused, as is a number too large for int.
std::optional<int> side(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxBoxSide) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PictureRequest> parsePictureQuery(std::string_view query) {
    const auto read = fields(query);
    // Exactly four fields, together with the four lookups below, leaves no room for an unknown
    // one.
    if (!read || read->size() != 4) return std::nullopt;
    const auto find = [&](std::string_view name) -> const std::string* {
        const auto it = read->find(name);
        return it != read->end() ? &it->second : nullptr;
    };
    const std::string* id = find("id");
    const std::string* url = find("url");
    const std::string* width = find("width");
    const std::string* height = find("height");
    if (id == nullptr || url == nullptr || width == nullptr || height == nullptr || !validId(*id)) return std::nullopt;
    const auto w = side(*width);
    const auto h = side(*height);
    if (!w || !h) return std::nullopt;
    return PictureRequest{*id, *url, {*w, *h}};
}

std::optional<std::string> parseCancelQuery(std::string_view query) {
    const auto read = fields(query);
    if (!read || read->size() != 1 || !read->contains("id") || !validId(read->at("id"))) return std::nullopt;
    return read->at("id");
}

}  // namespace quorin::pictures
