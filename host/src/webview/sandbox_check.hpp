#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorin::webview {

// The sandbox program that WebKit starts its web processes with.
inline constexpr const char* kSandboxProgram = "/usr/bin/bwrap";

// Why the web process sandbox cannot start here, or nullopt when it can. WebKit starts its web and
// network processes in it and aborts the whole host when one of them dies before it reports its
// process id, so the host tries the sandbox itself first.
std::optional<std::string> sandboxFailure(const char* program = kSandboxProgram);

// One process as /proc shows it, as far as the sandbox confirmation needs it.
struct ProcessEntry {
    int pid;
    int parent;
    std::string program;                 // its first argument
    std::size_t processNamespaceDepth;  // how many process namespaces it is seen in (NSpid)
};

// The processes that /proc shows; those that end while it is read are left out.
std::vector<ProcessEntry> runningProcesses();

// Why the web processes that `host` started (its descendants in `processes`) do not all run inside
// the sandbox, or nullopt when each of them does and there is one. Inside means: started through
// kSandboxProgram and in a process namespace below the host's. Whatever the environment or a
// library asked for, this looks at the processes that really run.
std::optional<std::string> webProcessOutsideSandbox(std::span<const ProcessEntry> processes, int host);

}  // namespace quorin::webview
