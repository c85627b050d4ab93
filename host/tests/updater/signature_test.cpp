/*
 * Checks how public keys and signature files are parsed and how a signature is matched against a
 * key, a file digest and a version. Tests sign a small image with generated keys, then often
 * decode the Base64 signature file, edit one of its lines and encode it again. parseSignature
 * refuses a file of the wrong form with an error text, while checkSignature takes a parsed
 * signature and answers with a failure whose kind separates a bad signature from a wrong version.
 */
#include "updater/signature.hpp"

#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

namespace quorin::updater {
namespace {

using quorin::testing::base64;
using quorin::testing::MinisignKey;
using quorin::testing::TempDir;
using quorin::testing::unbase64;
using quorin::testing::writeFile;

// checkSignature sees a digest and never the content, so a tampered package is simulated by
// hashing another text while the signed file on disk stays as it was.
FileDigest digestOf(const std::string& content) {
    FileHasher hasher;
    hasher.update(std::as_bytes(std::span(content.data(), content.size())));
    return hasher.finish();
}

// The line feed that ends the text yields no extra empty line. editLine relies on this: it puts a
// line feed after each line and so restores the original text around its edit.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Rewrites one line of a Base64 signature file.
std::string editLine(const std::string& signatureBase64, std::size_t index,
                     const std::function<std::string(std::string)>& edit) {
    // A signature file has four lines: untrusted comment at 0, signature at 1, trusted comment at
    // 2, global signature at 3. An index beyond them throws instead of editing nothing.
    std::vector<std::string> lines = splitLines(unbase64(signatureBase64));
    lines.at(index) = edit(lines.at(index));
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return base64(text);
}

// Replaces bytes of the Base64 signature line (algorithm at 0, key id at 2).
std::string patchSignatureLine(const std::string& signatureBase64, std::size_t offset, const std::string& bytes) {
    return editLine(signatureBase64, 1, [&](std::string line) {
        // The line is Base64 inside a file that is Base64 as a whole, so it has to be decoded a
        // second time. As many bytes are replaced as are put in, which keeps the length right and
        // the other parts in place.
        std::string raw = unbase64(line);
        raw.replace(offset, bytes.size(), bytes);
        return base64(raw);
    });
}

class SignatureCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir / "image", image);
        writeFile(dir / "other-image", "another image\n");
        // Has to exist before a test creates its second key there.
        std::filesystem::create_directory(dir / "other");
        Outcome<PublicKey> parsed = parsePublicKey(key.publicKeyBase64());
        ASSERT_TRUE(parsed) << parsed.error;
        publicKey = *parsed.value;
    }

    // Declared before the key, which is created in this directory; in reverse order the key
    // outlives neither its files nor the path.
    TempDir dir;
    const std::string image = "new application image\n";
    MinisignKey key{dir.path()};
    PublicKey publicKey;
};

