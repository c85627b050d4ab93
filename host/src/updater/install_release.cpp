#include "updater/install_release.hpp"

#include "updater/install.hpp"

namespace quorin::updater {
std::string installRelease(HttpsClient& client, const Release& release, const PublicKey& key, const std::string& image,
                           const InstallEvents& events, GCancellable* cancellable) {
    Outcome<Signature> signature = parseSignature(release.signature);
    if (!signature) return signature.error;
    Outcome<StagedImage> staged = StagedImage::create(image);
    if (!staged) return staged.error;

    FileHasher hasher;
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
            events.progress(chunk.size());
            return std::string();
        },
        cancellable);
    if (!error.empty()) return error;
    if (received != release.size) {
        return "the package has " + std::to_string(received) + " bytes, the manifest says " + std::to_string(release.size);
    }
    events.finished();

    error = checkSignature(key, *signature.value, hasher.finish(), release.version);
    if (!error.empty()) return error;
    return staged.value->commit();
}

}  // namespace quorin::updater
