/*
 * Reduces the signature parser's result to whether the key parsed.
 */
#include "update_key.hpp"

#include "updater/signature.hpp"

namespace quorin::config {

bool isPublicKeyFile(std::string_view base64) { return static_cast<bool>(updater::parsePublicKey(base64)); }

}  // namespace quorin::config
