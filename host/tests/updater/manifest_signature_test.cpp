/*
 * Checks that a manifest is accepted only with the release key's prehashed signature over exactly
 * its bytes, and only before the expiry named in the signature's trusted comment. The fixture
 * signs a fixed text with the minisign helper, and the tables then vary signature, text, key,
 * comment or clock. The current time is passed in as an argument, so the results do not depend on
 * the day the tests run. The reader of UTC times, on which the expiry rests, has its own table.
 */
#include "updater/manifest_signature.hpp"

#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorin::updater {
namespace {

using namespace std::chrono_literals;
using quorin::testing::MinisignKey;
using quorin::testing::TempDir;
using quorin::testing::unbase64;
using quorin::testing::writeFile;

// Only its exact bytes matter here: the check is given the text and its signature, and a single
// added line feed must already make it fail.
const std::string kManifest = R"({"version":"43.8.0","notes":"Faster start","packages":{}})";
constexpr std::string_view kExpires = "2027-02-03T04:05:06Z";

class ManifestSignature : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // The second key is made in a directory of its own, which must exist first, so that its
        // files do not overwrite those of the release key.
        std::filesystem::create_directory(dir / "other");
        Outcome<PublicKey> parsed = parsePublicKey(key.publicKeyBase64());
        ASSERT_TRUE(parsed) << parsed.error;
        publicKey = *parsed.value;
    }

    // The signature file of `manifest` as the release signs it, with `comment` as its trusted comment.
    std::string sign(const MinisignKey& with, const std::string& comment, bool legacy = false) {
        // The helper returns the signature file in Base64, as a manifest carries it for packages;
        // the check takes the file's plain text, so it is decoded here.
        writeFile(dir / "latest.json", kManifest);
        return unbase64(with.sign(dir / "latest.json", comment, legacy));
    }

    TempDir dir;
    MinisignKey key{dir.path()};
    PublicKey publicKey;
    // Dereferenced without a check, so kExpires has to stay a time that parseUtcTime() accepts.
    const std::chrono::sys_seconds expires = *parseUtcTime(kExpires);
};

