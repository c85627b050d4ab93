#pragma once

#include "assets/asset.hpp"

#include <span>

namespace quorin::assets {

// Decompresses `asset` into `out`, which must be exactly asset.size bytes long. Returns false when
// the compressed bytes are corrupt or do not decode to exactly that many bytes.
bool decompressInto(const Asset& asset, std::span<unsigned char> out) noexcept;

}  // namespace quorin::assets
