/*
 * Drives UpdaterService from the check to the replaced application image, against a local HTTPS
 * server. The service answers through callbacks, so the fixture's check and install start a call
 * and then run the GLib main context until the answer is in, which makes them look synchronous to
 * the tests. Both callbacks and progress events are checked to arrive on the test's own thread.
 */
#include "services/updater_service.hpp"

#include "glib_ptr.hpp"
#include "testing/update_endpoint.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace quorin::services {
namespace {

using quorin::testing::HttpsTestServer;
using quorin::testing::manifestComment;
using quorin::testing::readFile;
using quorin::testing::UpdateEndpoint;
using Response = HttpsTestServer::Response;

// Runs the main context until `done` holds.
template <typename Condition>
void runUntil(Condition done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

class UpdaterServiceTest : public ::testing::Test, protected UpdateEndpoint {
protected:
    UpdaterServiceTest() : UpdateEndpoint(4 * 1024 * 1024) {}

    // The callback writes to a local variable by reference, which is sound because runUntil does
    // not return before the answer has arrived.
    UpdaterService::CheckResult check() {
        std::optional<UpdaterService::CheckResult> answer;
        service.check([&](UpdaterService::CheckResult result) {
            onThisThread();
            answer = std::move(result);
        });
        runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    // The failure's kind and detail, or none once installed.
    std::optional<updater::Failure> install(const updater::Release& release, std::vector<nlohmann::json>* events = nullptr) {
        // The outer optional tells whether the answer has come, the inner one whether it is a
        // failure. A finished installation is thus a filled outer optional around an empty inner
        // one, which a single optional could not tell from still waiting.
        std::optional<std::optional<updater::Failure>> result;
        service.downloadAndInstall(
            release, cancel.get(),
            [&](nlohmann::json event) {
                onThisThread();
                if (events) events->push_back(std::move(event));
            },
            [&](std::optional<updater::Failure> failure) {
                onThisThread();
                result = std::move(failure);
            });
        runUntil([&] { return result.has_value(); });
        return *result;
    }

    // Each test gets its own fixture and so a fresh object; a cancelled one would stay cancelled
    // for the next download.
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};

    // Answers and events belong to the thread of the window's main context, never to a worker.
    void onThisThread() { EXPECT_EQ(std::this_thread::get_id(), testThread); }

    std::thread::id testThread = std::this_thread::get_id();
    // Declared before the service, which is handed the bare pointer, so the service is also
    // destroyed first.
    GObjectPtr<GTlsDatabase> ca{g_tls_file_database_new((kPki + "/ca.pem").c_str(), nullptr)};
    UpdaterService service{{
        .endpoint = endpoint(),
        .publicKey = key.publicKeyBase64(),
        .currentVersion = "43.7.0",
        .architecture = UpdaterService::machineArchitecture(),
        .trusted = ca.get(),
    }};
};

TEST_F(UpdaterServiceTest, OffersANewerVersionAndInstallsItWithStreamedProgress) {
    auto offer = check();
    ASSERT_TRUE(offer.release) << (offer.failure ? offer.failure->detail : "no release");
    const updater::Release& release = *offer.release;
    EXPECT_EQ(release.version, "43.8.0");
    EXPECT_EQ(release.url, server.url("/pkg"));

    std::vector<nlohmann::json> events;
    const auto failure = install(release, &events);
    ASSERT_FALSE(failure) << failure->detail;
    EXPECT_EQ(readFile(image), package);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
    std::uint64_t sum = 0;
    // Skips the first and the last event, which are Started and Finished; what lies between must
    // be Progress, and its chunk lengths must add up to the package.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], "Progress");
        sum += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, package.size());
    // For a package of 4 MiB the bound is 64 chunks of 64 KiB divided by 4, so fewer than 16
    // progress events may arrive.
    EXPECT_LT(events.size() - 2, package.size() / (64 * 1024) / 4) << "chunks are summed, not reported one by one";

    // With the running version on offer the check reports neither a release nor a failure.
    publish("43.7.0");
    auto same = check();
    EXPECT_FALSE(same.failure);
    EXPECT_FALSE(same.release) << "the running version is not offered again";
}

TEST_F(UpdaterServiceTest, FailsWithAClearTextBeforeDownloading) {
    auto offer = check();
    ASSERT_TRUE(offer.release);
    // Counted after the check, so that the comparison below shows that the two refused
    // installations sent no request at all.
    int requests = server.requestCount();
    using updater::FailureKind;
    // A fatal assertion in here leaves just the lambda, so the remaining cases of the test still
    // run.
    const auto expectFailure = [](const std::optional<updater::Failure>& failure, FailureKind kind, const char* detail) {
        ASSERT_TRUE(failure) << detail;
        EXPECT_EQ(failure->kind, kind) << detail;
        EXPECT_NE(failure->detail.find(detail), std::string::npos) << failure->detail;
    };

    g_unsetenv("APPIMAGE");
    expectFailure(install(*offer.release), FailureKind::NotReplaceable, "APPIMAGE is not set");
    g_setenv("APPIMAGE", (dir / "missing.AppImage").c_str(), TRUE);
    expectFailure(install(*offer.release), FailureKind::CannotWrite, "cannot find the application image");
    EXPECT_EQ(server.requestCount(), requests);

    serveManifest("{\"version\": 1}");
    expectFailure(check().failure, FailureKind::BadManifest, "no version");
    // The brackets are never closed, yet the failure names the depth: the limit is met before the
    // end of the text.
    serveManifest(std::string(100'000, '['));
    expectFailure(check().failure, FailureKind::BadManifest, "nested deeper than 32 levels");
    // Replaces the manifest alone and leaves the signature of the previous one. The text also
    // lacks packages, but the failure is UntrustedManifest: the signature is judged before the
    // content.
    server.serve("/edge-frontend/latest.json", Response::ok("{\"version\": \"99.0.0\"}"));
    expectFailure(check().failure, FailureKind::UntrustedManifest, "manifest signature does not match the manifest");
    // The manifest is good again and its signature matches; just the expiry, one minute in the
    // past, is wrong.
    serveManifest(readFile(dir / "latest.json"), manifestComment(std::chrono::system_clock::now() - std::chrono::minutes(1)));
    expectFailure(check().failure, FailureKind::ExpiredManifest, "the manifest signature expired at");
    server.serve("/edge-frontend/latest.json", Response::failing(503));
    expectFailure(check().failure, FailureKind::Unreachable, "cannot fetch the update manifest");
}

TEST_F(UpdaterServiceTest, ACancelledDownloadInstallsNothing) {
    auto offer = check();
    ASSERT_TRUE(offer.release);
    server.serve("/pkg", Response::held(package, package.size() / 2));
    // Cancels from a second thread because this one is busy inside install. Waiting until half the
    // package is sent makes sure that the download is under way and not merely requested.
    std::thread operatorSaysNo([this] {
        while (server.bytesSent() < package.size() / 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g_cancellable_cancel(cancel.get());
    });
    const auto failure = install(*offer.release);
    // Joined before the assertions: a fatal one would return from the test, and destroying a
    // thread that is still joinable ends the process.
    operatorSaysNo.join();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, updater::FailureKind::Cancelled) << failure->detail;
    EXPECT_EQ(readFile(image), "old image\n");
    // The old image must be untouched, and the partial download, which lies in the same directory
    // under a hidden name, must be gone as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".app.AppImage.update-")) << "no download left";
    }
}

}  // namespace
}  // namespace quorin::services
