#include "assets/brotli.hpp"

#include <brotli/decode.h>

namespace quorin::assets {

bool decompressInto(const Asset& asset, std::span<unsigned char> out) noexcept {
    if (out.size() != asset.size) return false;
    // The one-shot decoder fails when the output would not fit, so an exact-size buffer also
    // rejects data that decodes to more bytes than recorded.
    unsigned char empty = 0;
    unsigned char* target = out.empty() ? &empty : out.data();
    std::size_t written = out.size();
    return BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &written, target) ==
               BROTLI_DECODER_RESULT_SUCCESS &&
           written == out.size();
}

}  // namespace quorin::assets
