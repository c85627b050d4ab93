/*
 * Registers the application's own commands with the dispatcher. The two toggles share one wrapper,
 * which asks for the window at each call instead of keeping a pointer, so registration may come
 * before the window exists.
 */
#include "commands/application_commands.hpp"

#include "commands/relaunch.hpp"
#include "commands/updater_env_info.hpp"

#include <string>

namespace quorin::commands {

namespace {

// Runs `change` on the main window; the toggles never fail, so a missing window answers as well.
bridge::Handler onWindow(std::function<WindowControl*()> window, void (*change)(WindowControl&)) {
    return [window = std::move(window), change](const bridge::Call& call) {
        if (WindowControl* control = window()) change(*control);
        call.reply().resolve();
    };
}

}  // namespace

void registerApplicationCommands(bridge::Dispatcher& dispatcher, std::function<WindowControl*()> window,
                                 const config::HostConfig& host) {
    dispatcher.addCommand("toggle_fullscreen", onWindow(window, [](WindowControl& control) {
                              // The new state is the opposite of the one last asked for, so two
                              // quick calls switch full screen on and off again even before the
                              // window system has reported the first change.
                              control.setFullscreen(!control.isFullscreen());
                          }));
    dispatcher.addCommand("toggle_devtools", onWindow(window, [](WindowControl& control) {
                              control.setDevtoolsOpen(!control.devtoolsOpen());
                          }));
    dispatcher.addCommand("relaunch_appimage", [](const bridge::Call& call) {
        // When the relaunch succeeds, the process ends inside this call and the answer below is
        // not sent.
        relaunchAppImage();
        call.reply().resolve();
    });
    // The version is copied into the handler, which then does not depend on the text behind
    // `host`.
    dispatcher.addCommand("updater_env_info", [version = std::string(host.version)](const bridge::Call& call) {
        call.reply().resolve(updaterEnvInfo(version));
    });
}

}  // namespace quorin::commands
