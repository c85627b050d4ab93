/*
 * Turns a JPEG into an uncompressed bitmap sized for the requested box, using libjpeg-turbo.
 * decodePicture reads the header first and allocates pixels only once their count is within the
 * limit. It decodes at the scale decodeScale picks, straight into the bitmap if that gives the
 * final size; otherwise into a buffer, which resample averages down with the weights from spans.
 * Buffer and bitmap both run bottom-up, so no step flips rows.
 */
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

// BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
// width of 4 takes exactly 12.
std::size_t rowBytes(int width) { return (static_cast<std::size_t>(width) * kChannels + 3) & ~std::size_t{3}; }

// BMP numbers are stored low byte first; writing them byte by byte gives that order on any
// machine.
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
    // A positive height marks the rows as bottom-up, which matches TJFLAG_BOTTOMUP in the decode.
    // Header fields not written here stay zero; for the compression field that means none.
    put32(h + 22, static_cast<std::uint32_t>(size.height));
    put16(h + 26, 1);
    put16(h + 28, kChannels * 8);
    put32(h + 34, static_cast<std::uint32_t>(pixels));
    return bmp;
}

// For each target column (or row) of a resampling from `from` to `to` pixels: the source pixels it
// covers and how much of each, so that every target pixel is the mean of its area.
struct Span {
    int first;
    std::vector<float> weights;
};

// `to` must be at least 1. From 5 to 2 pixels the step is 2.5: the first span starts at 0 with
// weights 0.4, 0.4, 0.2, the second at 2 with 0.2, 0.4, 0.4, so pixel 2 is shared between them.
std::vector<Span> spans(int from, int to) {
    std::vector<Span> result(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        // The cap at `from` keeps floating-point error from carrying the last span past the last
        // source pixel, which resample would then read.
        const double start = i * step, end = std::min<double>(from, (i + 1) * step);
        Span& span = result[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(start);
        for (int s = span.first; s < end; ++s) {
            span.weights.push_back(static_cast<float>((std::min<double>(s + 1, end) - std::max<double>(s, start)) / step));
        }
    }
    return result;
}

// Area-averages the rows of `from` (fromSize, rows of `fromRow` bytes) into the bitmap rows at `to`,
// first across, then down.
void resample(const std::uint8_t* from, std::size_t fromRow, PixelSize fromSize, std::uint8_t* to, PixelSize toSize) {
    const std::vector<Span> across = spans(fromSize.width, toSize.width);
    const std::vector<Span> down = spans(fromSize.height, toSize.height);
    const std::size_t line = static_cast<std::size_t>(toSize.width) * kChannels;
    // Unpadded floats, zeroed because the first pass adds into them; rounding to bytes happens
    // just once, after the second pass.
    std::vector<float> narrowed(line * static_cast<std::size_t>(fromSize.height));
    for (int y = 0; y < fromSize.height; ++y) {
        const std::uint8_t* source = from + static_cast<std::size_t>(y) * fromRow;
        float* target = &narrowed[static_cast<std::size_t>(y) * line];
        for (int x = 0; x < toSize.width; ++x) {
            const Span& span = across[static_cast<std::size_t>(x)];
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const std::uint8_t* pixel = source + (static_cast<std::size_t>(span.first) + k) * kChannels;
                for (int c = 0; c < kChannels; ++c) target[x * kChannels + c] += span.weights[k] * pixel[c];
            }
        }
    }
    const std::size_t toRow = rowBytes(toSize.width);
    for (int y = 0; y < toSize.height; ++y) {
        const Span& span = down[static_cast<std::size_t>(y)];
        std::uint8_t* target = to + static_cast<std::size_t>(y) * toRow;
        for (std::size_t i = 0; i < line; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                sum += span.weights[k] * narrowed[(static_cast<std::size_t>(span.first) + k) * line + i];
            }
            target[i] = static_cast<std::uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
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
    result.size = coveredSize(result.natural, box);
    // A 4000x3000 picture in a 1000x750 box decodes at 1/4 to exactly that size. In a 900x700 box
    // it should be 900x675, so the 1000x750 decode still has to be averaged down.
    const bool exact = result.size == decoded;
    result.bmp = emptyBitmap(result.size);
    // Decoding straight into the bitmap's rows when the DCT scale gives the size; else into a buffer first.
    std::vector<std::uint8_t> buffer;
    std::uint8_t* target = result.bmp.data() + kHeaderSize;
    std::size_t targetRow = rowBytes(decoded.width);
    if (!exact) {
        buffer.resize(targetRow * static_cast<std::size_t>(decoded.height));
        target = buffer.data();
    }
    // Stopping on warnings turns damaged data into a failure instead of a partly drawn picture;
    // the scan limit ends progressive files with an excessive number of scans.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), target, decoded.width,
                      static_cast<int>(targetRow), decoded.height, TJPF_BGR, flags) != 0) {
        // A fresh result drops the partly filled bitmap and its size, and its outcome is
        // NotDecoded by default.
        DecodedPicture failed;
        failed.natural = result.natural;
        return failed;
    }
    if (!exact) resample(buffer.data(), targetRow, decoded, result.bmp.data() + kHeaderSize, result.size);
    result.outcome = DecodedPicture::Outcome::Decoded;
    return result;
}

}  // namespace quorin::pictures
