#pragma once

#include <string_view>

namespace quorin::config {

// True when `base64` is the Base64 of a minisign public key file: an "untrusted comment:" line,
// then the key line (Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key), each ending
// in a line feed.
bool isPublicKeyFile(std::string_view base64);

}  // namespace quorin::config
