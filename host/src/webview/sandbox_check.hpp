#pragma once

#include <optional>
#include <string>

namespace quorin::webview {

// The sandbox program that WebKit starts its web processes with.
inline constexpr const char* kSandboxProgram = "/usr/bin/bwrap";

// Why the web process sandbox cannot start here, or nullopt when it can. WebKit starts its web and
// network processes in it and aborts the whole host when one of them dies before it reports its
// process id, so the host tries the sandbox itself first.
std::optional<std::string> sandboxFailure(const char* program = kSandboxProgram);

}  // namespace quorin::webview
