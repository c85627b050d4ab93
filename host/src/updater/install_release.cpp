/*
 * Streams a release's package into a staged image while hashing it, and moves that image into
 * place only after all checks have held. What needs no network comes first: the signature text is
 * parsed, the staged image created and its room checked. During the transfer the callbacks share
 * `received`, `hasher`, `head` and `stopped`, which the code after it reads to choose the outcome.
 * Then the digest goes to checkSignature and the first bytes to checkExecutableKind; commit()
 * comes last, so each failed check returns without it.
 */
#include "updater/install_release.hpp"

#include "glib_ptr.hpp"
#include "updater/deadline.hpp"
#include "updater/executable_kind.hpp"
#include "updater/install.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace quorin::updater {

std::optional<Failure> installRelease(HttpsClient& client, const Release& release, const PublicKey& key,
                                      const std::string& image, const InstallEvents& events, GCancellable* cancellable,
                                      std::optional<std::chrono::milliseconds> deadline) {
    Outcome<Signature> signature = parseSignature(release.signature);
    if (!signature) return Failure{FailureKind::BadSignature, signature.error};
    Outcome<StagedImage> staged = StagedImage::create(image);
    if (!staged) return Failure{FailureKind::CannotWrite, staged.error};
    if (std::string full = staged.value->checkRoomFor(release.size); !full.empty()) {
        return Failure{FailureKind::NoSpace, full};
    }

    // The deadline cancels the caller's cancellable too: after it, the download is abandoned for good.
    GObjectPtr<GCancellable> stop(cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : g_cancellable_new());
    const auto cancelled = [&](std::string detail) -> std::optional<Failure> {
        return Failure{FailureKind::Cancelled, std::move(detail)};
    };
    FileHasher hasher;
    // The first bytes of the package, kept aside as chunks pass on to the staged image; the
    // machine check needs them after the transfer.
    std::array<std::byte, kExecutableKindBytes> head{};
    std::uint64_t received = 0;
    std::optional<Failure> stopped;  // why a callback ended the transfer
    std::string error;
    {
        const std::chrono::milliseconds limit = deadline.value_or(downloadDeadline(release.size));
        CancelTimer timer(stop.get(), limit);
        // The callbacks hold the download to the manifest's size exactly, as a failure of its own kind.
        error = client.stream(
            release.url, std::numeric_limits<std::uint64_t>::max(),
            [&](std::optional<std::uint64_t> announced) {
                // A wrong announced length is refused before any byte is written. Without an
                // announced length, the chunk callback and the comparison after the transfer
                // enforce the size.
                if (announced && *announced != release.size) {
                    stopped = Failure{FailureKind::WrongSize, "the package has " + std::to_string(*announced) +
                                                                  " bytes, the manifest says " + std::to_string(release.size)};
                    return stopped->detail;
                }
                events.started(release.size);
                return std::string();
            },
            [&](std::span<const std::byte> chunk) {
                // Subtracting cannot wrap around, because each chunk passes this test before it is
                // counted, so `received` never exceeds the size. With a size of 1000 and 900
                // received, a chunk of 100 passes and one of 101 is refused before any of it is
                // written.
                if (chunk.size() > release.size - received) {
                    stopped = Failure{FailureKind::WrongSize, "the package is longer than the manifest's " +
                                                                  std::to_string(release.size) + " bytes"};
                    return stopped->detail;
                }
                if (std::string failed = staged.value->write(chunk); !failed.empty()) {
                    stopped = Failure{FailureKind::CannotWrite, failed};
                    return failed;
                }
                hasher.update(chunk);
                // The head may be spread over several chunks. Were it 64 bytes with 50 received, a
                // chunk of 100 would give min(100, 14) = 14 bytes at offset 50, and later chunks
                // would skip this.
                if (received < head.size()) {
                    const std::size_t part = std::min(chunk.size(), head.size() - static_cast<std::size_t>(received));
                    std::copy_n(chunk.begin(), part, head.begin() + static_cast<std::ptrdiff_t>(received));
                }
                received += chunk.size();
                events.progress(chunk.size());
                return std::string();
            },
            stop.get());
        // Asked first, since the deadline cancels `stop` as well: after the next test, a timeout
        // would be reported as Cancelled.
        if (timer.fired()) {
            return Failure{FailureKind::TooSlow, "the download did not finish within " + std::to_string(limit.count() / 1000) +
                                                     " s, the deadline for " + std::to_string(release.size) +
                                                     " bytes at the minimum rate of " +
                                                     std::to_string(kMinimumDownloadRate) + " bytes/s (" +
                                                     std::to_string(received) + " bytes arrived)"};
        }
    }
    if (g_cancellable_is_cancelled(stop.get())) return cancelled("the download was cancelled after " + std::to_string(received) + " bytes");
    // The callback's own failure goes before the text from the client; otherwise a failed write or
    // a wrong size would be reported as Download.
    if (stopped) return stopped;
    if (!error.empty()) return Failure{FailureKind::Download, error};
    // Only a short package can fail here, as one that runs over has set `stopped`.
    if (received != release.size) {
        return Failure{FailureKind::WrongSize, "the package has " + std::to_string(received) + " bytes, the manifest says " +
                                                   std::to_string(release.size)};
    }
    // The checks are still to come, so this event does not mean that the release was accepted.
    events.finished();

    if (std::optional<Failure> refused = checkSignature(key, *signature.value, hasher.finish(), release.version)) {
        return refused;
    }
    // Signed, yet possibly the image of another machine: installed, it would never start again.
    const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(received, head.size()));
    // Only bytes that arrived are passed on, so the zeros that fill up `head` for a very short
    // package do not count as its content.
    if (std::string foreign = checkExecutableKind(std::span(head.data(), headBytes), thisExecutableKind());
        !foreign.empty()) {
        return Failure{FailureKind::WrongMachine, foreign};
    }
    // The operator may have said no while the package was checked: nothing is installed then.
    if (g_cancellable_is_cancelled(stop.get())) return cancelled("cancelled before the new image was moved into place");
    if (std::string failed = staged.value->commit(); !failed.empty()) return Failure{FailureKind::CannotWrite, failed};
    return std::nullopt;
}

}  // namespace quorin::updater
