#include "services/updater.hpp"

namespace quorin::services {

void registerUpdaterService(bridge::Dispatcher& dispatcher, const config::UpdateConfig& update) {
    const char* reason = update.configured() ? "update service not configured: this build has no update service"
                                             : "update service not configured: this build sets no update endpoint and key";
    for (const char* operation : {"check", "download", "install", "download_and_install"}) {
        dispatcher.addServiceCommand("updater", operation,
                                     [reason](const bridge::Call& call) { call.reply().reject(reason); });
    }
}

}  // namespace quorin::services
