/*
 * Checks the web process sandbox in two ways: sandboxFailure() makes a trial start of the sandbox
 * program, and webProcessOutsideSandbox() judges a list of processes already running.
 * runningProcesses() makes such a list from the numbered directories of /proc. The judgement works
 * on the list alone and reads nothing from the system itself. Both checks return nullopt for
 * success and otherwise a text with the reason.
 */
#include "webview/sandbox_check.hpp"

#include <glib.h>

#include <charconv>
#include <map>
#include <string_view>

namespace quorin::webview {

// The namespaces WebKit asks the sandbox for.
std::optional<std::string> sandboxFailure(const char* program) {
    // The command run inside is `true`, which does nothing and succeeds, so a failing status
    // points to the setup of the namespaces and mounts. The closing nullptr ends the argument
    // list.
    const char* argv[] = {program, "--die-with-parent", "--unshare-uts", "--unshare-pid", "--unshare-net",
                          "--unshare-ipc", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "true", nullptr};
    g_autofree char* errors = nullptr;
    g_autoptr(GError) error = nullptr;
    int status = 0;
    // A false result means that the program could not be run at all, so there is no output of its
    // own and the reason comes from `error`.
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                      nullptr, nullptr, &errors, &status, &error)) {
        return std::string(program) + ": " + error->message;
    }
    // Fails for a nonzero exit as well as for death by a signal, and then fills `error`, which
    // serves as the reason below when the program printed nothing.
    if (g_spawn_check_wait_status(status, &error)) return std::nullopt;
    g_strstrip(errors);
    return std::string(program) + ": " + (errors[0] != '\0' ? errors : error->message);
}

namespace {

constexpr std::string_view kWebProcess = "WebKitWebProcess";

std::optional<std::string> readProcFile(int pid, const char* name) {
    g_autofree char* path = g_strdup_printf("/proc/%d/%s", pid, name);
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, nullptr)) return std::nullopt;
    // The length is passed on because cmdline separates its arguments with NUL bytes, at which a
    // plain C string would end.
    return std::string(contents, length);
}

// The process may end between two of these reads; one missing file drops the entry instead of
// leaving it half filled.
std::optional<ProcessEntry> readProcess(int pid) {
    const auto stat = readProcFile(pid, "stat");
    const auto cmdline = readProcFile(pid, "cmdline");
    const auto status = readProcFile(pid, "status");
    if (!stat || !cmdline || !status) return std::nullopt;
    // The command name is in parentheses and may hold anything: the state and the parent follow the last one.
    const std::size_t close = stat->rfind(')');
    // After the parenthesis come a space, the state letter and another space, so the parent starts
    // 4 characters on: in "7 (sh) S 12" the parenthesis is at 5 and the 12 at 9.
    if (close == std::string::npos || close + 4 > stat->size()) return std::nullopt;
    int parent = 0;
    const char* begin = stat->data() + close + 4;
    if (std::from_chars(begin, stat->data() + stat->size(), parent).ec != std::errc()) return std::nullopt;
    const std::size_t nspid = status->find("\nNSpid:");
    if (nspid == std::string::npos) return std::nullopt;
    // The 7 skips "\nNSpid:"; the search for the line's end starts one further on, past the
    // newline that was matched.
    const std::string_view line = std::string_view(*status).substr(nspid + 7, status->find('\n', nspid + 1) - nspid - 7);
    std::size_t depth = 0;
    // Counts the numbers on the line, one for each namespace: "\t4021\t7" gives a depth of 2.
    for (std::size_t at = line.find_first_not_of(" \t"); at != std::string_view::npos;
         at = line.find_first_not_of(" \t", line.find_first_of(" \t", at))) {
        ++depth;
    }
    return ProcessEntry{pid, parent, cmdline->substr(0, cmdline->find('\0')), depth};
}

std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<ProcessEntry> runningProcesses() {
    std::vector<ProcessEntry> processes;
    g_autoptr(GDir) proc = g_dir_open("/proc", 0, nullptr);
    if (proc == nullptr) return processes;
    while (const char* name = g_dir_read_name(proc)) {
        int pid = 0;
        const std::string_view text(name);
        // The number must reach the end of the name, which leaves out entries such as "self" or
        // "meminfo".
        if (std::from_chars(text.data(), text.data() + text.size(), pid).ptr != text.data() + text.size()) continue;
        if (auto entry = readProcess(pid)) processes.push_back(std::move(*entry));
    }
    return processes;
}

std::optional<std::string> webProcessOutsideSandbox(std::span<const ProcessEntry> processes, int host) {
    // The map points into `processes`, so the entries must stay in place while it is used.
    std::map<int, const ProcessEntry*> byPid;
    for (const ProcessEntry& entry : processes) byPid.emplace(entry.pid, &entry);
    const auto self = byPid.find(host);
    if (self == byPid.end()) return "the host's own process is not in /proc";
    int found = 0;
    for (const ProcessEntry& entry : processes) {
        if (baseName(entry.program) != kWebProcess) continue;
        bool throughSandbox = false;
        // Climbs from the parent towards the host. With host 100, sandbox programs 120 and 121 and
        // web process 122, it visits 121 and 120 and stops at 100.
        auto ancestor = byPid.find(entry.parent);
        // Parent numbers only go up to the host; a loop in a torn read of /proc ends with the map's size.
        for (std::size_t step = 0; ancestor != byPid.end() && ancestor->first != host && step < byPid.size(); ++step) {
            throughSandbox = throughSandbox || ancestor->second->program == kSandboxProgram;
            ancestor = byPid.find(ancestor->second->parent);
        }
        // A chain that does not lead to the host belongs to some other program's web process,
        // which is passed over and not counted.
        if (ancestor == byPid.end() || ancestor->first != host) continue;
        ++found;
        const std::string which = "the web process " + std::to_string(entry.pid) + " runs outside its sandbox: ";
        if (!throughSandbox) return which + "it was not started through " + kSandboxProgram;
        // Depth is compared with the host's own, not with 1, because the host may itself run in a
        // nested namespace: a host at 2 needs web processes at 3 or more.
        if (entry.processNamespaceDepth <= self->second->processNamespaceDepth) {
            return which + "it shares the host's process namespace";
        }
    }
    if (found == 0) return "no web process of the host is running";
    return std::nullopt;
}

}  // namespace quorin::webview
