/*
 * Checks restartHost, which on success ends the calling process. The fixture therefore calls it in
 * a forked child, with APPIMAGE naming a small shell script as the image, and judges the result by
 * the child's exit status and by a marker file the script writes. The failure case runs in the
 * test process itself, since there the call has to return an error text.
 */
#include "services/process_restart.hpp"

#include "service_manager.hpp"
#include "testing/minisign_tool.hpp"
#include "testing/notify_socket.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace quorin::services {
namespace {

using quorin::testing::readFile;
using quorin::testing::TempDir;
using quorin::testing::writeFile;

// An application image at a path with a quote that writes its APPIMAGE to `marker` when it starts.
class ProcessRestartOfImage : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(image, "#!/bin/sh\necho \"$APPIMAGE\" > '" + marker + "'\n");
        ::chmod(image.c_str(), 0755);
    }

    // The exit status of a child process that restarts the host from the image.
    int restartInChild() {
        pid_t child = ::fork();
        if (child == 0) {
            g_setenv("APPIMAGE", image.c_str(), TRUE);
            restartHost();
            // `_exit` skips the destructors and exit handlers the child inherited, so it cannot
            // delete the parent's temporary directory.
            _exit(3);  // only reached when the restart failed
        }
        int status = 0;
        // -1 also stands for a child ended by a signal, so a crash is not mistaken for an exit
        // status.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    TempDir dir;
    std::string image = dir / "it's.AppImage";
    std::string marker = dir / "started";
};

TEST_F(ProcessRestartOfImage, StartsTheImageAndEndsThisProcess) {
    EXPECT_EQ(restartInChild(), 0);
    // The image runs on its own after the child has exited, so its marker is polled for up to 200
    // × 10 ms = 2 s. The shell creates the file before echo fills it, hence the wait for content
    // and not for existence.
    for (int i = 0; i < 200 && readFile(marker).empty(); ++i) ::usleep(10000);
    EXPECT_EQ(readFile(marker), image + "\n");
}

TEST_F(ProcessRestartOfImage, UnderAServiceManagerLeavesTheStartToIt) {
    quorin::testing::NotifySocket socket;
    ASSERT_TRUE(socket.bound());
    EXPECT_EQ(restartInChild(), kRestartExitStatus);
    const auto told = socket.receive(1000);
    EXPECT_TRUE(told && told->starts_with("STOPPING=1\n")) << told.value_or("nothing");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the host started its successor itself";
}

TEST(ProcessRestart, KeepsRunningWhenTheImageCannotStart) {
    TempDir dir;
    g_setenv("APPIMAGE", (dir / "missing.AppImage").c_str(), TRUE);
    std::string error = restartHost();
    g_unsetenv("APPIMAGE");
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorin::services