TEST_F(SignatureCheck, AcceptsOnlyWhatTheConfiguredKeySignedForThisVersion) {
    MinisignKey otherKey(dir / "other");
    std::string valid = key.sign(dir / "image", "version:1.2.3\tfile:image");
    // The last argument asks for the legacy form, which signs the file itself and not its hash.
    std::string legacy = key.sign(dir / "image", "version:1.2.3", true);
    // Taken from `valid`, so these are the 8 id bytes of the configured key, behind the two
    // algorithm bytes. Put on a signature by otherKey, they get it past the comparison of ids, and
    // the signature itself has to give it away.
    std::string otherKeyId = unbase64(splitLines(unbase64(valid))[1]).substr(2, 8);

    // Each case breaks one thing and keeps the rest right. Where the comment is changed to 1.2.4,
    // the expected version is 1.2.4 as well, so the version check would pass and just the global
    // signature, which covers the trusted comment, can refuse it. The relabelled legacy signature
    // has the right form and key id but does not verify against the hash.
    struct Case {
        const char* name;
        std::string signature;
        std::string content;
        const char* version;
        const char* error;  // a part of the refusal, or empty for accepted
    } cases[] = {
        {"valid", valid, image, "1.2.3", ""},
        {"tampered file", valid, image + "x", "1.2.3", "does not match the package"},
        {"another file", valid, "another image\n", "1.2.3", "does not match the package"},
        {"tampered trusted comment", editLine(valid, 2, [](std::string l) { return l + "x"; }), image, "1.2.3",
         "trusted comment"},
        {"comment changed to another version",
         editLine(valid, 2, [](std::string) { return "trusted comment: version:1.2.4"; }), image, "1.2.4",
         "trusted comment"},
        {"another key", otherKey.sign(dir / "image", "version:1.2.3"), image, "1.2.3", "another key"},
        {"another key claiming this key's id",
         patchSignatureLine(otherKey.sign(dir / "image", "version:1.2.3"), 2, otherKeyId), image, "1.2.3",
         "does not match the package"},
        {"legacy signature relabelled ED", patchSignatureLine(legacy, 0, "ED"), image, "1.2.3",
         "does not match the package"},
    };
    for (const Case& c : cases) {
        // Parsing must succeed even for the forged cases: their form is right, and the refusal has
        // to come from checkSignature.
        Outcome<Signature> parsed = parseSignature(c.signature);
        ASSERT_TRUE(parsed) << c.name << ": " << parsed.error;
        std::optional<Failure> failure = checkSignature(publicKey, *parsed.value, digestOf(c.content), c.version);
        std::string refusal = failure ? failure->detail : "";
        if (failure) {
            EXPECT_EQ(failure->kind, FailureKind::BadSignature) << c.name;
        }
        // Needed beside the search below: an empty text is found in any refusal, so for the
        // accepted case that search passes whatever happened.
        EXPECT_EQ(refusal.empty(), *c.error == '\0') << c.name;
        EXPECT_NE(refusal.find(c.error), std::string::npos) << c.name << ": " << refusal;
    }
}

// The edited comments still carry a good global signature, as the expected kind is WrongVersion
// and not BadSignature. That leaves the version field as the sole reason for a refusal.
TEST_F(SignatureCheck, RequiresTheTrustedCommentToNameTheManifestsVersion) {
    const std::string signature = key.sign(dir / "image", "version:1.2.3");
    const char* noVersion = "names no version";
    // The version must be equal as a whole: with 1.2.3 expected, both the shorter 1.2 and the
    // longer 1.2.30 are refused. In the last case the field follows a space and not a tab, and is
    // still found.
    struct Case {
        const char* name;
        std::string signature;
        const char* error;  // a part of the refusal, or empty for accepted
    } cases[] = {
        {"absent: the tool's default comment", key.sign(dir / "image"), noVersion},
        {"empty", key.withTrustedComment(signature, ""), noVersion},
        {"other field only", key.withTrustedComment(signature, "file:image"), noVersion},
        {"empty version field", key.withTrustedComment(signature, "version:\tfile:image"), noVersion},
        {"matching", signature, ""},
        {"differing", key.withTrustedComment(signature, "version:1.2.4"), "signed as version 1.2.4, not 1.2.3"},
        {"a prefix of the version", key.withTrustedComment(signature, "version:1.2"), "signed as version 1.2, not"},
        {"the version as a prefix: a pre-release", key.withTrustedComment(signature, "version:1.2.3-rc.1"),
         "signed as version 1.2.3-rc.1, not"},
        {"the version as a prefix: a longer number", key.withTrustedComment(signature, "version:1.2.30"),
         "signed as version 1.2.30, not"},
        {"extra fields", key.withTrustedComment(signature, "timestamp:1\tfile:image version:1.2.3\thashed"), ""},
    };
    for (const Case& c : cases) {
        Outcome<Signature> parsed = parseSignature(c.signature);
        ASSERT_TRUE(parsed) << c.name << ": " << parsed.error;
        std::optional<Failure> failure = checkSignature(publicKey, *parsed.value, digestOf(image), "1.2.3");
        std::string refusal = failure ? failure->detail : "";
        if (failure) {
            EXPECT_EQ(failure->kind, FailureKind::WrongVersion) << c.name;
        }
        EXPECT_EQ(refusal.empty(), *c.error == '\0') << c.name << ": " << refusal;
        EXPECT_NE(refusal.find(c.error), std::string::npos) << c.name << ": " << refusal;
    }
}

