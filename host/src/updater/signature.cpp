/*
 * Parses public keys and signature files and checks signatures with libsodium. parseSignature
 * first undoes a Base64 layer, parseManifestSignature takes the text as it is, and both go on to
 * readSignatureFile. A caller streams the file through FileHasher and hands the digest with the
 * parsed signature to verifySigned, or to checkSignature, which also compares the signed version.
 * Parsing proves only the form: a trusted comment must not be relied on until verifySigned has
 * returned an empty text.
 */
#include "updater/signature.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace quorin::updater {
namespace {

// Exactly Base64 with padding; none for anything else, also for trailing characters.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    // Four characters hold three bytes, and the 3 added make room for an incomplete last group. A
    // text of 56 characters gets 56 / 4 * 3 + 3 = 45 bytes for the 42 it decodes to.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character it cannot decode and still
    // reports success. Comparing `end` with the end of the text is what refuses trailing
    // characters.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

// The lines of a text file; a final line feed ends the last line, a carriage return before it is dropped.
std::vector<std::string_view> lines(std::string_view text) {
    // The lines are views into `text`, which must outlive them. "a\nb\n" gives two lines, not a
    // third empty one.
    std::vector<std::string_view> result;
    while (!text.empty()) {
        std::size_t at = text.find('\n');
        std::string_view line = text.substr(0, at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        result.push_back(line);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return result;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void initSodium() {
    // A local static is initialised once, even when several threads arrive together. FileHasher
    // and verifySigned both call this, so callers have no set-up step to remember.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

}  // namespace

Outcome<PublicKey> parsePublicKey(std::string_view keyFileBase64) {
    using Result = Outcome<PublicKey>;
    auto file = decodeBase64(keyFileBase64);
    if (!file) return Result::failure("the update public key is not Base64");
    std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    std::vector<std::string_view> parts = lines(text);
    // lines() gives the same result with or without the final line feed, so ends_with is needed to
    // refuse a file that lacks it.
    if (parts.size() != 2 || !startsWith(parts[0], kUntrusted) || !text.ends_with('\n')) {
        return Result::failure("the update public key is not a public key file");
    }
    auto key = decodeBase64(parts[1]);
    // 42 bytes are 2 letters for the algorithm, 8 of key id and 32 of key, hence the offsets 2 and
    // 10 below.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') {
        return Result::failure("the update public key line is not an Ed25519 public key");
    }
    PublicKey result;
    std::copy_n(key->begin() + 2, 8, result.keyId.begin());
    std::copy_n(key->begin() + 10, 32, result.key.begin());
    return {result, {}};
}

namespace {

// A four-line signature file, named `what` in the refusals.
Outcome<Signature> readSignatureFile(std::string_view text, std::string_view what) {
    using Result = Outcome<Signature>;
    const std::string name(what);
    std::vector<std::string_view> parts = lines(text);
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature. The first is checked for its prefix and then dropped, as neither signature covers
    // it.
    if (parts.size() != 4 || !startsWith(parts[0], kUntrusted) || !startsWith(parts[2], kTrusted)) {
        return Result::failure("the " + name + " is not a signature file");
    }
    auto signature = decodeBase64(parts[1]);
    auto global = decodeBase64(parts[3]);
    // 74 bytes are 2 letters, 8 of key id and 64 of signature; the global signature is the bare
    // 64.
    if (!signature || signature->size() != 74 || !global || global->size() != 64) {
        return Result::failure("the " + name + " lines are malformed");
    }
    // The capital D marks a signature over the file's digest, which is what verifySigned checks.
    // The public key's letters are "Ed" with a small d, so the two tests must not be merged.
    if ((*signature)[0] != 'E' || (*signature)[1] != 'D') {
        return Result::failure("the " + name + " is not a prehashed (ED) signature");
    }
    Signature result;
    std::copy_n(signature->begin() + 2, 8, result.keyId.begin());
    std::copy_n(signature->begin() + 10, 64, result.signature.begin());
    // Kept without its prefix and line end, because verifySigned rebuilds the signed bytes from
    // exactly this text.
    result.trustedComment = std::string(parts[2].substr(kTrusted.size()));
    std::copy_n(global->begin(), 64, result.globalSignature.begin());
    return {result, {}};
}

}  // namespace

Outcome<Signature> parseSignature(std::string_view signatureFileBase64) {
    auto file = decodeBase64(signatureFileBase64);
    if (!file) return Outcome<Signature>::failure("the package signature is not Base64");
    return readSignatureFile(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()),
                             "package signature");
}

Outcome<Signature> parseManifestSignature(std::string_view signatureFile) {
    return readSignatureFile(signatureFile, "manifest signature");
}

std::string signedField(std::string_view trustedComment, std::string_view name) {
    // The colon belongs to the match, so that "version" does not find a field such as
    // "versions:2".
    const std::string field = std::string(name) + ":";
    while (!trustedComment.empty()) {
        // Two separators in a row give an empty part, which matches no field. The first match
        // wins, and a field with an empty value looks the same to the caller as a missing one.
        std::size_t at = trustedComment.find_first_of("\t ");
        std::string_view part = trustedComment.substr(0, at);
        if (startsWith(part, field)) return std::string(part.substr(field.size()));
        if (at == std::string_view::npos) break;
        trustedComment.remove_prefix(at + 1);
    }
    return {};
}

std::string verifySigned(const PublicKey& key, const Signature& signature, const FileDigest& digest,
                         std::string_view what) {
    initSodium();
    const std::string name(what);
    // Compared first, so that a file signed with another key gets this message and not the one
    // about a mismatch.
    if (signature.keyId != key.keyId) return "the " + name + " was signed with another key";
    if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0) {
        return "the " + name + " signature does not match the " + name;
    }
    // The global signature covers the 64 signature bytes and then the comment, which ties the
    // comment to this one file: moved over from another signature file, it fails. For
    // "version:1.2.3", 64 + 13 = 77 bytes are checked.
    std::vector<std::uint8_t> signedComment(signature.signature.begin(), signature.signature.end());
    signedComment.insert(signedComment.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (crypto_sign_verify_detached(signature.globalSignature.data(), signedComment.data(), signedComment.size(),
                                    key.key.data()) != 0) {
        return "the trusted comment of the " + name + " signature was altered";
    }
    return {};
}

std::optional<Failure> checkSignature(const PublicKey& key, const Signature& signature, const FileDigest& digest,
                                      std::string_view expectedVersion) {
    const auto refuse = [](FailureKind kind, std::string detail) { return Failure{kind, std::move(detail)}; };
    if (std::string refused = verifySigned(key, signature, digest, "package"); !refused.empty()) {
        return refuse(FailureKind::BadSignature, std::move(refused));
    }
    // Without a signed version, any build ever signed with the key could be offered under any version.
    std::string version = signedField(signature.trustedComment, "version");
    if (version.empty()) {
        return refuse(FailureKind::WrongVersion,
                      "the package signature names no version (its trusted comment has no version: field)");
    }
    // Compared as text, not by precedence: "1.2.3+a" is refused where "1.2.3" is expected,
    // although compareVersions ranks them as equal.
    if (version != expectedVersion) {
        return refuse(FailureKind::WrongVersion,
                      "the package is signed as version " + version + ", not " + std::string(expectedVersion));
    }
    return std::nullopt;
}

FileHasher::FileHasher() {
    initSodium();
    // Hashes without a key. The length given here must be the one given to the final call, and
    // both take it from FileDigest.
    crypto_generichash_init(&state_, nullptr, 0, FileDigest().size());
}

// Chunk borders do not affect the digest, only the order of the bytes does, so chunks can be
// passed on in whatever sizes they arrive.
void FileHasher::update(std::span<const std::byte> bytes) {
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Ends the hash: the state cannot be updated or finished again, so each file needs a FileHasher of
// its own.
FileDigest FileHasher::finish() {
    FileDigest digest;
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
}

}  // namespace quorin::updater
