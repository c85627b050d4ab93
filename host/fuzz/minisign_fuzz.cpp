// Minisign files as the build setting and the manifest carry them: the key file and the signature
// file with its trusted comment, each Base64 of the file's text; and the manifest's own signature file
// as served beside it. The input is the file's text.
#include "updater/manifest_signature.hpp"
#include "updater/signature.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string base64(std::string_view bytes) {
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorin::updater;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string encoded = base64(file);
    const Outcome<PublicKey> key = parsePublicKey(encoded);
    const Outcome<Signature> signature = parseSignature(encoded);
    // Also the raw input as the setting, which is what a mistyped build setting would be.
    parsePublicKey(file);
    parseSignature(file);
    const PublicKey against = key ? *key.value : PublicKey{};
    checkManifestSignature(against, file, file, std::chrono::system_clock::now());
    if (signature) {
        const std::string version = signedField(signature.value->trustedComment, "version");
        if (version.find_first_of(" \t") != std::string::npos) __builtin_trap();
        parseUtcTime(signedField(signature.value->trustedComment, "expires"));
        const auto refused = checkSignature(against, *signature.value, FileDigest{}, version);
        // A signature that names no version is never accepted.
        if (version.empty() && !refused) __builtin_trap();
    }
    return 0;
}
