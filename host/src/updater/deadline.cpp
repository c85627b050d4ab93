/*
 * Bounds how long a download may take: a size becomes a deadline, and a timer thread cancels a
 * GCancellable if that time passes before the timer is destroyed.
 */
#include "updater/deadline.hpp"

#include <algorithm>

namespace quorin::updater {

std::chrono::seconds downloadDeadline(std::uint64_t size) noexcept {
    // Rounds up without an addition that could overflow: 100000 bytes give 1 full second and a
    // remainder, so 2 s, or 32 s with the allowance.
    const std::uint64_t seconds = size / kMinimumDownloadRate + (size % kMinimumDownloadRate != 0 ? 1 : 0);
    const auto longest = static_cast<std::uint64_t>((kLongestDownloadDeadline - kDownloadAllowance).count());
    return kDownloadAllowance + std::chrono::seconds(static_cast<std::chrono::seconds::rep>(std::min(seconds, longest)));
}

CancelTimer::CancelTimer(GCancellable* cancellable, std::chrono::steady_clock::duration after) {
    const auto until = std::chrono::steady_clock::now() + after;
    thread_ = std::thread([this, cancellable = G_CANCELLABLE(g_object_ref(cancellable)), until] {
        {
            std::unique_lock lock(mutex_);
            // The predicate's value comes back, so false means the time ran out with no stop
            // requested; spurious wake-ups keep waiting.
            fired_ = !wake_.wait_until(lock, until, [this] { return stopped_; });
        }
        // Cancelled after the lock is released: a handler that called fired() would otherwise
        // deadlock on the mutex.
        if (fired()) g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    });
}

CancelTimer::~CancelTimer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_one();
    // Once joined, the thread can no longer cancel anything or touch the members.
    thread_.join();
}

bool CancelTimer::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

}  // namespace quorin::updater
