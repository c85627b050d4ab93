#pragma once

#include "bridge/dispatcher.hpp"
#include "config.hpp"

#include <string_view>

namespace quorin::services {

// The update service: "check", "download", "install" and "download_and_install". Registered in
// the set-up step, after the main window exists; `currentVersion` is the running host's.
void registerUpdaterService(bridge::Dispatcher& dispatcher, const config::UpdateConfig& update,
                            std::string_view currentVersion);

}  // namespace quorin::services
