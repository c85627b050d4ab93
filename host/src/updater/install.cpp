/*
 * Replaces the application image by writing a temporary file in the same directory and renaming it
 * over the target. The order is create, checkRoomFor, write as often as needed, then commit. An
 * open descriptor marks a staged image as writable, and a non-empty path marks a file that still
 * has to be removed, so discard() can clean up from any state. What a killed process leaves behind
 * is found again by its name prefix.
 */
#include "updater/install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace quorin::updater {
namespace {

// "/opt/app" gives "/opt", "/app" gives "/" and "app" gives ".".
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are hidden siblings of the image: ".NAME.update-XXXXXX".
// Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) about `"." + std::string&&`.
std::string stagingPrefix(const std::string& target) {
    // For "/opt/app" this is ".app.update-"; create() and removeStaleStagedImages() both build on
    // it and must agree.
    std::string prefix = ".";
    prefix.append(nameOf(target)).append(".update-");
    return prefix;
}

std::string describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// A rename is an entry in the directory, so it takes a flush of the directory itself to make it
// last through a power cut.
std::string syncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return describe("cannot open the directory", directory, errno);
    int result = ::fsync(fd);
    // Saved first, because close() may overwrite errno.
    int error = errno;
    ::close(fd);
    return result == 0 ? std::string() : describe("cannot flush the directory", directory, error);
}

}  // namespace

Outcome<StagedImage> StagedImage::create(const std::string& target) {
    using Result = Outcome<StagedImage>;
    struct stat info {};
    if (target.empty() || target.front() != '/') return Result::failure("the application image path is not absolute: " + target);
    if (::stat(target.c_str(), &info) != 0) return Result::failure(describe("cannot find the application image", target, errno));
    if (!S_ISREG(info.st_mode)) return Result::failure("the application image is not a regular file: " + target);

    // Staged in the target's own directory because rename() does not work across file systems.
    std::string path = directoryOf(target) + "/" + stagingPrefix(target) + "XXXXXX";
    // mkostemp writes the chosen name over the six X, so it needs a writable buffer that ends in a
    // zero byte.
    std::vector<char> pattern(path.begin(), path.end());
    pattern.push_back('\0');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return Result::failure(describe("cannot write beside the application image in", directoryOf(target), errno));
    }
    // Masks off the file type and keeps the permission bits for commit(); until then the file has
    // mkostemp's owner-only mode.
    return {StagedImage(target, pattern.data(), fd, info.st_mode & 07777), {}};
}

StagedImage::StagedImage(std::string target, std::string path, int fd, unsigned mode)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd), mode_(mode) {}

StagedImage::StagedImage(StagedImage&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_) {
    // A moved-from string has no guaranteed content. Without the clear, the old object's
    // destructor could delete the file the new one owns.
    other.path_.clear();
}

StagedImage::~StagedImage() { discard(); }

void StagedImage::discard() noexcept {
    // Each member is reset as it is used, so a second call, such as the destructor after a failed
    // commit(), does nothing.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!path_.empty()) ::unlink(std::exchange(path_, std::string()).c_str());
}

std::string StagedImage::checkRoomFor(std::uint64_t size) const {
    struct statvfs info {};
    if (::fstatvfs(fd_, &info) != 0) return describe("cannot read the free space for", path_, errno);
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize.
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    // The first test keeps the unsigned subtraction from wrapping: with 10 MiB free it would give
    // a huge number. With 100 MiB free, up to 84 MiB fit.
    if (free >= kFreeSpaceMargin && size <= free - kFreeSpaceMargin) return {};
    return "the package of " + std::to_string(size) + " bytes does not fit beside " + target_ + ": " +
           std::to_string(free) + " bytes are free, of which " + std::to_string(kFreeSpaceMargin) + " must stay free";
}

std::string StagedImage::write(std::span<const std::byte> bytes) {
    if (fd_ < 0) return "the staged image is closed";
    // write() may take only part of the data, so the loop goes on with the rest; an empty span
    // succeeds at once.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A result of zero sets no errno and is reported as a full disk, since retrying it could
        // loop for ever.
        if (written <= 0) return describe("cannot write", path_, written < 0 ? errno : ENOSPC);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::string StagedImage::commit() {
    if (fd_ < 0) return "the staged image is closed";
    // The run bits follow the read bits, so that whoever could run the old image can run the new one.
    unsigned mode = mode_ | S_IXUSR | ((mode_ & S_IRGRP) ? S_IXGRP : 0) | ((mode_ & S_IROTH) ? S_IXOTH : 0);
    // A target mode of 0644 has become 0755 here, and 0640 has become 0750.
    std::string error;
    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file. Each later step runs only if the one before it succeeded, and the rename
    // comes last, so a failure leaves the old image in place.
    if (::fsync(fd_) != 0) {
        error = describe("cannot flush", path_, errno);
    } else if (::fchmod(fd_, mode) != 0) {
        error = describe("cannot set the mode of", path_, errno);
    } else if (::close(std::exchange(fd_, -1)) != 0) {
        error = describe("cannot close", path_, errno);
    } else if (::rename(path_.c_str(), target_.c_str()) != 0) {
        error = describe("cannot move the new image over", target_, errno);
    }
    if (!error.empty()) {
        // Closes the descriptor if it is still open and deletes the temporary file; the message
        // was built before this can change errno.
        discard();
        return error;
    }
    path_.clear();  // it is the target now
    // The new image is complete and in place; a failed directory flush only risks the rename's durability.
    if (std::string unsynced = syncDirectory(directoryOf(target_)); !unsynced.empty()) {
        std::fprintf(stderr, "terminal-app: updater: %s\n", unsynced.c_str());
    }
    return {};
}

// Must not run while an install for the same target is staging, because that file matches as well.
int removeStaleStagedImages(const std::string& target) {
    std::string directory = directoryOf(target);
    std::string prefix = stagingPrefix(target);
    DIR* dir = ::opendir(directory.c_str());
    // An unreadable directory counts as nothing removed.
    if (dir == nullptr) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // The six extra characters are those mkostemp filled in. The exact length spares longer
        // names that merely share the prefix, and only files that were really deleted are counted.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace quorin::updater
