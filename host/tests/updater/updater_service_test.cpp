#include "services/updater_service.hpp"

#include "glib_ptr.hpp"
#include "testing/update_endpoint.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace quorin::services {
namespace {

using quorin::testing::HttpsTestServer;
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

    updater::Outcome<std::optional<updater::Release>> check() {
        std::optional<updater::Outcome<std::optional<updater::Release>>> answer;
        service.check([&](updater::Outcome<std::optional<updater::Release>> result) {
            onThisThread();
            answer = std::move(result);
        });
        runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    std::string install(const updater::Release& release, std::vector<nlohmann::json>* events = nullptr) {
        std::optional<std::string> result;
        service.downloadAndInstall(
            release,
            [&](nlohmann::json event) {
                onThisThread();
                if (events) events->push_back(std::move(event));
            },
            [&](std::string error) {
                onThisThread();
                result = std::move(error);
            });
        runUntil([&] { return result.has_value(); });
        return *result;
    }

    // Answers and events belong to the thread of the window's main context, never to a worker.
    void onThisThread() { EXPECT_EQ(std::this_thread::get_id(), testThread); }

    std::thread::id testThread = std::this_thread::get_id();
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
    ASSERT_TRUE(offer && offer.value->has_value()) << offer.error;
    const updater::Release& release = **offer.value;
    EXPECT_EQ(release.version, "43.8.0");
    EXPECT_EQ(release.url, server.url("/pkg"));

    std::vector<nlohmann::json> events;
    ASSERT_EQ(install(release, &events), "");
    EXPECT_EQ(readFile(image), package);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], "Progress");
        sum += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, package.size());
    EXPECT_LT(events.size() - 2, package.size() / (64 * 1024) / 4) << "chunks are summed, not reported one by one";

    publish("43.7.0");
    auto same = check();
    ASSERT_TRUE(same) << same.error;
    EXPECT_FALSE(same.value->has_value()) << "the running version is not offered again";
}

TEST_F(UpdaterServiceTest, FailsWithAClearTextBeforeDownloading) {
    auto offer = check();
    ASSERT_TRUE(offer && offer.value->has_value()) << offer.error;
    int requests = server.requestCount();

    g_unsetenv("APPIMAGE");
    EXPECT_NE(install(**offer.value).find("APPIMAGE is not set"), std::string::npos);
    g_setenv("APPIMAGE", (dir / "missing.AppImage").c_str(), TRUE);
    EXPECT_NE(install(**offer.value).find("cannot find the application image"), std::string::npos);
    EXPECT_EQ(server.requestCount(), requests);

    server.serve("/edge-frontend/latest.json", Response::ok("{\"version\": 1}"));
    auto broken = check();
    EXPECT_NE(broken.error.find("no version"), std::string::npos) << broken.error;
    server.serve("/edge-frontend/latest.json", Response::failing(503));
    auto down = check();
    EXPECT_NE(down.error.find("cannot fetch the update manifest"), std::string::npos) << down.error;
}

}  // namespace
}  // namespace quorin::services
