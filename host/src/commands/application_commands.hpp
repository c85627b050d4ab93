#pragma once

#include "bridge/dispatcher.hpp"
#include "commands/window_control.hpp"
#include "config.hpp"

#include <functional>

namespace quorin::commands {

// toggle_fullscreen, toggle_devtools, relaunch_appimage and updater_env_info. `window` gives the
// main window at the time of the call (nullptr before it exists).
void registerApplicationCommands(bridge::Dispatcher& dispatcher, std::function<WindowControl*()> window,
                                 const config::HostConfig& host);

}  // namespace quorin::commands
