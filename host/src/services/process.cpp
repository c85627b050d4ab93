/*
 * Ends or restarts the host at the page's request; a reply is sent only when the process stays
 * alive, since success does not return to the handler.
 */
#include "services/process.hpp"

#include "process_end.hpp"
#include "services/process_restart.hpp"

#include <glib.h>

#include <limits>
#include <string>

namespace quorin::services {

void registerProcessService(bridge::Dispatcher& dispatcher) {
    dispatcher.addServiceCommand("process", "exit", [](const bridge::Call& call) {
        const auto code = call.args().find("code");
        if (code == call.args().end() || code->is_null()) endProcess(0);
        // The range is checked before get<int>, which would narrow silently: 4294967296 would
        // become 0.
        if (!code->is_number_integer() || *code < std::numeric_limits<int>::min() ||
            *code > std::numeric_limits<int>::max()) {
            call.reply().reject("plugin:process|exit: the code is not an integer");
            return;
        }
        endProcess(code->get<int>());
    });
    dispatcher.addServiceCommand("process", "restart", [](const bridge::Call& call) {
        // Returns only on failure, so what follows just reports the reason.
        const std::string failure = restartHost();
        g_printerr("terminal-app: %s\n", failure.c_str());
        call.reply().reject("plugin:process|restart failed: " + failure);
    });
}

}  // namespace quorin::services
