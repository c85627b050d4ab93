/*
 * Answers the page's questions about the application: four values are fixed at registration, while
 * the bundle type is read from the environment on each call.
 */
#include "services/app.hpp"

#include "environment.hpp"

namespace quorin::services {

namespace {

// The handler owns its value, so it can answer repeatedly and does not need the HostConfig to stay
// alive.
bridge::Handler answer(bridge::Json value) {
    return [value = std::move(value)](const bridge::Call& call) { call.reply().resolve(value); };
}

}  // namespace

void registerAppService(bridge::Dispatcher& dispatcher, const config::HostConfig& host, std::string shellVersion) {
    dispatcher.addServiceCommand("app", "name", answer(std::string(host.productName)));
    dispatcher.addServiceCommand("app", "version", answer(std::string(host.version)));
    dispatcher.addServiceCommand("app", "identifier", answer(std::string(host.identifier)));
    dispatcher.addServiceCommand("app", "shell_version", answer(std::move(shellVersion)));
    // The package form the host runs from: an application image when its runtime named one.
    dispatcher.addServiceCommand("app", "bundle_type", [](const bridge::Call& call) {
        // An empty APPIMAGE or one that is not UTF-8 counts as unset and answers null.
        const auto appImage = textVariable("APPIMAGE");
        call.reply().resolve(appImage && !appImage->empty() ? bridge::Json("appimage") : bridge::Json(nullptr));
    });
}

}  // namespace quorin::services
