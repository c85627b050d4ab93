/*
 * Checks how the host restarts itself from its AppImage and how it describes its environment.
 * Quoting is tested by passing the quoted text through a real `sh`. The relaunch ends the process,
 * so it runs in death-test children, which take `APPIMAGE` from this process; each test therefore
 * sets the variable first and clears it at the end.
 */
#include "commands/relaunch.hpp"
#include "commands/updater_env_info.hpp"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace quorin::commands {
namespace {

// What `sh` makes of the quoted text: the one word it stood for.
std::string throughShell(const std::string& quoted) {
    // `printf %s` adds no newline, so the output can be compared with the path byte for byte.
    const std::string script = "printf %s " + quoted;
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    g_autofree char* out = nullptr;
    int status = 0;
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                             nullptr, &status, nullptr));
    return out != nullptr ? out : "";
}

TEST(Relaunch, QuotesTheImagePathAsOneShellWord) {
    // A single quote cannot be escaped inside single quotes, so the quoting closes the word, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    EXPECT_EQ(shellQuote("/opt/it's/app.AppImage"), R"('/opt/it'\''s/app.AppImage')");
    EXPECT_EQ(relaunchCommand("/opt/app.AppImage"), "sleep 0.5; exec '/opt/app.AppImage'");
    // Unquoted, the shell would split these at the blank, expand `$HOME`, run `id` or start a
    // second command at the semicolon.
    for (const char* path : {"/opt/it's/app.AppImage", "/opt/a b/$HOME/`id`/app", "''", "/x/\"q\"/;rm -rf /", ""}) {
        EXPECT_EQ(throughShell(shellQuote(path)), path);
    }
}

// Runs in a death-test child: its standard output goes to standard error, which the test reads.
void relaunchWithOutputOnStderr() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    relaunchAppImage();
}

TEST(RelaunchDeathTest, WithoutAUsableAppImageEndsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_unsetenv("APPIMAGE");
    EXPECT_EXIT(relaunchWithOutputOnStderr(), ::testing::ExitedWithCode(1),
                "\\[relaunch\\] APPIMAGE env var not set, cannot relaunch");
    // An empty value counts as unset here, unlike in `updaterEnvInfo`, which prints it as it is.
    g_setenv("APPIMAGE", "", TRUE);
    EXPECT_EXIT(relaunchWithOutputOnStderr(), ::testing::ExitedWithCode(1),
                "\\[relaunch\\] APPIMAGE env var not set, cannot relaunch");
    g_unsetenv("APPIMAGE");
}

TEST(RelaunchDeathTest, StartsTheImageAtAPathWithAQuoteAndEndsWithStatusZero) {
    // The child forks off here, so that it names the same directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    g_autofree char* dir = g_dir_make_tmp("relaunch-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    // The quote in the directory name makes the start fail unless the path is quoted for the
    // shell.
    const std::string imageDir = std::string(dir) + "/it's";
    ASSERT_EQ(g_mkdir(imageDir.c_str(), 0700), 0);
    const std::string image = imageDir + "/app.AppImage";
    const std::string marker = std::string(dir) + "/started";
    // The temporary stream closes at the end of this statement. The script must be complete and no
    // longer open for writing when it is executed.
    std::ofstream(image) << "#!/bin/sh\necho started > '" << marker << "'\n";
    ASSERT_EQ(g_chmod(image.c_str(), 0700), 0);
    g_setenv("APPIMAGE", image.c_str(), TRUE);
    EXPECT_EXIT(relaunchWithOutputOnStderr(), ::testing::ExitedWithCode(0), "\\[relaunch\\] spawning: .*/it's/app.AppImage");
    g_unsetenv("APPIMAGE");
    // The shell starts the image half a second after this process has gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 50 ms, because the image starts in a process this test cannot wait for.
    while (!g_file_test(marker.c_str(), G_FILE_TEST_EXISTS) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(g_file_test(marker.c_str(), G_FILE_TEST_EXISTS)) << "the image was not started";
    // Files go before their directories, as `g_rmdir` removes only empty ones.
    g_remove(marker.c_str());
    g_remove(image.c_str());
    g_rmdir(imageDir.c_str());
    g_rmdir(dir);
}

TEST(UpdaterEnvInfo, DescribesTheImageTheExecutableAndTheVersion) {
    g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
    const std::string rest = std::string(" | exe=") + exe + " | host_version=43.7.0";
    // Bytes that are not valid UTF-8 are reported as "NOT SET", while an empty value stays visible
    // as empty.
    struct Case {
        const char* appImage;  // nullptr: unset
        std::string text;
    } cases[] = {
        {"/opt/it's/app.AppImage", "APPIMAGE=/opt/it's/app.AppImage" + rest},
        {nullptr, "APPIMAGE=NOT SET" + rest},
        {"", "APPIMAGE=" + rest},
        {"\xff\xfe", "APPIMAGE=NOT SET" + rest},
    };
    for (const Case& c : cases) {
        if (c.appImage != nullptr) {
            g_setenv("APPIMAGE", c.appImage, TRUE);
        } else {
            g_unsetenv("APPIMAGE");
        }
        EXPECT_EQ(updaterEnvInfo("43.7.0"), c.text);
    }
    g_unsetenv("APPIMAGE");
}

}  // namespace
}  // namespace quorin::commands
