/*
 * Compares the assets compiled into the host with the UI build on disk, in both directions, and
 * checks how `AssetTable` maps page paths to them. `readBuildOutput` loads the build into a map
 * keyed like `Asset::path`, and the first test decompresses each asset and compares it with its
 * file.
 */
#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"
#include "assets/content_types.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorin::assets {
namespace {

namespace fs = std::filesystem;

// The UI build the table was generated from, path by path.
std::map<std::string, std::vector<unsigned char>> readBuildOutput() {
    const fs::path root = QUORIN_TEST_UI_DIR;
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keys start with a slash and use forward slashes, so `home.html` in the root becomes
        // "/home.html", the form the embedded paths have.
        std::string path = "/";
        path += fs::relative(entry.path(), root).generic_string();
        files[path] = std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

TEST(EmbeddedAssets, HoldEveryFileOfTheUiBuildByteForByte) {
    const auto files = readBuildOutput();
    ASSERT_FALSE(files.empty()) << "no UI build in " << QUORIN_TEST_UI_DIR;

    std::set<std::string> embedded;
    for (const Asset& asset : embeddedAssets()) {
        const std::string path(asset.path);
        EXPECT_TRUE(embedded.insert(path).second) << "duplicate entry " << path;
        const auto file = files.find(path);
        if (file == files.end()) {
            ADD_FAILURE() << path << " is embedded but not in the UI build (rebuild after a UI build)";
            continue;
        }
        EXPECT_EQ(std::string_view(asset.contentType), contentTypeFor(path).value_or("")) << path;
        // Ends the test on a mismatch, since the buffer below is sized from the asset.
        ASSERT_EQ(asset.size, file->second.size()) << path;
        std::vector<unsigned char> decoded(asset.size);
        ASSERT_TRUE(decompressInto(asset, decoded)) << path;
        EXPECT_TRUE(decoded == file->second) << path << " decodes to other bytes than the UI build holds";
        // Compression may enlarge tiny or incompressible files, so up to 15 extra bytes are
        // accepted.
        EXPECT_LT(asset.brotli.size(), asset.size + 16) << path;
    }
    for (const auto& [path, bytes] : files) {
        EXPECT_TRUE(embedded.contains(path)) << path << " is in the UI build but not embedded";
    }
}

TEST(EmbeddedAssets, ServeTheEntryAndMainPages) {
    const AssetTable table(embeddedAssets());
    EXPECT_EQ(table.lookup("/")->path, kEntryPage);
    EXPECT_EQ(table.lookup("/home")->path, "/home.html");
    // An unknown route gets the entry page instead of a null result.
    EXPECT_EQ(table.lookup("/no/such/route")->path, kEntryPage);
}

}  // namespace
}  // namespace quorin::assets
