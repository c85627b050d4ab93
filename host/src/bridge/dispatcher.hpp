#pragma once

// The host's side of the page's command bridge. How a service plugs in:
//
//   void registerFooService(bridge::Dispatcher& dispatcher) {
//       dispatcher.addServiceCommand("foo", "bar", [](const bridge::Call& call) {
//           call.reply().resolve({{"answer", 42}});                      // or .reject("why")
//       });
//   }
//
// - A handler runs on the main thread. It answers through `call.reply()` at once or later: keep a
//   copy of the Reply (and of the arguments) and answer from any thread; the answer reaches the
//   page on the main thread. A handler that throws rejects the call with the exception's text.
// - Streaming: `call.channel("onEvent")` is the host's end of the HostChannel the page passed as
//   that argument; `send` each message, then `end`. Usable from any thread.
// - Host-side objects the page refers to by number: `dispatcher.resources()` (main thread only).
// - Service commands are refused unless the permission table grants them; add a grant there for a
//   new command.

#include "bridge/channel.hpp"
#include "bridge/permission_check.hpp"
#include "bridge/reply.hpp"
#include "bridge/resources.hpp"
#include "config.hpp"
#include "json/bounded_json.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin::bridge {

// One call as a handler sees it.
class Call {
public:
    Call(Json args, Reply reply, std::shared_ptr<PagePort> port, std::uint64_t page)
        : args_(std::move(args)), reply_(std::move(reply)), port_(std::move(port)), page_(page) {}

    const Json& args() const noexcept { return args_; }
    const Reply& reply() const noexcept { return reply_; }

    // The channel passed as argument `name`, or nullopt when that argument is no channel.
    std::optional<Channel> channel(std::string_view name) const;

private:
    Json args_;
    Reply reply_;
    std::shared_ptr<PagePort> port_;
    std::uint64_t page_;
};

using Handler = std::function<void(const Call&)>;

// What one call from the page may be: no command takes more than a few short arguments; a page that
// sends more is refused before anything is built from it.
inline constexpr json::Limits kMessageLimits{.maxBytes = 64 * 1024, .maxDepth = 32};

// How a call over `kMessageLimits.maxBytes` is refused, by the host and by the page script alike.
std::string tooLargeRefusal();

class Dispatcher {
public:
    Dispatcher(std::span<const config::PermissionEntry> permissions, std::shared_ptr<PagePort> port);

    // An application command, called by its plain name. Registering a name twice throws.
    void addCommand(std::string_view name, Handler handler);
    // The service command "plugin:<service>|<operation>". Registering a command twice throws.
    void addServiceCommand(std::string_view service, std::string_view operation, Handler handler);

    ResourceTable& resources() noexcept { return resources_; }

    // Runs one call from the page: `wire` is the JSON text {cmd, args}, within `kMessageLimits`.
    // Checks the permission on the command's name before it looks at the arguments, then their
    // scope, then runs the command's handler; every failure rejects `reply` with a text.
    void dispatch(const Caller& caller, std::string_view wire, const Reply& reply);

private:
    void add(std::string key, Handler handler);

    std::span<const config::PermissionEntry> permissions_;
    std::shared_ptr<PagePort> port_;
    std::map<std::string, Handler, std::less<>> handlers_;
    ResourceTable resources_;
};

}  // namespace quorin::bridge
