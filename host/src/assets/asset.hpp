#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quorin::assets {

// One embedded UI file: its request path, its content type and its Brotli-compressed bytes.
struct Asset {
    std::string_view path;
    const char* contentType;
    std::size_t size;  // decompressed size in bytes
    std::span<const unsigned char> brotli;
};

// The table generated from the UI build at build time (embedded_assets.cpp).
std::span<const Asset> embeddedAssets() noexcept;

// The Content-Security-Policy header value the embedded files are served with (generated with the table).
std::string_view embeddedContentSecurityPolicy() noexcept;

}  // namespace quorin::assets
