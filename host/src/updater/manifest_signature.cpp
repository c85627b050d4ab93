/*
 * Decides from a signature file and the current time whether a manifest may be read.
 * checkManifestSignature parses the signature file, hashes the manifest and has verifySigned check
 * the result; only then does it take the expiry from the trusted comment. parseUtcTime reads that
 * expiry through digitsAt in one fixed shape, and timeText writes the clock's time in the same
 * shape for the refusal.
 */
#include "updater/manifest_signature.hpp"

#include <cstdio>

namespace quorin::updater {
namespace {

// The decimal number in `text[at, at + digits)`, none unless all of them are digits.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    // The range is not checked here: the caller must know that `text` reaches `at + digits`, as
    // parseUtcTime does from its length test.
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Rounds down to the second and splits off the whole days. 90061 s after the epoch is 1 day and
// 3661 s, written as 1970-01-02T01:01:01Z.
std::string timeText(std::chrono::system_clock::time_point moment) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(moment);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(seconds - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace

std::optional<std::chrono::sys_seconds> parseUtcTime(std::string_view text) {
    // A 'd' marks a place for a digit, which digitsAt checks later; other characters must match
    // exactly. The equal length is what keeps the fixed offsets below inside the text.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != 'd' && text[i] != kShape[i]) return std::nullopt;
    }
    auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // ok() follows the calendar, so 2024-02-29 passes and 2023-02-29 does not. It must hold before
    // the conversion to sys_days, which needs a real date. A leap second, written as 60, is
    // refused.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

std::optional<Failure> checkManifestSignature(const PublicKey& key, std::string_view signatureFile,
                                              std::string_view manifest, std::chrono::system_clock::time_point now) {
    const auto untrusted = [](std::string detail) { return Failure{FailureKind::UntrustedManifest, std::move(detail)}; };
    Outcome<Signature> signature = parseManifestSignature(signatureFile);
    if (!signature) return untrusted(signature.error);
    FileHasher hasher;
    hasher.update(std::as_bytes(std::span(manifest.data(), manifest.size())));
    if (std::string refused = verifySigned(key, *signature.value, hasher.finish(), "manifest"); !refused.empty()) {
        return untrusted(std::move(refused));
    }
    // A signature that never expires would let a mirror hold the fleet on this manifest for ever.
    const std::string expires = signedField(signature.value->trustedComment, "expires");
    // Read only after verifySigned has covered the trusted comment. A missing field gives an empty
    // text, which fails the length test, so missing and misshapen expiries share one refusal.
    std::optional<std::chrono::sys_seconds> until = parseUtcTime(expires);
    if (!until) {
        return untrusted("the manifest signature names no expiry as expires:YYYY-MM-DDTHH:MM:SSZ (its trusted comment is \"" +
                         signature.value->trustedComment + "\")");
    }
    // The expiry moment itself is already too late: with an expiry of 12:00:00, 11:59:59 passes
    // and 12:00:00 is refused.
    if (now >= *until) {
        return Failure{FailureKind::ExpiredManifest, "the manifest signature expired at " + expires +
                                                         " (this station's clock says " + timeText(now) + ")"};
    }
    return std::nullopt;
}

}  // namespace quorin::updater
