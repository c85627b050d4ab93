#pragma once

#include "pictures/decode.hpp"
#include "pictures/fetch.hpp"
#include "pictures/request.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorin::pictures {

// The page's answer to one picture request.
struct PictureAnswer {
    int status = 502;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::uint8_t> body;
    // The picture's own size when the host decoded it: the page scales the outlines from it.
    std::optional<PixelSize> natural;
    // The page no longer wants it; the request ends without an answer.
    bool cancelled = false;
};

// Fetches the request's picture (only from the image server) and decodes it for its box; a picture the
// host does not decode is handed over as it came. Checks `cancel` before each step.
PictureAnswer answerPicture(const PictureRequest& request, const Fetch& fetch, GCancellable* cancel,
                            const Limits& limits = {});

}  // namespace quorin::pictures
