#pragma once

#include "bridge/dispatcher.hpp"
#include "config.hpp"

namespace quorin::services {

// The update service: "check", "download", "install" and "download_and_install". Registered in
// the set-up step, after the main window exists.
void registerUpdaterService(bridge::Dispatcher& dispatcher, const config::UpdateConfig& update);

}  // namespace quorin::services
