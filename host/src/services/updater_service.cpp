#include "services/updater_service.hpp"

#include "glib_ptr.hpp"
#include "updater/https_client.hpp"
#include "updater/install.hpp"
#include "updater/install_release.hpp"
#include "updater/signature.hpp"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

namespace quorin::services {
namespace {

constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
constexpr const char* kNotConfigured = "the update service is not configured in this build (no endpoint or key)";

// Runs `task` on the thread that iterates the default main context (the window's). An idle source, not
// g_main_context_invoke: from a worker that one may run the task right there when the context is free.
void onMainThread(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

std::optional<std::string> imagePath() {
    const char* value = g_getenv("APPIMAGE");
    if (value == nullptr || *value == '\0' || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
    return std::string(value);
}

}  // namespace

struct UpdaterService::State {
    UpdaterSettings settings;
    GObjectPtr<GTlsDatabase> trusted;
    std::atomic<bool> installing = false;
};

UpdaterService::UpdaterService(UpdaterSettings settings) : state_(std::make_shared<State>()) {
    if (settings.trusted != nullptr) state_->trusted.reset(G_TLS_DATABASE(g_object_ref(settings.trusted)));
    state_->settings = std::move(settings);
    // An install that was cut short (power, kill) leaves its temporary file beside the image.
    if (std::optional<std::string> image = imagePath()) {
        if (int removed = updater::removeStaleStagedImages(*image); removed > 0) {
            std::fprintf(stderr, "terminal-app: updater: removed %d unfinished update file(s) beside %s\n", removed,
                         image->c_str());
        }
    }
}

UpdaterService::~UpdaterService() = default;

std::string UpdaterService::machineArchitecture() {
    utsname name{};
    return ::uname(&name) == 0 ? name.machine : "";
}

bool UpdaterService::configured() const {
    return !state_->settings.endpoint.empty() && !state_->settings.publicKey.empty();
}

const std::string& UpdaterService::currentVersion() const { return state_->settings.currentVersion; }

void UpdaterService::check(std::function<void(updater::Outcome<std::optional<updater::Release>>)> done) {
    using Result = updater::Outcome<std::optional<updater::Release>>;
    if (!configured()) return onMainThread([done = std::move(done)] { done(Result::failure(kNotConfigured)); });
    std::thread([state = state_, done = std::move(done)]() mutable {
        updater::HttpsClient client(state->trusted.get());
        updater::Outcome<std::string> text = client.fetchText(state->settings.endpoint, kMaxManifestBytes);
        Result result = text ? updater::readManifest(*text.value, state->settings.architecture,
                                                     state->settings.currentVersion)
                             : Result::failure("cannot fetch the update manifest: " + text.error);
        onMainThread([done = std::move(done), result = std::move(result)] { done(result); });
    }).detach();
}

void UpdaterService::downloadAndInstall(const updater::Release& release, std::function<void(nlohmann::json)> onEvent,
                                        std::function<void(std::string)> done) {
    auto fail = [&done](std::string error) {
        onMainThread([done = std::move(done), error = std::move(error)] { done(error); });
    };
    if (!configured()) return fail(kNotConfigured);
    std::optional<std::string> image = imagePath();
    if (!image) return fail("APPIMAGE is not set: this terminal does not run from an application image it can replace");
    updater::Outcome<updater::PublicKey> key = updater::parsePublicKey(state_->settings.publicKey);
    if (!key) return fail(key.error);
    if (state_->installing.exchange(true)) return fail("an update is already being installed");

    auto events = std::make_shared<std::function<void(nlohmann::json)>>(std::move(onEvent));
    std::thread([state = state_, release, key = *key.value, image = *image, events, done = std::move(done)]() mutable {
        auto send = [events](nlohmann::json event) {
            onMainThread([events, event = std::move(event)] { (*events)(event); });
        };
        updater::InstallEvents installEvents{
            .started =
                [&](std::optional<std::uint64_t> length) {
                    send({{"event", "Started"},
                          {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
                },
            .progress = [&](std::uint64_t bytes) { send({{"event", "Progress"}, {"data", {{"chunkLength", bytes}}}}); },
            .finished = [&] { send({{"event", "Finished"}}); },
        };
        updater::HttpsClient client(state->trusted.get());
        std::string error = updater::installRelease(client, release, key, image, installEvents);
        state->installing = false;
        onMainThread([done = std::move(done), error = std::move(error)] { done(error); });
    }).detach();
}

}  // namespace quorin::services
