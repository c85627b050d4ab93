#pragma once

#include <optional>
#include <string>

namespace quorin::webview {

// Why the web process sandbox cannot start here, or nullopt when it can. WebKit starts its web and
// network processes in it and aborts the whole host when one of them dies before it reports its
// process id, so the host tries the sandbox itself first.
std::optional<std::string> sandboxFailure();

}  // namespace quorin::webview
