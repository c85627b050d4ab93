/*
 * Exercises the replacement of an image on its own, without network or signatures. A staged image
 * is created beside the target, filled with write() and moved over it by commit(); until then the
 * old image must stay as it was. The tests look at content, mode bits and the directory's listing,
 * so that a leftover temporary file is noticed in success and failure alike.
 */
#include "updater/install.hpp"

#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace quorin::updater {
namespace {

using quorin::testing::readFile;
using quorin::testing::TempDir;
using quorin::testing::writeFile;

std::span<const std::byte> bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted to be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type and keeps the permission bits together with setuid, setgid and sticky.
    return info.st_mode & 07777;
}

class StagedImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFile(image, oldImage);
        ::chmod(image.c_str(), 0640);
    }

    void expectOldImageOnly() {
        EXPECT_EQ(readFile(image), oldImage);
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"app.AppImage"});
    }

    TempDir dir;
    std::string image = dir / "app.AppImage";
    std::string oldImage = "old image\n";
    std::string newImage = std::string(200000, 'n');
};

TEST_F(StagedImageTest, ReplacesTheImageWithItsModePlusTheRunBits) {
    Outcome<StagedImage> staged = StagedImage::create(image);
    ASSERT_TRUE(staged) << staged.error;
    // The temporary file has to share the target's directory: a rename replaces a file in one step
    // only within one file system.
    EXPECT_EQ(std::filesystem::path(staged.value->path()).parent_path(), dir.path());
    EXPECT_EQ(readFile(image), oldImage) << "the old image stays until the commit";
    ASSERT_EQ(staged.value->write(bytes(newImage)), "");
    ASSERT_EQ(staged.value->commit(), "");
    EXPECT_EQ(readFile(image), newImage);
    // The old mode 0640 lets owner and group read, so both gain the run bit: 0640 + 0110 = 0750.
    EXPECT_EQ(modeOf(image), 0750u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"app.AppImage"});
}

// Each class that may read the old image may run the new one; no one else.
TEST_F(StagedImageTest, EachRunBitFollowsItsOwnReadBit) {
    // A run bit is the read bit shifted right by two: 0604 has 0404 for reading, which adds 0101
    // and gives 0705. Write bits play no part, so 0400 becomes 0500, and a run bit already set
    // stays as it is in 0700.
    const struct {
        unsigned old, installed;
    } cases[] = {{0600, 0700}, {0640, 0750}, {0604, 0705}, {0644, 0755}, {0700, 0700}, {0400, 0500}};
    for (const auto& c : cases) {
        ::chmod(image.c_str(), c.old);
        Outcome<StagedImage> staged = StagedImage::create(image);
        ASSERT_TRUE(staged) << staged.error;
        ASSERT_EQ(staged.value->write(bytes(newImage)), "");
        ASSERT_EQ(staged.value->commit(), "");
        EXPECT_EQ(modeOf(image), c.installed) << std::oct << "old image of mode " << c.old;
    }
}

TEST_F(StagedImageTest, RefusesATargetThatIsNoImageBeforeAnythingIsWritten) {
    std::filesystem::create_directory(dir / "folder");
    // In turn: a missing file, a directory, a path that is not absolute and an empty path.
    for (const std::string& target : {dir / "missing.AppImage", dir / "folder", std::string("relative.AppImage"),
                                      std::string()}) {
        Outcome<StagedImage> staged = StagedImage::create(target);
        EXPECT_FALSE(staged) << target;
        EXPECT_FALSE(staged.error.empty());
    }
    std::filesystem::remove(dir / "folder");
    expectOldImageOnly();
}

TEST_F(StagedImageTest, AnyFailureLeavesTheOldImageAndNoTemporaryFile) {
    {
        Outcome<StagedImage> cut = StagedImage::create(image);
        ASSERT_TRUE(cut);
        // Writes only a part and leaves the block without commit(), so the destructor has to
        // remove the temporary file.
        ASSERT_EQ(cut.value->write(bytes(newImage.substr(0, 1000))), "");
    }  // the download broke off: never committed
    expectOldImageOnly();

    Outcome<StagedImage> renamed = StagedImage::create(image);
    ASSERT_TRUE(renamed);
    ASSERT_EQ(renamed.value->write(bytes(newImage)), "");
    // What sits at the target now cannot be replaced by a file.
    std::filesystem::rename(image, dir / "kept");
    // A rename cannot put a file over a directory, so commit() fails at its last step, after the
    // whole image was written. The file inside shows that the directory is left alone.
    std::filesystem::create_directory(image);
    writeFile(image + "/inside", "x");
    std::string error = renamed.value->commit();
    EXPECT_NE(error.find("cannot move the new image over"), std::string::npos) << error;
    EXPECT_EQ(readFile(image + "/inside"), "x");
    std::filesystem::remove_all(image);
    std::filesystem::rename(dir / "kept", image);
    // `renamed` is still alive here, so the failed commit itself must have removed the temporary
    // file; its destructor has not run yet.
    expectOldImageOnly();
}

TEST_F(StagedImageTest, StaleTemporaryFilesAreRemovedAndNothingElse) {
    for (const char* name : {".app.AppImage.update-Ab12Cd", ".app.AppImage.update-zzzzzz", ".app.AppImage.update-x",
                             ".other.AppImage.update-Ab12Cd", "notes.txt"}) {
        writeFile(dir / name, "x");
    }
    // Only this image's prefix followed by a six-character suffix counts as stale. That matches
    // two files; the one-letter suffix, another image's temporary file and the notes stay.
    EXPECT_EQ(removeStaleStagedImages(image), 2);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".app.AppImage.update-x", ".other.AppImage.update-Ab12Cd",
                                                             "app.AppImage", "notes.txt"}));
    EXPECT_EQ(readFile(image), oldImage);
}

}  // namespace
}  // namespace quorin::updater
