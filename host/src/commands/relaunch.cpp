#include "commands/relaunch.hpp"

#include "environment.hpp"
#include "process_end.hpp"
#include "service_manager.hpp"

#include <glib.h>

#include <cstdio>

namespace quorin::commands {

std::string shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quoted part, adds an escaped quote and opens a new part: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string relaunchCommand(std::string_view appImage) {
    // The half second gives this process time to end before its successor starts, and exec lets
    // the image take the shell's place. For "/opt/my app" the text is: sleep 0.5; exec '/opt/my
    // app'.
    return "sleep 0.5; exec " + shellQuote(appImage);
}

void relaunchAppImage() {
    // The service manager starts the successor itself, which keeps it the service's main process.
    if (underServiceManager()) {
        std::fputs("[relaunch] asking the service manager for a new terminal\n", stdout);
        endForServiceRestart();
    }
    const std::optional<std::string> appImage = textVariable("APPIMAGE");
    if (!appImage || appImage->empty()) {
        std::fputs("[relaunch] APPIMAGE env var not set, cannot relaunch\n", stdout);
        endProcess(1);
    }
    std::printf("[relaunch] spawning: %s\n", appImage->c_str());
    std::fflush(stdout);
    const std::string command = relaunchCommand(*appImage);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    g_autoptr(GError) error = nullptr;
    // The new host writes where this one did, so that whoever keeps this one's log keeps its log too.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL);
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
        endProcess(0);
    }
    std::fprintf(stderr, "[relaunch] failed to spawn: %s\n", error->message);
}

}  // namespace quorin::commands
