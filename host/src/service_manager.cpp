/*
 * Reports readiness, stopping and watchdog pings over the sd_notify protocol; each call passes 0
 * so that NOTIFY_SOCKET stays set for the later ones.
 */
#include "service_manager.hpp"

#include "process_end.hpp"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

namespace quorin {

bool underServiceManager() noexcept {
    const char* socket = g_getenv("NOTIFY_SOCKET");
    return socket != nullptr && *socket != '\0';
}

void notifyReady() noexcept {
    sd_notify(0, "READY=1");
}

void endForServiceRestart() noexcept {
    sd_notify(0, "STOPPING=1\nSTATUS=restarting at the terminal's request");
    endProcess(kRestartExitStatus);
}

ServiceWatchdog::ServiceWatchdog() {
    std::uint64_t intervalUsec = 0;
    if (sd_watchdog_enabled(0, &intervalUsec) <= 0 || intervalUsec == 0) return;
    // Microseconds to a timer period in milliseconds, at least 1 so that the timer cannot spin:
    // 30000000 gives 10000.
    const auto periodMs = static_cast<guint>(std::max<std::uint64_t>(intervalUsec / 3 / 1000, 1));
    timer_ = g_timeout_add(periodMs, ping, nullptr);
}

ServiceWatchdog::~ServiceWatchdog() {
    if (timer_ != 0) g_source_remove(timer_);
}

gboolean ServiceWatchdog::ping(gpointer) {
    sd_notify(0, "WATCHDOG=1");
    return G_SOURCE_CONTINUE;
}

}  // namespace quorin
