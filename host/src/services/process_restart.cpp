/*
 * Restarts either by exiting with a status for the service manager or by spawning a successor and
 * leaving. The spawn comes before the exit, so a failed start leaves this host running.
 */
#include "services/process_restart.hpp"

#include "service_manager.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>

namespace quorin::services {

std::string restartHost() {
    if (underServiceManager()) {
        std::fprintf(stderr, "terminal-app: restarting through the service manager\n");
        endForServiceRestart();
    }
    const char* image = g_getenv("APPIMAGE");
    // Stays null when APPIMAGE names the program; otherwise it owns the path read from the link.
    g_autofree char* self = nullptr;
    if (image == nullptr || *image == '\0') {
        self = g_file_read_link("/proc/self/exe", nullptr);
        if (self == nullptr) return "cannot determine this program's path";
    }
    const char* program = self != nullptr ? self : image;
    char* argv[] = {const_cast<char*>(program), nullptr};
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
        return std::string("cannot start ") + program + ": " + error->message;
    }
    std::fprintf(stderr, "terminal-app: restarting into %s\n", program);
    // The buffers are flushed here because _exit would drop their contents.
    std::fflush(stdout);
    std::fflush(stderr);
    // The new host has its own window; this one's teardown would only run inside a bridge callback.
    _exit(0);
}

}  // namespace quorin::services
