#include "services/updater.hpp"

#include "glib_ptr.hpp"
#include "services/updater_service.hpp"

#include <memory>
#include <stdexcept>
#include <optional>
#include <string>

namespace quorin::services {
namespace {

using updater::Release;

bridge::Json textOrNull(const std::string& text) { return text.empty() ? bridge::Json() : bridge::Json(text); }

// The trust of the update download: the system's certificate store, or in a test build only its CA.
GObjectPtr<GTlsDatabase> trustedAuthority(const config::UpdateConfig& update) {
    if (update.testAuthority.empty()) return nullptr;
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GTlsDatabase> database(g_tls_file_database_new(std::string(update.testAuthority).c_str(), &error));
    if (!database) throw std::runtime_error(std::string("cannot read the update test CA: ") + error->message);
    return database;
}

}  // namespace

void registerUpdaterService(bridge::Dispatcher& dispatcher, const config::UpdateConfig& update,
                            std::string_view currentVersion) {
    if (!update.configured()) {
        for (const char* operation : {"check", "download", "install", "download_and_install"}) {
            dispatcher.addServiceCommand("updater", operation, [](const bridge::Call& call) {
                call.reply().reject("update service not configured: this build sets no update endpoint and key");
            });
        }
        return;
    }
    GObjectPtr<GTlsDatabase> trusted = trustedAuthority(update);
    auto service = std::make_shared<UpdaterService>(UpdaterSettings{
        .endpoint = std::string(update.endpoint),
        .publicKey = std::string(update.publicKey),
        .currentVersion = std::string(currentVersion),
        .architecture = UpdaterService::machineArchitecture(),
        .trusted = trusted.get(),
    });
    // The UI checks at start, hourly and whenever the dialog opens and never closes a handle: only the
    // newest one is kept.
    auto newest = std::make_shared<std::optional<bridge::ResourceTable::Rid>>();
    bridge::ResourceTable& resources = dispatcher.resources();

    dispatcher.addServiceCommand("updater", "check", [service, newest, &resources](const bridge::Call& call) {
        service->check([service, newest, &resources, reply = call.reply()](updater::Outcome<std::optional<Release>> offer) {
            if (!offer) return reply.reject(offer.error);
            if (*newest) resources.close(**newest);
            newest->reset();
            if (!offer.value->has_value()) return reply.resolve(nullptr);
            const Release& release = **offer.value;
            *newest = resources.add(std::make_shared<Release>(release));
            reply.resolve({{"rid", **newest},
                           {"available", true},
                           {"currentVersion", service->currentVersion()},
                           {"version", release.version},
                           {"date", textOrNull(release.published)},
                           {"body", textOrNull(release.notes)},
                           {"rawJson", release.manifest}});
        });
    });

    dispatcher.addServiceCommand("updater", "download_and_install", [service, &resources](const bridge::Call& call) {
        const auto rid = call.args().find("rid");
        std::shared_ptr<Release> release;
        if (rid != call.args().end() && rid->is_number_unsigned()) {
            release = resources.get<Release>(rid->get<bridge::ResourceTable::Rid>());
        }
        if (!release) return call.reply().reject("plugin:updater|download_and_install: no update handle " +
                                                 (rid == call.args().end() ? "given" : rid->dump()));
        std::optional<bridge::Channel> channel = call.channel("onEvent");
        if (!channel) return call.reply().reject("plugin:updater|download_and_install: onEvent is no channel");
        service->downloadAndInstall(
            *release, [channel = *channel](bridge::Json event) { channel.send(event); },
            [channel = *channel, reply = call.reply()](std::string error) {
                channel.end();
                if (error.empty()) return reply.resolve();
                g_printerr("terminal-app: update not installed: %s\n", error.c_str());
                reply.reject(error);
            });
    });

    // Granted, but this host never downloads without installing: the two steps exist only together.
    for (const char* operation : {"download", "install"}) {
        dispatcher.addServiceCommand("updater", operation, [operation](const bridge::Call& call) {
            call.reply().reject(std::string("plugin:updater|") + operation +
                                ": not offered by this host; use download_and_install");
        });
    }
}

}  // namespace quorin::services
