#pragma once

#include "bridge/dispatcher.hpp"
#include "config.hpp"

#include <string>

namespace quorin::services {

// Application information: name, version, identifier, bundle_type and shell_version (the version
// of the web engine the host shows the UI in).
void registerAppService(bridge::Dispatcher& dispatcher, const config::HostConfig& host, std::string shellVersion);

}  // namespace quorin::services
