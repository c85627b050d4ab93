#include "update_key.hpp"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace quorin::config {

namespace {

constexpr std::size_t kKeyBytes = 2 + 8 + 32;

// g_base64_decode skips characters outside the alphabet; a key with stray characters is not a key.
bool isStrictBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2) return false;
    return std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding),
                       [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '/'; });
}

std::string decode(std::string_view base64) {
    const std::string text(base64);
    gsize size = 0;
    g_autofree guchar* bytes = g_base64_decode(text.c_str(), &size);
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

bool isPublicKeyFile(std::string_view base64) {
    if (!isStrictBase64(base64)) return false;
    const std::string file = decode(base64);
    const std::size_t commentEnd = file.find('\n');
    if (commentEnd == std::string::npos || !file.starts_with("untrusted comment:")) return false;
    const std::string_view keyLine = std::string_view(file).substr(commentEnd + 1);
    if (!keyLine.ends_with('\n') || keyLine.find('\n') != keyLine.size() - 1) return false;
    const std::string_view key = keyLine.substr(0, keyLine.size() - 1);
    if (!isStrictBase64(key)) return false;
    const std::string keyBytes = decode(key);
    return keyBytes.size() == kKeyBytes && keyBytes.starts_with("Ed");
}

}  // namespace quorin::config
