#include "config.hpp"

#include "build_settings.hpp"

namespace quorin::config {

HostConfig hostConfig() noexcept {
    return {
        .productName = "terminal-app",
        .version = build::kVersion,
        .identifier = "ai.quorin.terminal-app",
        .description = "A QUORIN AI App",
    };
}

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
    return {.endpoint = build::kUpdateEndpoint, .publicKey = build::kUpdatePublicKey};
}

StartupRecords createStartupRecords() noexcept {
    return {hostConfig(), mainWindowConfig(), updateConfig(), assets::AssetTable(assets::embeddedAssets())};
}

}  // namespace quorin::config
