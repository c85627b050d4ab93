#include "services/process.hpp"

#include "environment.hpp"
#include "process_end.hpp"

#include <glib.h>

#include <limits>
#include <optional>
#include <string>

namespace quorin::services {

namespace {

// What starts the host anew: the application image when the host runs from one, else this executable.
std::optional<std::string> restartProgram() {
    const auto appImage = textVariable("APPIMAGE");
    if (appImage && !appImage->empty()) return appImage;
    return executablePath();
}

}  // namespace

void registerProcessService(bridge::Dispatcher& dispatcher) {
    dispatcher.addServiceCommand("process", "exit", [](const bridge::Call& call) {
        const auto code = call.args().find("code");
        if (code == call.args().end() || code->is_null()) endProcess(0);
        if (!code->is_number_integer() || *code < std::numeric_limits<int>::min() ||
            *code > std::numeric_limits<int>::max()) {
            call.reply().reject("plugin:process|exit: the code is not an integer");
            return;
        }
        endProcess(code->get<int>());
    });
    dispatcher.addServiceCommand("process", "restart", [](const bridge::Call& call) {
        const auto program = restartProgram();
        if (!program) {
            call.reply().reject("plugin:process|restart: the path of the executable is unknown");
            return;
        }
        const char* argv[] = {program->c_str(), nullptr};
        g_autoptr(GError) error = nullptr;
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL);
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
            g_printerr("terminal-app: cannot restart %s: %s\n", program->c_str(), error->message);
            call.reply().reject(std::string("plugin:process|restart failed: ") + error->message);
            return;
        }
        g_printerr("terminal-app: restarting\n");
        endProcess(0);
    });
}

}  // namespace quorin::services
