/*
 * Maps a file name's last extension to a content type through a small fixed table, comparing
 * case-sensitively.
 */
#include "assets/content_types.hpp"

#include <array>
#include <utility>

namespace quorin::assets {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kContentTypes{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
}};

}  // namespace

std::optional<std::string_view> contentTypeFor(std::string_view path) noexcept {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the name.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // "app.min.js" gives ".js"; a name that is only ".html" has no extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot);
    for (const auto& [known, type] : kContentTypes) {
        if (extension == known) return type;
    }
    return std::nullopt;
}

}  // namespace quorin::assets
