// terminal-app: prepares the process, builds the compiled-in records, opens the main window and runs
// the event loop until the window is closed.

#include "config_thread.hpp"
#include "webview/main_window.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fatal(const char* message, const char* detail = nullptr) {
    if (detail != nullptr) {
        std::fprintf(stderr, "terminal-app: %s%s\n", message, detail);
    } else {
        std::fprintf(stderr, "terminal-app: %s\n", message);
    }
    std::exit(EXIT_FAILURE);
}

struct Host {
    quorin::config::StartupRecords records;
    std::unique_ptr<quorin::webview::MainWindow> window;
};

// Set-up step: runs once the event loop has started.
gboolean setUp(gpointer data) {
    auto* host = static_cast<Host*>(data);
    try {
        host->window = std::make_unique<quorin::webview::MainWindow>(host->records);
    } catch (const std::exception& error) {
        fatal("Failed to setup app: ", error.what());
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
    // Software OpenGL for the web view; the web processes inherit it.
    if (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1) != 0) fatal("unable to set LIBGL_ALWAYS_SOFTWARE");
    // With software GL the DMA-BUF renderer only costs: measured here it starts the UI about 0.15 s
    // later and needs about 90 MB more. An inherited value wins, for diagnosis.
    if (setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0) != 0) fatal("unable to set WEBKIT_DISABLE_DMABUF_RENDERER");

    std::optional<quorin::config::StartupRecords> records = quorin::config::createStartupRecordsOnConfigThread();
    if (!records) fatal("unable to create thread with 8MiB stack");

    g_set_prgname(std::string(records->host.productName).c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        fatal("error while running the application: ", "cannot open the display");
    }

    Host host{*records, nullptr};
    g_idle_add_full(G_PRIORITY_DEFAULT, setUp, &host, nullptr);
    gtk_main();
    host.window.reset();
    return EXIT_SUCCESS;
}
