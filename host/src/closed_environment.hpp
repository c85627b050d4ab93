#pragma once

#include <span>
#include <string>
#include <vector>

namespace quorin {

// An environment variable that would open again what the product build closes, and what it would do.
struct ClosedVariable {
    const char* name;
    const char* would;
};

// Read by WebKitGTK 2.50 (and by GTK, for its inspector) in the host or its web processes.
inline constexpr ClosedVariable kClosedVariables[] = {
    {"WEBKIT_INSPECTOR_SERVER", "open a remote inspector and remote automation of the page on a TCP address"},
    {"WEBKIT_INSPECTOR_HTTP_SERVER", "open a remote inspector of the page over HTTP, without any login"},
    {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "run the web process outside its sandbox"},
    {"WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX", "give the web process debugging permissions inside its sandbox"},
    {"GTK_DEBUG", "open the GTK inspector over the window and in the web process (\"interactive\")"},
};

// Removes each of `variables` that is set from this process's environment, before GTK and WebKit read
// it (the web processes inherit what is left). Returns one line for the log per variable removed.
std::vector<std::string> clearVariables(std::span<const ClosedVariable> variables = kClosedVariables);

}  // namespace quorin
