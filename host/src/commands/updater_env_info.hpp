#pragma once

#include <string>
#include <string_view>

namespace quorin::commands {

// "APPIMAGE=<value or NOT SET> | exe=<path of this executable or UNKNOWN> | host_version=<version>".
std::string updaterEnvInfo(std::string_view version);

}  // namespace quorin::commands
