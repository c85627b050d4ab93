/*
 * Fetches a manifest and its signature and turns them into a release, a failure or neither.
 * checkForRelease works in a fixed order: both fetches under one timer, then
 * checkManifestSignature on the text as fetched, then readManifest. The first step that fails ends
 * the check and sets the kind of failure.
 */
#include "updater/release_check.hpp"

#include "glib_ptr.hpp"
#include "updater/deadline.hpp"
#include "updater/manifest_signature.hpp"

namespace quorin::updater {

std::chrono::seconds manifestDeadline() noexcept {
    // One timer covers both fetches, so both limits are added: 1048576 + 16384 = 1064960 bytes.
    return downloadDeadline(kManifestLimits.maxBytes + kManifestSignatureMaxBytes);
}

CheckResult checkForRelease(HttpsClient& client, const ReleaseSource& source, std::chrono::system_clock::time_point now,
                            std::optional<std::chrono::milliseconds> deadline) {
    const auto fail = [](FailureKind kind, std::string detail) {
        return CheckResult{std::nullopt, Failure{kind, std::move(detail)}};
    };
    const std::string signatureUrl = source.endpoint + std::string(kManifestSignatureSuffix);
    Outcome<std::string> manifest, signature;
    const std::chrono::milliseconds limit = deadline.value_or(manifestDeadline());
    {
        GObjectPtr<GCancellable> stop(g_cancellable_new());
        CancelTimer timer(stop.get(), limit);
        manifest = client.fetchText(source.endpoint, kManifestLimits.maxBytes, stop.get());
        if (manifest) signature = client.fetchText(signatureUrl, kManifestSignatureMaxBytes, stop.get());
        // Asked before the fetch results are looked at, as a fetch cut off by the timer would
        // otherwise be reported with its own error instead of the deadline.
        if (timer.fired()) {
            return fail(FailureKind::Unreachable, "the update manifest and its signature did not arrive within " +
                                                      std::to_string(limit.count() / 1000) + " s");
        }
    }
    if (!manifest) return fail(FailureKind::Unreachable, "cannot fetch the update manifest: " + manifest.error);
    if (!signature) {
        return fail(FailureKind::UntrustedManifest, "cannot fetch the manifest signature " + signatureUrl + ": " + signature.error);
    }
    if (std::optional<Failure> refused = checkManifestSignature(source.key, *signature.value, *manifest.value, now)) {
        return {std::nullopt, std::move(refused)};
    }
    Outcome<std::optional<Release>> offer = readManifest(*manifest.value, source.architecture, source.currentVersion);
    if (!offer) return fail(FailureKind::BadManifest, offer.error);
    // The offer may be an empty optional; then both members are empty, which means that nothing
    // newer exists.
    return {std::move(*offer.value), std::nullopt};
}

}  // namespace quorin::updater
