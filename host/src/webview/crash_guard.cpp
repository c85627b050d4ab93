#include "webview/crash_guard.hpp"

namespace quorin::webview {

CrashGuard::CrashGuard(std::size_t maxRestarts, Clock::duration window)
    : window_(window), recent_(maxRestarts) {}

bool CrashGuard::allowRestart(Clock::time_point now) noexcept {
    if (recent_.empty()) return false;
    // recent_[next_] is the oldest of the last maxRestarts crashes once the ring is full.
    const bool tooMany = recorded_ == recent_.size() && now - recent_[next_] < window_;
    recent_[next_] = now;
    next_ = (next_ + 1) % recent_.size();
    if (recorded_ < recent_.size()) ++recorded_;
    return !tooMany;
}

void CrashGuard::reset() noexcept {
    next_ = 0;
    recorded_ = 0;
}

}  // namespace quorin::webview
