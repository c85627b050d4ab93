#pragma once

#include "pictures/scale.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorin::pictures {

// What the host accepts from the image server: larger pictures are refused before and after reading.
struct Limits {
    std::size_t maxBytes = std::size_t{64} << 20;
    std::uint64_t maxPixels = 100'000'000;
};

struct DecodedPicture {
    enum class Outcome {
        Decoded,     // `bmp` holds the picture at the size it takes in the box
        NotDecoded,  // not a JPEG, or one the decoder gives up on: the page decodes the original
        TooLarge,    // more pixels than the limit allows: not decoded by anyone
    };
    Outcome outcome = Outcome::NotDecoded;
    PixelSize natural;  // the picture's own size (Decoded, TooLarge)
    PixelSize size;     // the size of `bmp`
    std::vector<std::uint8_t> bmp;  // an uncompressed 24-bit BMP, which the page draws without decoding
};

// Decodes a JPEG at the smallest DCT scale that covers `box` (device pixels) and averages it down the
// rest of the way to the size it takes in the box (coveredSize). Any decoder error or warning ends this
// picture only (the decoder reports through its own error manager; nothing exits).
DecodedPicture decodePicture(std::span<const std::uint8_t> jpeg, PixelSize box, const Limits& limits = {});

}  // namespace quorin::pictures
