/*
 * Feeds readManifest with JSON texts and checks which release it offers, or with which words it
 * refuses. The tests start from one valid manifest, change a field or two, dump the result to text
 * and pass it on with an architecture and the running version. Three outcomes have to be kept
 * apart: an error, a success without a release because nothing newer is offered, and a success
 * that holds the release.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

namespace quorin::updater {
namespace {

// Builds a new value on every call, so that a test can erase or replace fields without touching
// what the others start from. The two packages differ in URL and size, which lets a test see that
// the wrong architecture's entry was read.
nlohmann::json manifest() {
    return {
        {"version", "43.8.0"},
        {"notes", "Faster start"},
        {"published", "2026-12-01T10:00:00Z"},
        {"packages",
         {{"aarch64", {{"url", "https://updates.example/arm.AppImage"}, {"size", 1234}, {"signature", "c2ln"}}},
          {"x86_64", {{"url", "https://updates.example/x86.AppImage"}, {"size", 99}, {"signature", "c2ln"}}}}},
    };
}

TEST(Manifest, OffersThePackageOfThisArchitectureWhenStrictlyNewer) {
    Outcome<std::optional<Release>> read = readManifest(manifest().dump(), "aarch64", "43.7.0");
    ASSERT_TRUE(read) << read.error;
    ASSERT_TRUE(read.value->has_value());
    // The first star opens the outcome, the second the optional inside it; the two assertions
    // above must come first, since both may be empty.
    const Release& release = **read.value;
    EXPECT_EQ(release.version, "43.8.0");
    EXPECT_EQ(release.notes, "Faster start");
    EXPECT_EQ(release.published, "2026-12-01T10:00:00Z");
    EXPECT_EQ(release.url, "https://updates.example/arm.AppImage");
    EXPECT_EQ(release.size, 1234u);
    EXPECT_EQ(release.signature, "c2ln");
    // Compares parsed JSON, not text, so the order of the keys does not matter.
    EXPECT_EQ(release.manifest, manifest());

    // The order is that of semantic versioning. Build metadata does not count, so 43.8.0+b is no
    // newer than 43.8.0; a pre-release ranks below its release; numbers compare as numbers, so
    // 43.7.10 is newer than 43.7.9 although it sorts before it as text.
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    } cases[] = {
        {"43.8.0", "43.8.0", false},          {"43.8.0+b", "43.8.0", false},    {"43.6.9", "43.7.0", false},
        {"43.8.0-rc.1", "43.8.0", false},     {"43.8.0", "43.8.0-rc.1", true},  {"43.7.10", "43.7.9", true},
    };
    for (const Case& c : cases) {
        nlohmann::json m = manifest();
        m["version"] = c.offered;
        Outcome<std::optional<Release>> offer = readManifest(m.dump(), "x86_64", c.running);
        // An offer that is not newer is still a success; it is the inner optional that stays
        // empty.
        ASSERT_TRUE(offer) << offer.error;
        EXPECT_EQ(offer.value->has_value(), c.newer) << c.offered << " over " << c.running;
    }
}

TEST(Manifest, RefusesMalformedManifests) {
    auto without = [](const char* field) {
        nlohmann::json m = manifest();
        m.erase(field);
        return m.dump();
    };
    // A null value stands for removing the field, so nullptr in the table below means an absent
    // field, not a JSON null.
    auto withPackage = [](const char* field, nlohmann::json value) {
        nlohmann::json m = manifest();
        if (value.is_null()) {
            m["packages"]["aarch64"].erase(field);
        } else {
            m["packages"]["aarch64"][field] = value;
        }
        return m.dump();
    };
    // Replaces the whole top-level value: a case that sets "packages" drops both architectures'
    // entries and has to supply those it wants.
    auto with = [](const char* field, nlohmann::json value) {
        nlohmann::json m = manifest();
        m[field] = value;
        return m.dump();
    };
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"not JSON", "{", "not JSON"},
        {"a list", "[]", "not a JSON object"},
        {"no version", without("version"), "no version"},
        {"version a number", with("version", 43), "no version"},
        {"invalid version", with("version", "43.8"), "not a semantic version"},
        {"notes a number", with("notes", 1), "must be texts"},
        {"no packages", without("packages"), "no packages"},
        {"packages a list", with("packages", nlohmann::json::array()), "no packages"},
        {"no entry for this architecture", with("packages", {{"x86_64", manifest()["packages"]["x86_64"]}}),
         "no package for aarch64"},
        {"entry a text", with("packages", {{"aarch64", "https://x"}}), "not an object"},
        {"no url", withPackage("url", nullptr), "not an https URL"},
        {"http url", withPackage("url", "http://updates.example/a"), "not an https URL"},
        {"file url", withPackage("url", "file:///tmp/a"), "not an https URL"},
        {"https without host", withPackage("url", "https:///a"), "not an https URL"},
        {"relative url", withPackage("url", "/a.AppImage"), "not an https URL"},
        {"no size", withPackage("size", nullptr), "not a byte count"},
        {"negative size", withPackage("size", -1), "not a byte count"},
        {"size a text", withPackage("size", "12"), "not a byte count"},
        {"size a fraction", withPackage("size", 1.5), "not a byte count"},
        {"no signature", withPackage("signature", nullptr), "no signature"},
        {"empty signature", withPackage("signature", ""), "no signature"},
    };
    // The architecture must stay aarch64, as that is the entry withPackage edits.
    for (const Case& c : cases) {
        Outcome<std::optional<Release>> read = readManifest(c.text, "aarch64", "43.7.0");
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(Manifest, RefusesManifestsOverTheLimitsUnbuilt) {
    // The manifest object is one level of the limit, the extra field's lists the others.
    const auto withDepth = [](std::size_t depth) {
        std::string text = manifest().dump();
        // Position 1 is just behind the opening brace. Depth 3 gives {"extra":[[]], followed by
        // the usual fields: the object is one level and the two lists are the others.
        return text.insert(1, R"("extra":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + ",");
    };
    const auto ofSize = [](std::size_t size) {
        nlohmann::json m = manifest();
        // The notes are emptied first so that the dump measures everything but their text. Each x
        // then adds exactly one byte, as it needs no escaping, and the final dump has the
        // requested size.
        m["notes"] = "";
        m["notes"] = std::string(size - m.dump().size(), 'x');
        return m.dump();
    };
    // Changes just the number in the manifest; no package of that size has to exist.
    const auto claiming = [](std::uint64_t size) {
        nlohmann::json m = manifest();
        m["packages"]["aarch64"]["size"] = size;
        return m.dump();
    };
    // Pairs each limit with the first value beyond it, so that an off-by-one shows on either side.
    // The text with 100,000 levels takes about 200 KB, well below the size limit of 1 MiB, so the
    // depth limit is what refuses it.
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // nullptr when the manifest is read
    } cases[] = {
        {"a package at the size ceiling", claiming(kMaxPackageBytes), nullptr},
        {"a package one byte over it", claiming(kMaxPackageBytes + 1), "claims 536870913 bytes, more than the 536870912"},
        {"a package of 1 TiB", claiming(std::uint64_t(1) << 40), "more than the 536870912"},
        {"at the depth limit", withDepth(kManifestLimits.maxDepth), nullptr},
        {"one level deeper", withDepth(kManifestLimits.maxDepth + 1), "nested deeper than 32 levels"},
        {"100,000 levels deep (200 KB)", withDepth(100'000), "nested deeper than 32 levels"},
        {"at the size limit", ofSize(kManifestLimits.maxBytes), nullptr},
        {"one byte larger", ofSize(kManifestLimits.maxBytes + 1), "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        Outcome<std::optional<Release>> read = readManifest(c.text, "aarch64", "43.7.0");
        EXPECT_EQ(static_cast<bool>(read), c.error == nullptr) << c.name << ": " << read.error;
        // Searching for a null pointer is undefined, so the cases without an error text must not
        // get here.
        if (c.error != nullptr) {
            EXPECT_NE(read.error.find(c.error), std::string::npos) << c.name << ": " << read.error;
        }
    }
}

// Covers both ways of leaving a text out: the notes are missing altogether and the date is a JSON
// null. Both read as empty texts, unlike the number in the notes that is refused above.
TEST(Manifest, AcceptsAbsentNotesAndDate) {
    nlohmann::json m = manifest();
    m.erase("notes");
    m["published"] = nullptr;
    Outcome<std::optional<Release>> read = readManifest(m.dump(), "aarch64", "43.7.0");
    ASSERT_TRUE(read && read.value->has_value()) << read.error;
    EXPECT_EQ((*read.value)->notes, "");
    EXPECT_EQ((*read.value)->published, "");
}

}  // namespace
}  // namespace quorin::updater