TEST_F(ManifestSignature, AcceptsOnlyTheReleaseKeysSignatureOfTheseBytesUntilItExpires) {
    const std::string comment = "released:2027-01-04T04:05:06Z expires:" + std::string(kExpires);
    const std::string good = sign(key, comment);
    const std::string byOtherKey = sign(MinisignKey(dir / "other"), comment);
    const std::string legacy = sign(key, comment, true);
    std::string alteredComment = good;
    // Changes the year without changing the length and leaves the signatures as they were. The
    // package of claims still looks well formed, so only the signature over the comment can reveal
    // that the expiry was moved.
    alteredComment.replace(alteredComment.find("expires:2027"), 12, "expires:2099");
    std::string tampered = kManifest;
    tampered.replace(tampered.find("43.8.0"), 6, "43.9.0");
    using enum FailureKind;
    // The expiry is exclusive: at 04:05:05 the manifest is still good, at 04:05:06 it has expired.
    // A correctly signed comment without a readable expiry is refused and not taken as unlimited.
    // This covers a package's signature, which the same key made for another purpose, and
    // "notexpires:", which a plain search for "expires:" would accept.
    struct Case {
        const char* name;
        std::string signature;
        std::string manifest;
        std::chrono::system_clock::time_point now;
        std::optional<FailureKind> kind;  // none when the manifest may be read
        const char* detail;
    } cases[] = {
        {"good, a day before it expires", good, kManifest, expires - 24h, std::nullopt, ""},
        {"good, its last second", good, kManifest, expires - 1s, std::nullopt, ""},
        {"expired at the moment it names", good, kManifest, expires, ExpiredManifest,
         "expired at 2027-02-03T04:05:06Z (this station's clock says 2027-02-03T04:05:06Z)"},
        {"expired a year ago", good, kManifest, expires + 24h * 365, ExpiredManifest, "expired at 2027-02-03T04:05:06Z"},
        {"tampered JSON", good, tampered, expires - 24h, UntrustedManifest, "signature does not match the manifest"},
        {"a line feed added to the JSON", good, kManifest + "\n", expires - 24h, UntrustedManifest, "does not match"},
        {"another key", byOtherKey, kManifest, expires - 24h, UntrustedManifest, "signed with another key"},
        {"expiry pushed out in the comment", alteredComment, kManifest, expires - 24h, UntrustedManifest,
         "trusted comment of the manifest signature was altered"},
        {"legacy (not prehashed)", legacy, kManifest, expires - 24h, UntrustedManifest, "not a prehashed (ED) signature"},
        {"no signature file (an empty answer)", "", kManifest, expires - 24h, UntrustedManifest, "not a signature file"},
        {"a package signature: no expiry", sign(key, "version:43.8.0"), kManifest, expires - 24h, UntrustedManifest,
         "names no expiry"},
        {"the tool's default comment", sign(key, ""), kManifest, expires - 24h, UntrustedManifest, "names no expiry"},
        {"expiry without its zone", sign(key, "released:2027-01-04T04:05:06Z expires:2027-02-03T04:05:06"), kManifest,
         expires - 24h, UntrustedManifest, "names no expiry"},
        {"expiry on a day that does not exist", sign(key, "expires:2027-02-30T04:05:06Z"), kManifest, expires - 24h,
         UntrustedManifest, "names no expiry"},
        {"only a field ending in expires", sign(key, "notexpires:2099-01-01T00:00:00Z"), kManifest, expires - 24h,
         UntrustedManifest, "names no expiry"},
    };
    for (const Case& c : cases) {
        std::optional<Failure> failure = checkManifestSignature(publicKey, c.signature, c.manifest, c.now);
        // Compares the kinds as optionals, so an unexpected acceptance fails as clearly as a wrong
        // kind. An accepted case has an empty detail, which the text check below finds in any
        // string.
        EXPECT_EQ(failure ? std::optional(failure->kind) : std::nullopt, c.kind) << c.name << ": " << (failure ? failure->detail : "");
        const std::string detail = failure ? failure->detail : "";
        EXPECT_NE(detail.find(c.detail), std::string::npos) << c.name << ": " << detail;
    }
}

TEST(UtcTime, ReadsOnlyTheFullFormInUtc) {
    // Calendar and shape are both checked. 2028 is a leap year and has a 29 February, 2027 has
    // none; hour 24 and minute 60 are refused and do not roll over. A missing Z, a numeric offset,
    // a space for the T, a one-digit month and a sign in the year are refused too, though a
    // lenient number parser would read "+027" as 27.
    struct Case {
        const char* text;
        std::optional<std::int64_t> epoch;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2027-01-04T05:35:00Z", 1799040900},
        {"2028-02-29T23:59:59Z", 1835481599},
        {"2027-02-29T00:00:00Z", std::nullopt},
        {"2027-13-01T00:00:00Z", std::nullopt},
        {"2027-01-01T24:00:00Z", std::nullopt},
        {"2027-01-01T00:60:00Z", std::nullopt},
        {"2027-01-01T00:00:00", std::nullopt},
        {"2027-01-01T00:00:00+00:00", std::nullopt},
        {"2027-01-01 00:00:00Z", std::nullopt},
        {"2027-1-01T00:00:00Z", std::nullopt},
        {"+027-01-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::chrono::sys_seconds> read = parseUtcTime(c.text);
        // Compares seconds since 1970, with an empty optional for a refused text. The second case
        // is 20822 days and 20100 s: 20822 * 86400 + 20100 = 1799040900.
        EXPECT_EQ(read ? std::optional(read->time_since_epoch().count()) : std::nullopt, c.epoch) << c.text;
    }
}

}  // namespace
}  // namespace quorin::updater
