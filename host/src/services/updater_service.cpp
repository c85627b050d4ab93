/*
 * Runs update checks and installs on detached worker threads and hands their answers and events
 * back through onMainThread. Each worker holds its own reference to the shared State, so it can
 * outlive the service object that started it. An install passes the image path, key and
 * cancellable to updater::installRelease, whose events drive a ProgressReport: the worker adds to
 * its byte counter, while its timer and the messages to the page belong to the main thread. The
 * `installing` flag in State admits one install at a time.
 */
#include "services/updater_service.hpp"

#include "bridge/main_thread.hpp"
#include "glib_ptr.hpp"
#include "updater/https_client.hpp"
#include "updater/install.hpp"
#include "updater/install_release.hpp"
#include "updater/release_check.hpp"
#include "updater/signature.hpp"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

namespace quorin::services {
namespace {

using bridge::onMainThread;

// An unset, empty or non-UTF-8 APPIMAGE counts as no image at all. The constructor then skips its
// clean-up and downloadAndInstall answers NotReplaceable.
std::optional<std::string> imagePath() {
    const char* value = g_getenv("APPIMAGE");
    if (value == nullptr || *value == '\0' || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
    return std::string(value);
}

// Streams a download's events to the page. The bytes received are summed and reported at most
// every 100 ms, from the main loop, so that the page sees progress also when the network stalls
// between two chunks, and never one event per chunk.
class ProgressReport {
public:
    explicit ProgressReport(std::function<void(nlohmann::json)> send) : send_(std::move(send)) {}
    ~ProgressReport() { stop(); }

    // The one member that both threads touch, hence atomic. The timer id and the reported sum have
    // no lock and rely on start, finish and stop running on the main thread.
    std::atomic<std::uint64_t> received = 0;  // written by the download's thread

    void start(std::optional<std::uint64_t> length) {
        // An unknown length is sent as a JSON null, so the key is present in either case.
        send_({{"event", "Started"}, {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
        // The timer holds a bare `this` and repeats until it is removed, so stop() has to run
        // before the object goes away; the destructor sees to that.
        timer_ = g_timeout_add(kIntervalMs, [](gpointer self) -> gboolean {
            static_cast<ProgressReport*>(self)->flush();
            return G_SOURCE_CONTINUE;
        }, this);
    }

    void finish() {
        // Stopping first sends the last Progress record, so that it precedes Finished.
        stop();
        send_({{"event", "Finished"}});
    }

    // Reports what is still unreported and ends the timer.
    void stop() {
        // Zero means not started or already stopped. This lets finish(), the final answer and the
        // destructor each call stop() without a second removal or a late Progress record.
        if (timer_ == 0) return;
        g_source_remove(timer_);
        timer_ = 0;
        flush();
    }

private:
    static constexpr guint kIntervalMs = 100;

    void flush() {
        // The counter is read once, so bytes that arrive while the record is being sent count
        // towards the next one. With 3000 reported and 5000 received, the record says 2000; with
        // nothing new, none is sent.
        std::uint64_t now = received.load();
        if (now == reported_) return;
        send_({{"event", "Progress"}, {"data", {{"chunkLength", now - reported_}}}});
        reported_ = now;
    }

    std::function<void(nlohmann::json)> send_;
    std::uint64_t reported_ = 0;
    guint timer_ = 0;
};

}  // namespace

// Shared by the service and its workers. The settings and the database are set in the constructor
// and only read afterwards, so they need no lock; `installing` changes later and is atomic.
struct UpdaterService::State {
    UpdaterSettings settings;
    GObjectPtr<GTlsDatabase> trusted;
    std::atomic<bool> installing = false;
};

UpdaterService::UpdaterService(UpdaterSettings settings) : state_(std::make_shared<State>()) {
    // Takes a reference of our own, which keeps the database alive for as long as a worker holds
    // the State.
    if (settings.trusted != nullptr) state_->trusted.reset(G_TLS_DATABASE(g_object_ref(settings.trusted)));
    state_->settings = std::move(settings);
    // An install that was cut short (power, kill) leaves its temporary file beside the image.
    if (std::optional<std::string> image = imagePath()) {
        // At this point the service cannot have started an install, so it does not delete a staged
        // file of its own that is still being written.
        if (int removed = updater::removeStaleStagedImages(*image); removed > 0) {
            std::fprintf(stderr, "terminal-app: updater: removed %d unfinished update file(s) beside %s\n", removed,
                         image->c_str());
        }
    }
}

UpdaterService::~UpdaterService() = default;

std::string UpdaterService::machineArchitecture() {
    // If uname fails the result is an empty string, not an error.
    utsname name{};
    return ::uname(&name) == 0 ? name.machine : "";
}

const std::string& UpdaterService::currentVersion() const { return state_->settings.currentVersion; }

void UpdaterService::check(std::function<void(CheckResult)> done) {
    // The key is parsed before a thread is started, so an unusable one costs no network access and
    // is reported as Setup.
    updater::Outcome<updater::PublicKey> key = updater::parsePublicKey(state_->settings.publicKey);
    if (!key) {
        return onMainThread([done = std::move(done), failure = updater::Failure{updater::FailureKind::Setup, key.error}] {
            done({std::nullopt, failure});
        });
    }
    // Copies what the check needs, so the worker owns its input.
    updater::ReleaseSource source{
        .endpoint = state_->settings.endpoint,
        .key = *key.value,
        .architecture = state_->settings.architecture,
        .currentVersion = state_->settings.currentVersion,
    };
    std::thread([state = state_, source = std::move(source), done = std::move(done)]() mutable {
        // The client makes blocking calls, so it is created and used on the worker. A null
        // database selects the system's certificate store.
        updater::HttpsClient client(state->trusted.get());
        CheckResult result = updater::checkForRelease(client, source, std::chrono::system_clock::now());
        onMainThread([done = std::move(done), result = std::move(result)] { done(result); });
    }).detach();
}

void UpdaterService::downloadAndInstall(const updater::Release& release, GCancellable* cancel,
                                        std::function<void(nlohmann::json)> onEvent,
                                        std::function<void(std::optional<updater::Failure>)> done) {
    using updater::Failure;
    using updater::FailureKind;
    // Moves `done` away, so it may be called once; each use below returns at once.
    auto fail = [&done](FailureKind kind, std::string detail) {
        onMainThread([done = std::move(done), failure = Failure{kind, std::move(detail)}] { done(failure); });
    };
    std::optional<std::string> image = imagePath();
    if (!image) {
        return fail(FailureKind::NotReplaceable,
                    "APPIMAGE is not set: this terminal does not run from an application image it can replace");
    }
    updater::Outcome<updater::PublicKey> key = updater::parsePublicKey(state_->settings.publicKey);
    if (!key) return fail(FailureKind::Setup, key.error);
    // exchange() returns the old value, so of two simultaneous calls just one sees false and goes
    // on. It comes after the image and key checks because their early returns would otherwise
    // leave the flag set.
    if (state_->installing.exchange(true)) return fail(FailureKind::Busy, "an update is already being installed");

    auto progress = std::make_shared<ProgressReport>(std::move(onEvent));
    // The worker keeps its own reference, so the caller may drop its one while the download runs.
    // `cancel` must not be null, as g_object_ref needs an object.
    GObjectPtr<GCancellable> stop(G_CANCELLABLE(g_object_ref(cancel)));
    std::thread([state = state_, release, key = *key.value, image = *image, progress, stop = std::move(stop),
                 done = std::move(done)]() mutable {
        // These callbacks borrow the worker's variables, but the closures they hand to the main
        // thread copy the `progress` pointer, since those may run after the worker has ended.
        updater::InstallEvents installEvents{
            .started =
                [&](std::optional<std::uint64_t> length) {
                    onMainThread([progress, length] { progress->start(length); });
                },
            .progress = [&](std::uint64_t bytes) { progress->received += bytes; },
            .finished = [&] { onMainThread([progress] { progress->finish(); }); },
        };
        updater::HttpsClient client(state->trusted.get());
        std::optional<Failure> failure = updater::installRelease(client, release, key, image, installEvents, stop.get());
        // Cleared before the answer is sent, so that a `done` which starts another install is not
        // refused as Busy.
        state->installing = false;
        onMainThread([progress, done = std::move(done), failure = std::move(failure)] {
            // After a failed or cancelled download finish() may not have run and the timer would
            // still be ticking. Stopping here puts the last Progress record before `done`.
            progress->stop();
            done(failure);
        });
    }).detach();
}

}  // namespace quorin::services