TEST_F(SignatureCheck, RefusesSignatureFilesOfAnotherForm) {
    std::string valid = key.sign(dir / "image", "version:1.2.3");
    std::string text = unbase64(valid);
    // The short signature line is cut to 96 characters, a multiple of four, so it is still good
    // Base64: it gives 72 bytes where algorithm, key id and signature need 74, and fails on its
    // length. For the missing global signature, the search starts before the final line feed and
    // finds the one that ends the third line, so three whole lines remain.
    struct Case {
        const char* name;
        std::string signature;
        const char* error;
    } cases[] = {
        {"real legacy signature", key.sign(dir / "image", "", true), "not a prehashed (ED) signature"},
        {"not Base64", "not base64!", "not Base64"},
        {"Base64 with trailing garbage", valid + "AA", "not Base64"},
        {"bad Base64 in the signature line", editLine(valid, 1, [](std::string l) { return l.replace(0, 1, "*"); }),
         "malformed"},
        {"signature line too short", editLine(valid, 1, [](std::string l) { return l.substr(0, 96); }), "malformed"},
        {"bad global signature", editLine(valid, 3, [](std::string) { return "AAAA"; }), "malformed"},
        {"missing global signature", base64(text.substr(0, text.rfind('\n', text.size() - 2) + 1)),
         "not a signature file"},
        {"no untrusted comment line", editLine(valid, 0, [](std::string) { return "comment: x"; }),
         "not a signature file"},
        {"empty", "", "not a signature file"},
    };
    // No key or content is involved: these files are refused on their form alone.
    for (const Case& c : cases) {
        Outcome<Signature> parsed = parseSignature(c.signature);
        ASSERT_FALSE(parsed) << c.name;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.name << ": " << parsed.error;
    }
}

TEST_F(SignatureCheck, ReadsTheKeyIdAsRawBytes) {
    // The key file's comment prints the id as a little-endian number, without leading zeros: its hex is the
    // bytes reversed.
    std::string file = unbase64(key.publicKeyBase64());
    // 11 is the length of the searched text, so this is where the printed id begins.
    std::size_t start = file.find("public key ") + 11;
    std::string printed = file.substr(start, file.find('\n', start) - start);
    // Pads to the 16 digits of 8 bytes: an id printed with 14 digits gets two zeros in front. The
    // minimum keeps the subtraction from wrapping around if more than 16 were printed.
    printed.insert(0, 16 - std::min<std::size_t>(printed.size(), 16), '0');
    std::string reversed;
    for (auto it = publicKey.keyId.rbegin(); it != publicKey.keyId.rend(); ++it) {
        // Two digits and the terminating zero.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", *it);
        reversed += hex;
    }
    EXPECT_EQ(reversed, printed);
}

TEST(PublicKeySetting, RefusesWhatIsNoPublicKeyFile) {
    const std::string keyLine = "RWRz4nM8p25ISz5o4a1xTVnWj7/uBYZn1+JmH2nnA7yN5RJ1Cbs9BHqm";
    const std::string comment = "untrusted comment: minisign public key 4B486EA73C73E273\n";
    // The short key line keeps 52 of its 56 characters. It still decodes, but to 39 bytes instead
    // of the 42 for algorithm, key id and key, so the length has to be checked after decoding. The
    // setting must also hold both lines, each ended by a line feed.
    struct Case {
        const char* name;
        std::string setting;
        bool valid;
    } cases[] = {
        {"key file", base64(comment + keyLine + "\n"), true},
        {"not Base64", "untrusted comment", false},
        {"one line only", base64(keyLine + "\n"), false},
        {"no final line feed", base64(comment + keyLine), false},
        {"key line of a signature", base64(comment + std::string(keyLine).replace(0, 3, "RUQ") + "\n"), false},
        {"short key line", base64(comment + keyLine.substr(0, 52) + "\n"), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(parsePublicKey(c.setting)), c.valid) << c.name;
}

// A field name counts at the start of the comment or behind a tab or space, so "myversion:" is no
// version. A missing field gives an empty text, not an error.
TEST(SignedVersion, IsTheVersionFieldOfTheTrustedComment) {
    struct Case {
        const char* comment;
        const char* version;
    } cases[] = {
        {"version:1.2.3", "1.2.3"},
        {"timestamp:1\tfile:x\tversion:2.0.0-rc.1\thashed", "2.0.0-rc.1"},
        {"release version:1.0.0", "1.0.0"},
        {"timestamp:1\tfile:x", ""},
        {"myversion:1.0.0", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(signedField(c.comment, "version"), c.version) << c.comment;
}

}  // namespace
}  // namespace quorin::updater
