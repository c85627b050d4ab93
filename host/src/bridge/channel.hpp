#pragma once

#include "bridge/reply.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace quorin::bridge {

// The transport's way back into the page: calls the page function registered under `callbackId`
// with one JSON argument, on the main thread, unless the page loaded since (`page` is the
// generation of the page that made the call) or is not the local UI.
class PagePort {
public:
    virtual ~PagePort() = default;
    virtual void callBack(std::uint64_t page, std::int64_t callbackId, const Json& argument) = 0;
};

// The host's end of a HostChannel that the page passed as an argument. Messages carry indices
// from 0; `end` sends the end marker, after which nothing more is sent. Copies share the
// indices; safe to use from any thread.
class Channel {
public:
    // The channel named by `argument` ("__CHANNEL__:<id>"), or nullopt when it names none.
    static std::optional<Channel> from(const Json& argument, std::shared_ptr<PagePort> port, std::uint64_t page);

    void send(const Json& message) const;
    void end() const;

private:
    struct State;
    explicit Channel(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace quorin::bridge
