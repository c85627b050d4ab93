/*
 * Checks three parts of the asset code: how a request path finds its file, how a file name gets
 * its content type, and how a Brotli stream is unpacked. The lookup tests run on small made-up
 * tables, so they do not depend on the embedded UI build. The decoding tests compress their own
 * input with the Brotli encoder and then alter the recorded size, the data or the buffer one at a
 * time.
 */
#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"
#include "assets/content_types.hpp"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

namespace quorin::assets {
namespace {

// One byte, because a C++ array cannot have length zero. The lookup tests never decompress it.
const unsigned char kNoBytes[] = {0};

// A small table in the shape of the UI build; the bytes do not matter for the lookup.
constexpr Asset kSyntheticTable[] = {
    {"/index.html", "text/html", 0, kNoBytes},
    {"/home.html", "text/html", 0, kNoBytes},
    {"/docs/index.html", "text/html", 0, kNoBytes},
    {"/docs.json", "application/json", 0, kNoBytes},
    {"/_app/immutable/entry/start.js", "text/javascript", 0, kNoBytes},
    {"/icons/logo.svg", "image/svg+xml", 0, kNoBytes},
};

// "/home" has no exact entry and finds "/home.html"; "/home/details" matches no form and ends at
// the entry page, which lets the UI resolve its own routes. "/HOME" and "/home.htm" show that
// neither letter case nor a near match counts.
TEST(AssetLookup, FollowsPathThenHtmlThenDirectoryIndexThenEntryPage) {
    const AssetTable table(kSyntheticTable);
    struct Case {
        const char* request;
        const char* served;
    } cases[] = {
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/home", "/home.html"},
        {"/home.html", "/home.html"},
        {"/docs", "/docs/index.html"},  // "/docs.html" does not exist, the directory index does
        {"/docs.json", "/docs.json"},
        {"/icons/logo.svg", "/icons/logo.svg"},
        {"/_app/immutable/entry/start.js", "/_app/immutable/entry/start.js"},
        {"/settings", "/index.html"},
        {"/home/details", "/index.html"},
        {"/icons/missing.svg", "/index.html"},
        {"/HOME", "/index.html"},
        {"/home.htm", "/index.html"},
        {"", "/index.html"},
    };
    for (const Case& c : cases) {
        const Asset* asset = table.lookup(c.request);
        // Stops the test before a null result is dereferenced below.
        ASSERT_NE(asset, nullptr) << c.request;
        EXPECT_EQ(asset->path, c.served) << "request " << c.request;
    }
}

// The table lists the forms of "/a" from weakest to strongest, so cutting entries off its end
// removes the preferred match each time. The order of the entries thus cannot explain the result.
TEST(AssetLookup, PrefersTheExactPathOverItsHtmlAndIndexForms) {
    constexpr Asset table[] = {
        {"/index.html", "text/html", 0, kNoBytes},
        {"/a/index.html", "text/html", 0, kNoBytes},
        {"/a.html", "text/html", 0, kNoBytes},
        {"/a", "text/html", 0, kNoBytes},
    };
    // Comparing addresses shows that the lookup returns the table's own entry and not a copy; the
    // pointer stays valid after the temporary AssetTable is gone.
    EXPECT_EQ(AssetTable(table).lookup("/a"), &table[3]);
    // Without "/a" itself, the ".html" form wins over the directory index.
    EXPECT_EQ(AssetTable{std::span<const Asset>(table, 3)}.lookup("/a"), &table[2]);
    EXPECT_EQ(AssetTable{std::span<const Asset>(table, 2)}.lookup("/a"), &table[1]);
}

TEST(AssetLookup, FindsNothingWithoutAnEntryPage) {
    // Leaves out the first entry, "/index.html".
    const AssetTable table{std::span<const Asset>(kSyntheticTable).subspan(1)};
    EXPECT_EQ(table.lookup("/unknown"), nullptr);
    // The other forms work without the entry page; only the final fallback is lost.
    EXPECT_EQ(table.lookup("/home")->path, "/home.html");
}

// The last dot of the last segment decides: "0.BQ19ZBJU.js" is a script, "/file.html.map" is not
// HTML, and the dot in "/dir.js/file" belongs to a directory. A name that is nothing but an
// extension, an upper-case extension and an unlisted one give no type.
TEST(ContentTypes, FollowTheExtensionOfTheLastSegment) {
    struct Case {
        const char* path;
        std::optional<std::string_view> type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/_app/immutable/nodes/0.BQ19ZBJU.js", "text/javascript"},
        {"/_app/immutable/assets/2.G4zIWTeL.css", "text/css"},
        {"/icons/quorin-logo.svg", "image/svg+xml"},
        {"/_app/version.json", "application/json"},
        {"/icons/photo.png", std::nullopt},
        {"/README", std::nullopt},
        {"/dir.js/file", std::nullopt},
        {"/.html", std::nullopt},
        {"/file.HTML", std::nullopt},
        {"/file.html.map", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

std::vector<unsigned char> compressed(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    // Goes in as the capacity of the buffer and comes out as the number of bytes written, to which
    // the vector is then cut.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const unsigned char*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(BrotliDecoding, DecodesExactlyTheRecordedSizeAndRejectsAnythingElse) {
    // The three umlauts take two bytes each in UTF-8, so the size is 45 bytes for 42 characters.
    // Sizes here are in bytes.
    const std::string text = "<!doctype html><title>QUORIN AI</title>äöü";
    const std::vector<unsigned char> bytes = compressed(text);
    const Asset asset{"/index.html", "text/html", text.size(), bytes};

    std::vector<unsigned char> out(text.size());
    ASSERT_TRUE(decompressInto(asset, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);

    // Buffer and recorded size agree at 44 bytes, so the failure comes from the stream holding one
    // byte more.
    const Asset recordedTooSmall{"/index.html", "text/html", text.size() - 1, bytes};
    std::vector<unsigned char> small(text.size() - 1);
    EXPECT_FALSE(decompressInto(recordedTooSmall, small));

    // Here the stream ends one byte short of the recorded 46.
    const Asset recordedTooLarge{"/index.html", "text/html", text.size() + 1, bytes};
    std::vector<unsigned char> large(text.size() + 1);
    EXPECT_FALSE(decompressInto(recordedTooLarge, large));

    std::vector<unsigned char> corrupt = bytes;
    // Half a stream stops before its end marker, while the recorded size and the buffer are both
    // right.
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(decompressInto(Asset{"/index.html", "text/html", text.size(), corrupt}, out));

    EXPECT_FALSE(decompressInto(asset, small)) << "a buffer of the wrong size";
}

// Even empty text compresses to a stream of at least one byte, so the decoder has real input while
// the output has length zero.
TEST(BrotliDecoding, HandlesAnEmptyFile) {
    const std::vector<unsigned char> bytes = compressed("");
    std::vector<unsigned char> out;
    EXPECT_TRUE(decompressInto(Asset{"/empty.json", "application/json", 0, bytes}, out));
}

}  // namespace
}  // namespace quorin::assets
