#pragma once

#include <glib.h>

namespace quorin {

// The exit status that asks the service manager for a new terminal at once: the unit lists it as a
// clean end (SuccessExitStatus=) that is always restarted (RestartForceExitStatus=).
inline constexpr int kRestartExitStatus = 75;

// True when a service manager waits for this process's notifications (NOTIFY_SOCKET is set), as the
// terminal's unit (Type=notify) has it.
bool underServiceManager() noexcept;

// Tells the service manager that the terminal is up; nothing without one.
void notifyReady() noexcept;

// Ends the host with kRestartExitStatus after telling the service manager that it is stopping, so that
// the service's main process stays the one the manager starts. Standard output and error are flushed.
[[noreturn]] void endForServiceRestart() noexcept;

// Pings the service manager's watchdog (WATCHDOG=1) from the main loop at a third of the interval the
// manager asks for (WATCHDOG_USEC): a main loop that hangs stops the pings, and the manager restarts the
// terminal. Does nothing when no watchdog is asked for.
class ServiceWatchdog {
public:
    ServiceWatchdog();
    ServiceWatchdog(const ServiceWatchdog&) = delete;
    ServiceWatchdog& operator=(const ServiceWatchdog&) = delete;
    ~ServiceWatchdog();

    bool active() const noexcept { return timer_ != 0; }

private:
    static gboolean ping(gpointer);

    guint timer_ = 0;
};

}  // namespace quorin
