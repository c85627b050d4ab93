#pragma once

#include "glib_ptr.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <string>

namespace quorin::testing {

// A private Xvfb on a display number it picks itself (-displayfd), so that parallel runs never collide;
// ended with the object. `display()` is empty when it could not start.
class XvfbDisplay {
public:
    XvfbDisplay() {
        int fds[2];
        if (!g_unix_open_pipe(fds, FD_CLOEXEC, nullptr)) return;
        GObjectPtr<GSubprocessLauncher> launcher{g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE)};
        g_subprocess_launcher_take_fd(launcher.get(), fds[1], 3);
        server_.reset(g_subprocess_launcher_spawn(launcher.get(), nullptr, "Xvfb", "-displayfd", "3", "-screen", "0",
                                                  "1280x800x24", "-nolisten", "tcp", nullptr));
        launcher.reset();  // closes the write end here, so that a failed start ends the read below
        std::string number;
        char c = 0;
        while (server_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbDisplay() {
        if (!server_) return;
        g_subprocess_force_exit(server_.get());
        g_subprocess_wait(server_.get(), nullptr, nullptr);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& display() const noexcept { return display_; }

private:
    GObjectPtr<GSubprocess> server_;
    std::string display_;
};

}  // namespace quorin::testing
