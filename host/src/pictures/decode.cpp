#include "pictures/decode.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quorin::pictures {

namespace {

constexpr std::size_t kHeaderSize = 14 + 40;
constexpr int kChannels = 3;

struct HandleClose {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

std::size_t rowBytes(int width) { return (static_cast<std::size_t>(width) * kChannels + 3) & ~std::size_t{3}; }

void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}

// A bottom-up BGR bitmap of `size` with room for its rows after the header.
std::vector<std::uint8_t> emptyBitmap(PixelSize size) {
    const std::size_t pixels = rowBytes(size.width) * static_cast<std::size_t>(size.height);
    std::vector<std::uint8_t> bmp(kHeaderSize + pixels);
    std::uint8_t* h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(bmp.size()));
    put32(h + 10, kHeaderSize);
    put32(h + 14, 40);
    put32(h + 18, static_cast<std::uint32_t>(size.width));
    put32(h + 22, static_cast<std::uint32_t>(size.height));
    put16(h + 26, 1);
    put16(h + 28, kChannels * 8);
    put32(h + 34, static_cast<std::uint32_t>(pixels));
    return bmp;
}

// Averages blocks of factor x factor pixels of `from` (rows of `fromRow` bytes) into `to`.
void averageDown(const std::uint8_t* from, std::size_t fromRow, int factor, std::uint8_t* to, PixelSize toSize) {
    const std::size_t toRow = rowBytes(toSize.width);
    const unsigned area = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < toSize.height; ++y) {
        for (int x = 0; x < toSize.width; ++x) {
            unsigned sum[kChannels] = {};
            for (int dy = 0; dy < factor; ++dy) {
                const std::uint8_t* source = from + static_cast<std::size_t>(y * factor + dy) * fromRow +
                                             static_cast<std::size_t>(x * factor) * kChannels;
                for (int dx = 0; dx < factor * kChannels; ++dx) sum[dx % kChannels] += source[dx];
            }
            std::uint8_t* target = to + static_cast<std::size_t>(y) * toRow + static_cast<std::size_t>(x) * kChannels;
            for (int c = 0; c < kChannels; ++c) target[c] = static_cast<std::uint8_t>((sum[c] + area / 2) / area);
        }
    }
}

}  // namespace

DecodedPicture decodePicture(std::span<const std::uint8_t> jpeg, PixelSize box, const Limits& limits) {
    DecodedPicture result;
    if (jpeg.empty() || jpeg.size() > limits.maxBytes) return result;
    Handle handle(tjInitDecompress());
    if (!handle) return result;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0) {
        return result;
    }
    result.natural = {width, height};
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels) {
        result.outcome = DecodedPicture::Outcome::TooLarge;
        return result;
    }
    const tjscalingfactor factor = decodeScale(result.natural, box);
    const PixelSize decoded = scaledSize(result.natural, factor);
    const PixelSize wanted = coveredSize(result.natural, box);
    const int reduce = std::max(1, std::min(decoded.width / wanted.width, decoded.height / wanted.height));
    result.size = {decoded.width / reduce, decoded.height / reduce};
    result.bmp = emptyBitmap(result.size);
    // Decoding straight into the bitmap's rows when nothing is left to average; else into a buffer first.
    std::vector<std::uint8_t> buffer;
    std::uint8_t* target = result.bmp.data() + kHeaderSize;
    std::size_t targetRow = rowBytes(decoded.width);
    if (reduce > 1) {
        buffer.resize(targetRow * static_cast<std::size_t>(decoded.height));
        target = buffer.data();
    }
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), target, decoded.width,
                      static_cast<int>(targetRow), decoded.height, TJPF_BGR, flags) != 0) {
        DecodedPicture failed;
        failed.natural = result.natural;
        return failed;
    }
    if (reduce > 1) averageDown(buffer.data(), targetRow, reduce, result.bmp.data() + kHeaderSize, result.size);
    result.outcome = DecodedPicture::Outcome::Decoded;
    return result;
}

}  // namespace quorin::pictures
