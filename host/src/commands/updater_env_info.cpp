/*
 * Joins the application image, the executable's path and the host version into one line of text;
 * the fallback words replace only a missing value, so an empty one stays empty.
 */
#include "commands/updater_env_info.hpp"

#include "environment.hpp"

namespace quorin::commands {

std::string updaterEnvInfo(std::string_view version) {
    const std::optional<std::string> appImage = textVariable("APPIMAGE");
    const std::optional<std::string> exe = executablePath();
    return "APPIMAGE=" + appImage.value_or("NOT SET") + " | exe=" + exe.value_or("UNKNOWN") +
           " | host_version=" + std::string(version);
}

}  // namespace quorin::commands
