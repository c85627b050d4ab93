#include "updater/install_release.hpp"

#include "updater/install.hpp"

#include <chrono>

namespace quorin::updater {
namespace {

// Sums chunks into progress reports spaced at least `kInterval` apart.
class ProgressThrottle {
public:
    explicit ProgressThrottle(const std::function<void(std::uint64_t)>& report) : report_(report) {}

    void add(std::uint64_t bytes) {
        pending_ += bytes;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ >= kInterval) {
            last_ = now;
            flush();
        }
    }

    void flush() {
        if (pending_ > 0) report_(std::exchange(pending_, 0));
    }

private:
    static constexpr std::chrono::milliseconds kInterval{100};
    const std::function<void(std::uint64_t)>& report_;
    std::uint64_t pending_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::string installRelease(HttpsClient& client, const Release& release, const PublicKey& key, const std::string& image,
                           const InstallEvents& events, GCancellable* cancellable) {
    Outcome<Signature> signature = parseSignature(release.signature);
    if (!signature) return signature.error;
    Outcome<StagedImage> staged = StagedImage::create(image);
    if (!staged) return staged.error;

    FileHasher hasher;
    ProgressThrottle throttle(events.progress);
    std::uint64_t received = 0;
    std::string error = client.stream(
        release.url, release.size,
        [&](std::optional<std::uint64_t> announced) {
            if (announced && *announced != release.size) {
                return "the package has " + std::to_string(*announced) + " bytes, the manifest says " +
                       std::to_string(release.size);
            }
            events.started(release.size);
            return std::string();
        },
        [&](std::span<const std::byte> chunk) {
            std::string failed = staged.value->write(chunk);
            if (!failed.empty()) return failed;
            hasher.update(chunk);
            received += chunk.size();
            throttle.add(chunk.size());
            return std::string();
        },
        cancellable);
    if (!error.empty()) return error;
    if (received != release.size) {
        return "the package has " + std::to_string(received) + " bytes, the manifest says " + std::to_string(release.size);
    }
    throttle.flush();
    events.finished();

    error = checkSignature(key, *signature.value, hasher.finish(), release.version);
    if (!error.empty()) return error;
    return staged.value->commit();
}

}  // namespace quorin::updater
