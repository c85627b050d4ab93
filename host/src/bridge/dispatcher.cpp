/*
 * Turns the text of one page call into a handler run or a rejection. Registration fills one map
 * from command name to handler; dispatch parses the text, passes it through permission and scope
 * checks, and only then looks the name up in that map. The handler gets a Call that owns the
 * arguments and carries the reply, the port and the page's generation, from which it can open
 * channels.
 */
#include "bridge/dispatcher.hpp"

#include "json/bounded_json.hpp"

#include <exception>
#include <stdexcept>

namespace quorin::bridge {

namespace {

std::string malformed(std::string_view why) {
    return "malformed host call: the message is " + std::string(why);
}

}  // namespace

std::string tooLargeRefusal() {
    return malformed(json::largerThan(kMessageLimits));
}

std::optional<Channel> Call::channel(std::string_view name) const {
    const auto found = args_.find(name);
    if (found == args_.end()) return std::nullopt;
    return Channel::from(*found, port_, page_);
}

Dispatcher::Dispatcher(std::span<const config::PermissionEntry> permissions, std::shared_ptr<PagePort> port)
    : permissions_(permissions), port_(std::move(port)) {}

void Dispatcher::addCommand(std::string_view name, Handler handler) {
    add(std::string(name), std::move(handler));
}

void Dispatcher::addServiceCommand(std::string_view service, std::string_view operation, Handler handler) {
    // Shares the map with plain commands: "opener" and "open_url" give the key
    // "plugin:opener|open_url", the name the page must send as cmd.
    add("plugin:" + std::string(service) + "|" + std::string(operation), std::move(handler));
}

void Dispatcher::add(std::string key, Handler handler) {
    // Copied first because emplace may consume key even when the name is already taken, and the
    // error text still needs it.
    const std::string name = key;
    if (!handlers_.emplace(std::move(key), std::move(handler)).second) {
        throw std::logic_error("host command registered twice: " + name);
    }
}

void Dispatcher::dispatch(const Caller& caller, std::string_view wire, const Reply& reply) {
    json::Parsed parsed = json::parseBounded(wire, kMessageLimits);
    if (!parsed.value) {
        reply.reject(malformed(parsed.error));
        return;
    }
    Json& call = *parsed.value;
    const auto cmd = call.is_object() ? call.find("cmd") : call.end();
    if (cmd == call.end() || !cmd->is_string()) {
        reply.reject("malformed host call: expected the JSON text of {cmd, args}");
        return;
    }
    const std::string name = cmd->get<std::string>();
    if (const auto refusal = checkPermission(permissions_, name, caller)) {
        reply.reject(*refusal);
        return;
    }
    const auto found = call.find("args");
    // Absent or null args become an empty record, so handlers and the scope check see an object;
    // an array or a string is refused below.
    Json args = found == call.end() || found->is_null() ? Json::object() : std::move(*found);
    if (!args.is_object()) {
        reply.reject(name + ": the arguments are not a record");
        return;
    }
    if (const auto refusal = checkScope(permissions_, name, caller, args)) {
        reply.reject(*refusal);
        return;
    }
    // Looked up after the checks, so a refused caller gets the refusal whether or not the command
    // exists.
    const auto handler = handlers_.find(name);
    if (handler == handlers_.end()) {
        reply.reject(name + " not found: this host has no such command");
        return;
    }
    try {
        handler->second(Call(std::move(args), reply, port_, caller.page));
    } catch (const std::exception& error) {
        reply.reject(name + " failed: " + error.what());
    }
}

}  // namespace quorin::bridge
