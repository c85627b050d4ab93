#pragma once

#include "assets/asset_table.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin::config {

struct HostConfig {
    std::string_view productName;
    std::string_view version;
    std::string_view identifier;  // names the per-user data and cache directories
    std::string_view description;
};

struct MainWindowConfig {
    const char* label;
    const char* title;
    const char* startPath;  // loaded at start; the asset lookup answers "/" with the entry page
    int innerWidth;              // logical pixels, when not full-screen
    int innerHeight;
    bool fullscreen;
    bool resizable;
    bool decorations;
    bool closable;
    bool maximized;
    bool alwaysOnTop;
    bool alwaysOnBottom;
    bool skipTaskbar;
    bool visibleOnAllWorkspaces;
};

struct UpdateConfig {
    std::string_view endpoint;   // HTTPS URL of the update manifest; empty when the build sets none
    std::string_view publicKey;  // Base64 of the minisign public key file; empty when the build sets none
    // Test builds only: the file of the one certificate authority the update download trusts instead of
    // the system's store. Always empty in the product.
    std::string_view testAuthority;

    // Development builds set neither: the update service then answers that it is not configured.
    bool configured() const noexcept { return !endpoint.empty() && !publicKey.empty(); }
};

// Where a page must come from to call a command: only the UI served from the embedded assets.
enum class CallContext { Local };

// One grant of the permission table: the page of a window matching `window` ("*" for any) in
// `context` may call the service command `command` ("plugin:" service "|" operation). A non-empty
// `urlScope` also limits the command's "url" argument to these patterns ("*" matches any rest).
struct PermissionEntry {
    std::string_view command;
    CallContext context;
    std::string_view window;
    std::span<const std::string_view> urlScope;
};

// Everything the host needs at start, built once on the configuration thread.
struct StartupRecords {
    HostConfig host;
    MainWindowConfig window;
    UpdateConfig update;
    assets::AssetTable assets;
};

// Either the start-up records or why they cannot be created.
struct CreatedRecords {
    std::optional<StartupRecords> records;
    std::string failure;
};

HostConfig hostConfig() noexcept;
MainWindowConfig mainWindowConfig() noexcept;
UpdateConfig updateConfig() noexcept;
std::span<const PermissionEntry> permissionTable() noexcept;

// Fails when a setting of the build is unusable: an update endpoint that is not an HTTPS URL, or
// an update key that is not the Base64 of a minisign public key file.
CreatedRecords createStartupRecords(const UpdateConfig& update = updateConfig());

}  // namespace quorin::config
