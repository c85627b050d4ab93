#pragma once

#include <optional>
#include <string_view>

namespace quorin::assets {

// Content type served for a file, chosen by the extension of its last path segment;
// nullopt for an extension the UI build is not expected to produce.
std::optional<std::string_view> contentTypeFor(std::string_view path) noexcept;

}  // namespace quorin::assets
