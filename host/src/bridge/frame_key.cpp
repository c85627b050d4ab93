#include "bridge/frame_key.hpp"

#include <sys/random.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace quorin::bridge {

std::string newFrameKey() {
    std::array<std::uint8_t, 16> bytes{};
    // A short read counts as failure too, so a key is never built from partly filled bytes.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("no random bytes for the bridge's frame key");
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (std::uint8_t byte : bytes) {
        // High half first: byte 0x3f adds "3f", and 16 bytes give 32 characters.
        key += kHex[byte >> 4];
        key += kHex[byte & 0xf];
    }
    return key;
}

bool longerThanMainFrameCall(double length, std::string_view key, std::size_t maxCallBytes) noexcept {
    // Also a length that is no number at all (NaN) counts as too long.
    return !(length <= static_cast<double>(key.size() + 1 + maxCallBytes));
}

std::optional<std::string_view> mainFrameCall(std::string_view message, std::string_view key) noexcept {
    if (key.empty() || message.size() <= key.size() || message[key.size()] != '\n') return std::nullopt;
    // Every byte, whatever the first difference: how long a refusal takes says nothing about the key.
    unsigned difference = 0;
    // The length check above keeps every index within the message.
    for (std::size_t i = 0; i < key.size(); ++i) {
        difference |= static_cast<unsigned char>(message[i]) ^ static_cast<unsigned char>(key[i]);
    }
    if (difference != 0) return std::nullopt;
    return message.substr(key.size() + 1);
}

}  // namespace quorin::bridge
