#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quorin::updater {

// A package download must average at least this rate: a server that trickles (a byte every few seconds
// keeps every socket time-out quiet) must not hold the update "in progress" for ever. 64 KiB/s is
// 512 kbit/s, far below any network a station updates over; a 100 MiB package then has 27 minutes.
inline constexpr std::uint64_t kMinimumDownloadRate = 64 * 1024;  // bytes per second
// Time for what precedes the body whatever its size: name lookup, TLS, redirects, the server's answer.
inline constexpr std::chrono::seconds kDownloadAllowance{30};

// The longest deadline, whatever size a manifest claims (a size of 5 GiB and more): it also keeps the
// timer's clock arithmetic far from overflowing.
inline constexpr std::chrono::seconds kLongestDownloadDeadline = std::chrono::hours(24);

// How long a download of `size` bytes may take in all: the allowance plus the size at the minimum rate,
// at most `kLongestDownloadDeadline`.
std::chrono::seconds downloadDeadline(std::uint64_t size) noexcept;

// Cancels `cancellable` once `after` has passed, unless the timer is destroyed first.
class CancelTimer {
public:
    CancelTimer(GCancellable* cancellable, std::chrono::steady_clock::duration after);
    ~CancelTimer();
    CancelTimer(const CancelTimer&) = delete;
    CancelTimer& operator=(const CancelTimer&) = delete;

    // Whether the time ran out (and so the timer cancelled).
    bool fired() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace quorin::updater
