// Camera pictures as the image server might send them, decoded for a cell whose size the first four
// bytes give; a decoded picture must be a whole bitmap of the size it reports, no larger than the box.
#include "pictures/decode.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorin::pictures;
    if (size < 4) return 0;
    const PixelSize box{1 + (data[0] | (data[1] << 8)) % 2048, 1 + (data[2] | (data[3] << 8)) % 2048};
    // Small limits keep each input fast; the bounds themselves are what is under test.
    const Limits limits{.maxBytes = 1 << 20, .maxPixels = 16'000'000};
    const DecodedPicture picture = decodePicture(std::span(data + 4, size - 4), box, limits);
    if (picture.outcome != DecodedPicture::Outcome::Decoded) return 0;
    const std::size_t row = (static_cast<std::size_t>(picture.size.width) * 3 + 3) & ~std::size_t{3};
    if (picture.bmp.size() != 54 + row * static_cast<std::size_t>(picture.size.height)) __builtin_trap();
    if (picture.size.width > picture.natural.width || picture.size.height > picture.natural.height) __builtin_trap();
    if (picture.size.width < 1 || picture.size.height < 1) __builtin_trap();
    return 0;
}
