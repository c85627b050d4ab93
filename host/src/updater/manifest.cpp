/*
 * Turns the text of an update manifest into an offer for one architecture. readManifest parses the
 * JSON within kManifestLimits and checks the fields it uses before it compares versions, so a
 * malformed package entry is a failure even when the version is not newer. Its result has three
 * shapes: a failure with its text, a success around an empty optional, and a success around a
 * Release. It checks no signature itself; checkForRelease calls it after that check.
 */
#include "updater/manifest.hpp"

#include "updater/semver.hpp"

#include <glib.h>

namespace quorin::updater {
namespace {

using Result = Outcome<std::optional<Release>>;

// An optional text field: empty when absent, none when present with another type.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* name) {
    // A JSON null counts as absent. Callers must tell the empty string from none, as only none is
    // an error.
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

bool isHttpsUrl(std::string_view url) {
    std::string text(url);
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    const char* host = g_uri_get_host(uri);
    // A URI can parse without a host, as "https:/file" does, so a missing host is refused here
    // along with an empty one.
    return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 && host != nullptr && *host != '\0';
}

Result readManifest(std::string_view text, std::string_view architecture, std::string_view currentVersion) {
    json::Parsed parsed = json::parseBounded(text, kManifestLimits);
    if (!parsed.value) return Result::failure("the update manifest is " + parsed.error);
    nlohmann::json manifest = std::move(*parsed.value);
    if (!manifest.is_object()) return Result::failure("the update manifest is not a JSON object");

    auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string()) return Result::failure("the update manifest has no version");
    std::optional<Version> offered = parseVersion(version->get<std::string>());
    if (!offered) return Result::failure("the update manifest's version is not a semantic version: " + version->get<std::string>());
    std::optional<Version> running = parseVersion(currentVersion);
    if (!running) return Result::failure("the running version is not a semantic version: " + std::string(currentVersion));

    std::optional<std::string> notes = optionalText(manifest, "notes");
    std::optional<std::string> published = optionalText(manifest, "published");
    if (!notes || !published) return Result::failure("the update manifest's notes and published date must be texts");

    auto packages = manifest.find("packages");
    if (packages == manifest.end() || !packages->is_object()) return Result::failure("the update manifest has no packages");
    auto entry = packages->find(std::string(architecture));
    if (entry == packages->end()) {
        return Result::failure("the update manifest has no package for " + std::string(architecture));
    }
    if (!entry->is_object()) return Result::failure("the update manifest's package entry is not an object");
    auto url = entry->find("url");
    auto size = entry->find("size");
    auto signature = entry->find("signature");
    // The order of the tests matters: get<std::string>() throws on a value of another type, so
    // is_string() has to come before it.
    if (url == entry->end() || !url->is_string() || !isHttpsUrl(url->get<std::string>())) {
        return Result::failure("the update package URL is not an https URL");
    }
    // A negative number, a fraction or a quoted number is refused here, so the reads as
    // std::uint64_t below lose neither sign nor fraction.
    if (size == entry->end() || !size->is_number_unsigned()) {
        return Result::failure("the update package size is not a byte count");
    }
    if (size->get<std::uint64_t>() > kMaxPackageBytes) {
        return Result::failure("the update package claims " + std::to_string(size->get<std::uint64_t>()) +
                               " bytes, more than the " + std::to_string(kMaxPackageBytes) + " a package may have");
    }
    if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty()) {
        return Result::failure("the update package has no signature");
    }

    // The same version gives 0 and an older one less, so neither is offered. The outer optional
    // holds an empty inner one, which makes the Outcome true: nothing newer is an answer, not a
    // failure.
    if (compareVersions(*offered, *running) <= 0) return {std::optional<Release>(), {}};
    // The initialisers run in order, and `version`, `url`, `size` and `signature` are iterators
    // into `manifest`. Its move must stay last, after their values have been copied out.
    return {Release{
                .version = version->get<std::string>(),
                .notes = *notes,
                .published = *published,
                .url = url->get<std::string>(),
                .size = size->get<std::uint64_t>(),
                .signature = signature->get<std::string>(),
                .manifest = std::move(manifest),
            },
            {}};
}

}  // namespace quorin::updater
