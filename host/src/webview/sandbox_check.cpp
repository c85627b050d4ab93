/*
 * Runs a harmless command inside the sandbox program and turns the result into either nothing or
 * one line of text for the operator. A failed start and a failed exit are reported apart, both
 * with the program's path in front.
 */
#include "webview/sandbox_check.hpp"

#include <glib.h>

namespace quorin::webview {

namespace {

// The sandbox program and the namespaces WebKit asks it for.
constexpr const char* kSandboxProgram = "/usr/bin/bwrap";

}  // namespace

std::optional<std::string> sandboxFailure() {
    const char* argv[] = {kSandboxProgram, "--die-with-parent", "--unshare-uts", "--unshare-pid", "--unshare-net",
                          "--unshare-ipc", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "true", nullptr};
    g_autofree char* errors = nullptr;
    g_autoptr(GError) error = nullptr;
    int status = 0;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                      nullptr, nullptr, &errors, &status, &error)) {
        return std::string(kSandboxProgram) + ": " + error->message;
    }
    // Fills `error` when the child exits non-zero or dies by a signal.
    if (g_spawn_check_wait_status(status, &error)) return std::nullopt;
    g_strstrip(errors);
    // The child's own message says more than the exit status, which serves only when the child
    // wrote nothing.
    return std::string(kSandboxProgram) + ": " + (errors[0] != '\0' ? errors : error->message);
}

}  // namespace quorin::webview
