/*
 * Tests two checks: whether the sandbox program can start at all, and whether a host's web
 * processes run inside it. The second check is tried on process tables written by hand, then on
 * the real /proc, where this test program plays the host and PosingChild starts a sleep that looks
 * like a web process. checkWhenStarted polls until that child shows. In both checks an empty
 * optional means all is well and a string gives the reason, so the tests search that text for a
 * part.
 */
#include "webview/sandbox_check.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorin::webview {
namespace {

TEST(SandboxCheck, SaysWhyTheSandboxCannotStart) {
    EXPECT_EQ(sandboxFailure(), std::nullopt) << "the web process sandbox must work on the machines that run the tests";
    struct Case {
        const char* program;
        const char* reason;  // part of the line
    } cases[] = {
        {"/nonexistent/bwrap", "/nonexistent/bwrap: Failed to execute child process"},
        {"/bin/false", "/bin/false: Child process exited with code 1"},
    };
    for (const Case& c : cases) {
        const auto failure = sandboxFailure(c.program);
        // Stops here when there is no reason, since the next line dereferences the optional.
        ASSERT_TRUE(failure) << c.program;
        EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    }
}

constexpr const char* kWeb = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess";

TEST(SandboxCheck, FindsEveryWebProcessOfTheHostOutsideTheSandbox) {
    // WebKit's tree: the host, the sandbox program, its second self inside the new namespaces, the web process.
    const ProcessEntry host{100, 1, "/opt/quorin/terminal-app", 1};
    const ProcessEntry outer{101, 100, kSandboxProgram, 1};
    // The last number is 1 in the host's process namespace and 2 in the one nested inside it. The
    // cases pass a web process only with the sandbox program above it and the number 2.
    const ProcessEntry inner{102, 101, kSandboxProgram, 2};
    const ProcessEntry network{110, 100, "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitNetworkProcess", 1};
    struct Case {
        const char* name;
        std::vector<ProcessEntry> processes;
        const char* failure;  // part of the reason, nullptr when it is inside
    } cases[] = {
        {"inside the sandbox", {host, outer, inner, network, {103, 102, kWeb, 2}}, nullptr},
        {"started by the host itself", {host, network, {103, 100, kWeb, 1}}, "103 runs outside its sandbox: it was not started through /usr/bin/bwrap"},
        {"through the sandbox program, in the host's namespace", {host, outer, {103, 101, kWeb, 1}}, "shares the host's process namespace"},
        {"one inside and one outside", {host, outer, inner, {103, 102, kWeb, 2}, {104, 100, kWeb, 1}}, "104 runs outside"},
        {"only another host's", {host, {200, 1, "/opt/other", 1}, {201, 200, kWeb, 1}}, "no web process of the host"},
        {"none yet", {host, outer}, "no web process of the host"},
        {"a program merely named like it", {host, {103, 100, "/tmp/WebKitWebProcess-helper", 1}}, "no web process of the host"},
        {"the host not in the table", {outer, inner, {103, 102, kWeb, 2}}, "host's own process"},
        {"a loop in the parents", {host, {103, 104, kWeb, 2}, {104, 103, kSandboxProgram, 2}}, "no web process of the host"},
    };
    for (const Case& c : cases) {
        // The pid asked about stays 100 even where the table lacks that entry, which has to give a
        // reason of its own.
        const auto failure = webProcessOutsideSandbox(c.processes, host.pid);
        if (c.failure == nullptr) {
            EXPECT_EQ(failure, std::nullopt) << c.name << ": " << failure.value_or("");
        } else {
            ASSERT_TRUE(failure) << c.name;
            EXPECT_NE(failure->find(c.failure), std::string::npos) << c.name << ": " << *failure;
        }
    }
}

// A child that /proc shows under the first argument WebKit's web process has.
class PosingChild {
public:
    // `sandbox`: started through the sandbox program, with (`ownNamespace`) or without a process namespace.
    PosingChild(bool sandbox, bool ownNamespace) {
        // With G_SPAWN_FILE_AND_ARGV_ZERO the first element is the file to run and the second is
        // the child's argv[0]; hence the sandbox program stands twice, and the plain /bin/sleep is
        // followed by kWeb.
        std::vector<const char*> argv;
        if (sandbox) {
            argv = {kSandboxProgram, kSandboxProgram, "--die-with-parent", "--ro-bind", "/", "/", "--proc", "/proc",
                    "--dev", "/dev"};
            if (ownNamespace) argv.push_back("--unshare-pid");
            // Here the sandbox program starts the sleep, so --argv0 hands the name on; it has to
            // come before the command.
            argv.insert(argv.end(), {"--argv0", kWeb, "/bin/sleep", "30", nullptr});
        } else {
            argv = {"/bin/sleep", kWeb, "30", nullptr};
        }
        GError* error = nullptr;
        // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to the waitpid in the destructor.
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_FILE_AND_ARGV_ZERO | G_SPAWN_DO_NOT_REAP_CHILD |
                                                    G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        if (!g_spawn_async(nullptr, const_cast<char**>(argv.data()), nullptr, flags, nullptr, nullptr, &pid_, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }
    PosingChild(const PosingChild&) = delete;
    PosingChild& operator=(const PosingChild&) = delete;
    ~PosingChild() {
        if (pid_ <= 0) return;
        // Because of --die-with-parent, killing the sandbox program ends the sleep as well. The
        // wait then clears the killed child's entry from /proc before the next block starts
        // another.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    // Stays 0 when the spawn fails; the destructor then returns early, as kill with pid 0 would
    // signal the test's whole process group.
    GPid pid_ = 0;
};

// What the check says about this process once a web process of it shows in /proc (or after 5 s).
std::optional<std::string> checkWhenStarted() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto failure = webProcessOutsideSandbox(runningProcesses(), getpid());
        // Finding no web process is the one reason to look again: until the child has reached its
        // exec, /proc does not show kWeb for it. Success or another reason returns at once.
        if (!failure || failure->find("no web process") == std::string::npos) return failure;
        if (std::chrono::steady_clock::now() > deadline) return failure;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(SandboxCheck, ReadsTheRealProcessesOfThisMachine) {
    {
        const PosingChild inside(true, true);
        EXPECT_EQ(checkWhenStarted(), std::nullopt);
    }
    {
        const PosingChild shared(true, false);
        const auto failure = checkWhenStarted();
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->find("shares the host's process namespace"), std::string::npos) << *failure;
    }
    {
        const PosingChild outside(false, false);
        const auto failure = checkWhenStarted();
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->find("not started through /usr/bin/bwrap"), std::string::npos) << *failure;
    }
}

}  // namespace
}  // namespace quorin::webview
