#pragma once

#include "testing/temp_dir.hpp"

#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace quorin::testing {

// A service manager's notification socket (a Unix datagram socket) that this test listens on, named by
// NOTIFY_SOCKET while the object lives.
class NotifySocket {
public:
    NotifySocket() : path_(dir_ / "notify") {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        g_setenv("NOTIFY_SOCKET", path_.c_str(), TRUE);
    }
    ~NotifySocket() {
        g_unsetenv("NOTIFY_SOCKET");
        if (fd_ >= 0) ::close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const noexcept { return bound_; }

    // The next datagram, waiting at most `timeoutMs`; nullopt when none came.
    std::optional<std::string> receive(int timeoutMs) const {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1) return std::nullopt;
        char buffer[4096];
        const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
        if (size < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(size));
    }

private:
    TempDir dir_;
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

}  // namespace quorin::testing
