#pragma once

#include "updater/failure.hpp"
#include "updater/outcome.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sodium.h>

namespace quorin::updater {

using KeyId = std::array<std::uint8_t, 8>;
using FileDigest = std::array<std::uint8_t, 64>;  // BLAKE2b-512

// The key that every update package must be signed with.
struct PublicKey {
    KeyId keyId{};
    std::array<std::uint8_t, 32> key{};
};

// A detached signature over the BLAKE2b-512 digest of a file, and the signed trusted comment.
struct Signature {
    KeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};  // over `signature` followed by `trustedComment`
};

// Reads the Base64 of a two-line public key file (comment line, key line, each ending in a line feed).
Outcome<PublicKey> parsePublicKey(std::string_view keyFileBase64);

// Reads the Base64 of a package's four-line signature file; only prehashed signatures are accepted.
Outcome<Signature> parseSignature(std::string_view signatureFileBase64);

// Reads the manifest's signature file as served beside it (its text, not Base64); only prehashed.
Outcome<Signature> parseManifestSignature(std::string_view signatureFile);

// The value of the field `name` in a trusted comment ("version:1.2.3" among tab- or space-separated
// fields for the name "version"); empty when it has none.
std::string signedField(std::string_view trustedComment, std::string_view name);

// Checks key id, the signature of `digest` and the signature of the trusted comment; empty when all
// three hold, else why not, naming the signed thing `what` ("package", "manifest").
std::string verifySigned(const PublicKey& key, const Signature& signature, const FileDigest& digest,
                         std::string_view what);

// Checks key id, file signature and trusted comment, and that the comment names exactly
// `expectedVersion`: a comment that names no version is refused. None on success, else why the
// signature is refused (BadSignature or WrongVersion).
std::optional<Failure> checkSignature(const PublicKey& key, const Signature& signature, const FileDigest& digest,
                           std::string_view expectedVersion);

// Hashes a file as it streams past.
class FileHasher {
public:
    FileHasher();
    void update(std::span<const std::byte> bytes);
    FileDigest finish();

private:
    crypto_generichash_state state_{};
};

}  // namespace quorin::updater
