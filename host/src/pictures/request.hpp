#pragma once

#include "pictures/scale.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorin::pictures {

// What the page asks for: the picture at the image server's `url` for a cell of `box` device pixels,
// under an `id` by which it can call the work off.
struct PictureRequest {
    std::string id;
    std::string url;
    PixelSize box;
};

// The largest box a page may ask for, on either side.
inline constexpr int kMaxBoxSide = 16384;

// Reads "id=...&url=...&width=...&height=..." (form-encoded); nullopt when a field is missing, repeated
// or out of range. The URL is checked apart, where it would be fetched.
std::optional<PictureRequest> parsePictureQuery(std::string_view query);

// Reads "id=..." of a cancellation; nullopt when it is missing or malformed.
std::optional<std::string> parseCancelQuery(std::string_view query);

}  // namespace quorin::pictures
