/*
 * Supplies the host's fixed settings and its permission table, and builds the start-up records
 * from them. createStartupRecords checks the update settings first and gives a failure text
 * instead of records when one is unusable. The texts are views or plain pointers, so copying a
 * settings struct copies no characters.
 */
#include "config.hpp"

#include "build_settings.hpp"
#include "update_key.hpp"

#include <array>

namespace quorin::config {

namespace {

constexpr std::array<std::string_view, 4> kOpenerScope = {"mailto:*", "tel:*", "http://*", "https://*"};

// Each grant made here is for the local UI in the window "main". Leaving out `urlScope` gives an
// empty span, which means that the arguments are not limited.
constexpr PermissionEntry grant(std::string_view command, std::span<const std::string_view> urlScope = {}) {
    return {command, CallContext::Local, "main", urlScope};
}

// The service commands the UI's page may call; everything else is refused. Only services this
// host provides are granted.
constexpr std::array kPermissionTable = {
    grant("plugin:app|name"),
    grant("plugin:app|version"),
    grant("plugin:app|identifier"),
    grant("plugin:app|bundle_type"),
    grant("plugin:app|shell_version"),
    grant("plugin:opener|open_url", kOpenerScope),
    grant("plugin:process|exit"),
    grant("plugin:process|restart"),
    grant("plugin:resources|close"),
    grant("plugin:updater|check"),
    grant("plugin:updater|download"),
    grant("plugin:updater|install"),
    grant("plugin:updater|download_and_install"),
};

}  // namespace

HostConfig hostConfig() noexcept {
    return {
        .productName = "terminal-app",
        .version = build::kVersion,
        .identifier = "ai.quorin.terminal-app",
        .description = "A QUORIN AI App",
    };
}

// The label is the same text that grant() and kMainWindow in permission_check.cpp compare callers
// with; changing it in one place alone would get the window's calls refused.
MainWindowConfig mainWindowConfig() noexcept {
    return {
        .label = "main",
        .title = "Quorin AI",
        .startPath = "/",
        .innerWidth = 800,
        .innerHeight = 600,
        .fullscreen = true,
        .resizable = true,
        .decorations = true,
        .closable = true,
        .maximized = false,
        .alwaysOnTop = false,
        .alwaysOnBottom = false,
        .skipTaskbar = false,
        .visibleOnAllWorkspaces = false,
    };
}

UpdateConfig updateConfig() noexcept {
    return {.endpoint = build::kUpdateEndpoint, .publicKey = build::kUpdatePublicKey, .testAuthority = build::kUpdateTestCa};
}

std::span<const PermissionEntry> permissionTable() noexcept {
    return kPermissionTable;
}

CreatedRecords createStartupRecords(const UpdateConfig& update) {
    if (!update.endpoint.empty() && !update.endpoint.starts_with("https://")) {
        return {std::nullopt, "the update endpoint is not an HTTPS URL"};
    }
    if (!update.publicKey.empty() && !isPublicKeyFile(update.publicKey)) {
        return {std::nullopt, "the update public key is not the Base64 of a minisign public key file"};
    }
    // The values follow the field order of StartupRecords, and the empty second part leaves
    // `failure` blank. The records keep the very `update` that was checked above.
    return {StartupRecords{hostConfig(), mainWindowConfig(), update, assets::AssetTable(assets::embeddedAssets(), assets::embeddedContentSecurityPolicy())}, {}};
}

}  // namespace quorin::config
