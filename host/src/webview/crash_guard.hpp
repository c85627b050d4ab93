#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace quorin::webview {

// Decides whether the web view may be loaded again after its web process ended: at most
// `maxRestarts` restarts within any `window`; past that the host stops retrying.
class CrashGuard {
public:
    using Clock = std::chrono::steady_clock;

    CrashGuard(std::size_t maxRestarts, Clock::duration window);

    // Records a crash at `now`; true when a restart is still allowed.
    bool allowRestart(Clock::time_point now) noexcept;

    // Forgets every crash: the operator's retry starts a fresh count.
    void reset() noexcept;

private:
    Clock::duration window_;
    std::vector<Clock::time_point> recent_;  // ring of the last maxRestarts crash times
    std::size_t next_ = 0;
    std::size_t recorded_ = 0;
};

}  // namespace quorin::webview
