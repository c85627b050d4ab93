#pragma once

#include <string_view>

namespace quorin::pictures {

// Whether the host may fetch `url` for the page: a picture of the backend's image server, which is
// "http://localhost:" with the configured port and a "/frame/" path. Nothing else is fetched through
// the host (no other host, scheme, path, user information or fragment), whatever the page asks for.
// The text is checked as it stands: a parser would read "local%68ost" as localhost.
bool isImageServerUrl(std::string_view url) noexcept;

}  // namespace quorin::pictures
