// terminal-app: prepares the process, registers the host's services and commands on the command
// bridge, builds the compiled-in records, opens the main window and runs the event loop until the
// window is closed or a host command ends the process.

#include "bridge/web_bridge.hpp"
#include "closed_environment.hpp"
#include "commands/application_commands.hpp"
#include "config_thread.hpp"
#include "service_manager.hpp"
#include "services/app.hpp"
#include "services/opener.hpp"
#include "services/process.hpp"
#include "services/resources.hpp"
#include "services/updater.hpp"
#include "webview/main_window.hpp"
#include "webview/sandbox_check.hpp"
#ifdef QUORIN_AUTOMATION_BUILD
#include "webview/automation.hpp"
#endif

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fatal(const char* message, const char* detail = nullptr, int status = EXIT_FAILURE) {
    std::fprintf(stderr, "terminal-app: %s%s\n", message, detail != nullptr ? detail : "");
    std::exit(status);
}

struct Host {
    std::shared_ptr<quorin::bridge::ViewPort> port = std::make_shared<quorin::bridge::ViewPort>();
    quorin::bridge::Dispatcher dispatcher{quorin::config::permissionTable(), port};
    quorin::bridge::WebBridge bridge{dispatcher, port, quorin::config::mainWindowConfig().label};
    std::optional<quorin::config::StartupRecords> records;
    std::unique_ptr<quorin::webview::MainWindow> window;
#ifdef QUORIN_AUTOMATION_BUILD
    std::unique_ptr<quorin::webview::Automation> automation;
#endif
    std::unique_ptr<quorin::ServiceWatchdog> watchdog;
};

// Set-up step: runs once the event loop has started.
gboolean setUp(gpointer data) {
    auto* host = static_cast<Host*>(data);
    try {
#ifdef QUORIN_AUTOMATION_BUILD
        const bool automated = quorin::webview::automationRequested();
#else
        const bool automated = false;
#endif
        host->window = std::make_unique<quorin::webview::MainWindow>(*host->records, host->bridge, automated);
#ifdef QUORIN_AUTOMATION_BUILD
        if (automated) host->automation = std::make_unique<quorin::webview::Automation>(*host->window, host->records->host);
#endif
        quorin::services::registerUpdaterService(host->dispatcher, host->records->update, host->records->host.version);
        // The window is up: a service manager that waits for it may count the terminal as started, and
        // from now on hears from the main loop that it still turns.
        quorin::notifyReady();
        host->watchdog = std::make_unique<quorin::ServiceWatchdog>();
    } catch (const std::exception& error) {
        fatal("Failed to setup app: ", error.what());
    }
    return G_SOURCE_REMOVE;
}

std::string webEngineVersion() {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

}  // namespace

int main() {
#ifndef QUORIN_AUTOMATION_BUILD
    // The product keeps closed what its build closed; the WebDriver test builds need the inspector server.
    for (const std::string& line : quorin::clearVariables()) std::fprintf(stderr, "terminal-app: %s\n", line.c_str());
#endif
    // Software OpenGL for the web view; the web processes inherit it.
    if (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1) != 0) fatal("unable to set LIBGL_ALWAYS_SOFTWARE");
    // With software GL the DMA-BUF renderer only costs: measured here it starts the UI about 0.15 s
    // later and needs about 90 MB more. An inherited value wins, for diagnosis.
    if (setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0) != 0) fatal("unable to set WEBKIT_DISABLE_DMABUF_RENDERER");

    Host host;
    // The WebSocket client service is not among them: the UI uses the web view's own WebSocket, and
    // the permission table refuses its commands like any other command it does not grant.
    quorin::services::registerOpenerService(host.dispatcher);
    quorin::services::registerProcessService(host.dispatcher);
    quorin::commands::registerApplicationCommands(
        host.dispatcher, [&host]() -> quorin::commands::WindowControl* { return host.window.get(); },
        quorin::config::hostConfig());

    std::optional<quorin::config::CreatedRecords> created = quorin::config::createStartupRecordsOnConfigThread();
    if (!created) fatal("unable to create thread with 8MiB stack");
    if (!created->records) {
        fatal("the generated configuration failed during creation: ", created->failure.c_str(), 101);
    }
    host.records = std::move(created->records);
    const quorin::config::StartupRecords& records = *host.records;

    g_set_prgname(std::string(records.host.productName).c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        fatal("error while running the application: ", "cannot open the display");
    }
    // A web process that cannot start its sandbox makes WebKit abort the host without a word.
    if (const auto failure = quorin::webview::sandboxFailure()) {
        fatal("error while running the application: the web process sandbox cannot start: ", failure->c_str());
    }
    quorin::services::registerAppService(host.dispatcher, records.host, webEngineVersion());
    quorin::services::registerResourcesService(host.dispatcher);

    g_idle_add_full(G_PRIORITY_DEFAULT, setUp, &host, nullptr);
    gtk_main();
    const int status = host.window ? host.window->exitStatus() : EXIT_SUCCESS;
#ifdef QUORIN_AUTOMATION_BUILD
    host.automation.reset();
#endif
    host.window.reset();
    return status;
}
