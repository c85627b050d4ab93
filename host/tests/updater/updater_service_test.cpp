#include "services/updater_service.hpp"

#include "glib_ptr.hpp"
#include "testing/https_test_server.hpp"
#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace quorin::services {
namespace {

using quorin::testing::HttpsTestServer;
using quorin::testing::MinisignKey;
using quorin::testing::readFile;
using quorin::testing::TempDir;
using quorin::testing::writeFile;
using Response = HttpsTestServer::Response;

const std::string kPki = QUORIN_TEST_PKI_DIR;

// Runs the main context until `done` holds.
template <typename Condition>
void runUntil(Condition done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

class UpdaterServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFile(image, "old image\n");
        writeFile(dir / "package", package);
        g_setenv("APPIMAGE", image.c_str(), TRUE);
        server.serve("/pkg", Response::ok(package));
        publish("43.8.0", key.sign(dir / "package", "version:43.8.0"));
    }
    void TearDown() override { g_unsetenv("APPIMAGE"); }

    void publish(const std::string& version, const std::string& signature) {
        nlohmann::json manifest = {
            {"version", version},
            {"notes", "Faster start"},
            {"published", "2026-12-01T10:00:00Z"},
            {"packages",
             {{UpdaterService::machineArchitecture(),
               {{"url", server.url("/pkg")}, {"size", package.size()}, {"signature", signature}}}}},
        };
        server.serve("/edge-frontend/latest.json", Response::ok(manifest.dump()));
    }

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
    TempDir dir;
    std::string image = dir / "app.AppImage";
    std::string package = std::string(300 * 1024, 'p');
    MinisignKey key{dir.path()};
    HttpsTestServer server{kPki + "/server.pem", kPki + "/server.key"};
    GObjectPtr<GTlsDatabase> ca{g_tls_file_database_new((kPki + "/ca.pem").c_str(), nullptr)};
    UpdaterService service{{
        .endpoint = server.url("/edge-frontend/latest.json"),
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

    publish("43.7.0", key.sign(dir / "package", "version:43.7.0"));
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

TEST(UpdaterServiceSettings, AnUnconfiguredBuildSaysSo) {
    UpdaterService unconfigured{{.endpoint = "", .publicKey = "", .currentVersion = "43.7.0", .architecture = "x86_64"}};
    std::optional<updater::Outcome<std::optional<updater::Release>>> checked;
    unconfigured.check([&](updater::Outcome<std::optional<updater::Release>> result) { checked = std::move(result); });
    std::optional<std::string> installed;
    unconfigured.downloadAndInstall(
        updater::Release{}, [](nlohmann::json) {}, [&](std::string error) { installed = std::move(error); });
    runUntil([&] { return checked && installed; });
    EXPECT_NE(checked->error.find("not configured"), std::string::npos);
    EXPECT_NE(installed->find("not configured"), std::string::npos);
}

}  // namespace
}  // namespace quorin::services
