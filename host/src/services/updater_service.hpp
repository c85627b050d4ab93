#pragma once

#include "updater/failure.hpp"
#include "updater/manifest.hpp"
#include "updater/release_check.hpp"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorin::services {

struct UpdaterSettings {
    std::string endpoint;        // HTTPS URL of the manifest
    std::string publicKey;       // Base64 of the minisign public key file
    std::string currentVersion;  // of the running host
    std::string architecture;    // the manifest's package key for this machine
    GTlsDatabase* trusted = nullptr;  // test builds only: the one authority to trust instead of the system's
};

// The work behind the update service's commands: network, hashing and file work run on worker threads,
// every answer and event is delivered on the main thread.
class UpdaterService {
public:
    explicit UpdaterService(UpdaterSettings settings);
    ~UpdaterService();

    const std::string& currentVersion() const;

    // Fetches the signed manifest and tells what it offers this host.
    using CheckResult = updater::CheckResult;
    void check(std::function<void(CheckResult)> done);

    // Installs `release` over the image named by APPIMAGE. Streams {event, data} records (Started,
    // Progress, Finished) to `onEvent`; `done` gets none once installed, else the failure. Cancelling
    // `cancel` stops the download, and nothing is installed.
    void downloadAndInstall(const updater::Release& release, GCancellable* cancel,
                            std::function<void(nlohmann::json)> onEvent,
                            std::function<void(std::optional<updater::Failure>)> done);

    // The machine's package key in the manifest ("aarch64", "x86_64").
    static std::string machineArchitecture();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorin::services
