/*
 * Answers whether a caller may run a command, in two steps that share one grant lookup.
 * checkPermission judges by name and caller alone; checkScope then finds the same grant again and
 * tests the call's arguments against its URL patterns. Both return nullopt for yes and a refusal
 * text for no, and neither keeps state between calls.
 */
#include "bridge/permission_check.hpp"

#include <algorithm>

namespace quorin::bridge {

namespace {

constexpr std::string_view kServicePrefix = "plugin:";
constexpr std::string_view kMainWindow = "main";

// "*" at the end of a pattern matches any rest; elsewhere characters match themselves.
bool matchesPattern(std::string_view pattern, std::string_view text) {
    // Without its star the pattern is a case-sensitive prefix: "tel:*" accepts "tel:12" and "tel:"
    // itself, but not "TEL:12". A lone "*" leaves an empty prefix, which matches any text.
    if (pattern.ends_with('*')) return text.starts_with(pattern.substr(0, pattern.size() - 1));
    return text == pattern;
}

bool contextMatches(config::CallContext context, const Caller& caller) {
    switch (context) {
        case config::CallContext::Local: return caller.local;
    }
    // A context value that the switch does not know is refused.
    return false;
}

bool inScope(const config::PermissionEntry& entry, const nlohmann::json& args) {
    if (entry.urlScope.empty()) return true;
    const auto url = args.find("url");
    // With a scope set, a call without a text "url" is refused. Arguments that are not a JSON
    // object end here too, since find then gives end().
    if (url == args.end() || !url->is_string()) return false;
    const std::string& text = url->get_ref<const std::string&>();
    return std::any_of(entry.urlScope.begin(), entry.urlScope.end(),
                       [&](std::string_view pattern) { return matchesPattern(pattern, text); });
}

// The grant that lets `caller` run the service command `command`, or nullptr.
const config::PermissionEntry* findGrant(std::span<const config::PermissionEntry> table, std::string_view command,
                                         const Caller& caller) {
    // The first match wins, so a second entry for the same command, context and window would never
    // lend its URL patterns to checkScope.
    for (const config::PermissionEntry& entry : table) {
        if (entry.command == command && contextMatches(entry.context, caller) &&
            matchesPattern(entry.window, caller.window)) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> checkPermission(std::span<const config::PermissionEntry> table, std::string_view command,
                                           const Caller& caller) {
    const std::string name(command);
    if (!command.starts_with(kServicePrefix)) {
        if (caller.local && caller.window == kMainWindow) return std::nullopt;
        return name + " not allowed: only the terminal's own UI may call it";
    }
    if (findGrant(table, command, caller) == nullptr) return name + " not allowed: no permission grants it to this page";
    return std::nullopt;
}

std::optional<std::string> checkScope(std::span<const config::PermissionEntry> table, std::string_view command,
                                      const Caller& caller, const nlohmann::json& args) {
    const config::PermissionEntry* granted = findGrant(table, command, caller);
    // A command without a grant passes, because application commands have no scope to test; their
    // refusal is checkPermission's work, which must therefore come first.
    if (granted == nullptr || inScope(*granted, args)) return std::nullopt;
    return std::string(command) + " not allowed: the URL is outside the permitted scope";
}

}  // namespace quorin::bridge
