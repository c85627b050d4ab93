#pragma once

#include "updater/manifest.hpp"
#include "updater/outcome.hpp"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <cstdint>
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

// The update service behind "plugin:updater|...": network, hashing and file work run on worker threads,
// every answer and event is delivered on the main thread.
class UpdaterService {
public:
    explicit UpdaterService(UpdaterSettings settings);
    ~UpdaterService();

    // Answers none (JSON null) when no strictly newer version is offered, else the update handle. Only the
    // newest handle is kept: a new check replaces it.
    void check(std::function<void(updater::Outcome<nlohmann::json>)> done);

    // Installs the release of handle `rid` over the image named by APPIMAGE. Streams {event, data} records
    // (Started, Progress, Finished) to `onEvent`; `done` gets an empty text once installed, else the failure.
    void downloadAndInstall(std::int64_t rid, std::function<void(nlohmann::json)> onEvent,
                            std::function<void(std::string)> done);

    // Whether the build set an endpoint and a key; without them every operation fails with a clear text.
    bool configured() const;

    // Forgets the handle `rid`; false when it is not the current one.
    bool release(std::int64_t rid);

    // The machine's package key in the manifest ("aarch64", "x86_64").
    static std::string machineArchitecture();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorin::services
