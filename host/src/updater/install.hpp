#pragma once

#include "updater/outcome.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorin::updater {

// What must stay free on the image's file system beside a new image: room for logs and the rest of the
// station, which a download that fills the disk would starve.
inline constexpr std::uint64_t kFreeSpaceMargin = 16 * 1024 * 1024;

// A new image being written beside the one it replaces. Until `commit` succeeds the old image is never
// touched; a staged image that is not committed removes its file.
class StagedImage {
public:
    // Opens a fresh temporary file in the target's directory; fails when the target is not a regular
    // file or the directory takes no new file.
    static Outcome<StagedImage> create(const std::string& target);

    StagedImage(StagedImage&& other) noexcept;
    StagedImage& operator=(StagedImage&&) = delete;
    ~StagedImage();

    // Empty when `size` bytes fit on the file system of the new image with kFreeSpaceMargin to spare;
    // else why not.
    std::string checkRoomFor(std::uint64_t size) const;

    // Appends bytes; empty on success, else why the write failed.
    std::string write(std::span<const std::byte> bytes);

    // Flushes the file to disk, gives it the target's mode plus the run bits, renames it over the target
    // and flushes the directory. Empty on success; on failure the target is as it was.
    std::string commit();

    const std::string& path() const noexcept { return path_; }

private:
    StagedImage(std::string target, std::string path, int fd, unsigned mode);
    void discard() noexcept;

    std::string target_;
    std::string path_;
    int fd_ = -1;
    unsigned mode_ = 0;
};

// Removes temporary files that an interrupted install left beside `target`; returns how many.
int removeStaleStagedImages(const std::string& target);

}  // namespace quorin::updater
