#pragma once

#include "assets/asset_table.hpp"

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
};

// Everything the host needs at start, built once on the configuration thread.
struct StartupRecords {
    HostConfig host;
    MainWindowConfig window;
    UpdateConfig update;
    assets::AssetTable assets;
};

HostConfig hostConfig() noexcept;
MainWindowConfig mainWindowConfig() noexcept;
UpdateConfig updateConfig() noexcept;
StartupRecords createStartupRecords() noexcept;

}  // namespace quorin::config
