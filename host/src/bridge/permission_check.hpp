#pragma once

#include "config.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin::bridge {

// Who makes a call: whether the calling view shows the local UI (its current URI has exactly the
// local origin), the label of its window, and which page load of that view it is.
struct Caller {
    bool local;
    std::string_view window;
    std::uint64_t page = 0;
};

// Whether `caller` may run `command` at all, decided on the name alone: nullopt when it may, else
// the refusal text. Service commands ("plugin:...") need a grant of `table` for the caller's
// context and window; application commands need the local UI in the main window.
std::optional<std::string> checkPermission(std::span<const config::PermissionEntry> table, std::string_view command,
                                           const Caller& caller);

// For a command that `checkPermission` let through: whether its arguments stay inside the grant's
// scope (the opener's URL patterns). nullopt when they do, else the refusal text.
std::optional<std::string> checkScope(std::span<const config::PermissionEntry> table, std::string_view command,
                                      const Caller& caller, const nlohmann::json& args);

}  // namespace quorin::bridge
