#include "services/updater.hpp"

#include "glib_ptr.hpp"
#include "services/updater_service.hpp"

#include <memory>
#include <stdexcept>
#include <optional>
#include <string>

namespace quorin::services {
namespace {

using updater::FailureKind;
using updater::Release;

// An update the page holds by its handle: the release and the switch that stops its download.
struct PendingUpdate {
    explicit PendingUpdate(Release offered) : release(std::move(offered)) {}
    Release release;
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    bool installing = false;
};

// Tells the page the operator's text and keeps the technical detail for the log.
void refuse(const bridge::Reply& reply, const updater::Failure& failure) {
    g_printerr("terminal-app: updater: %s\n", failure.detail.c_str());
    reply.reject(updater::operatorText(failure.kind));
}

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
                refuse(call.reply(), {FailureKind::Setup, "this build sets no update endpoint and key"});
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
    // newest one is kept, and the one being installed, which the page closes to cancel its download.
    auto newest = std::make_shared<std::optional<bridge::ResourceTable::Rid>>();
    bridge::ResourceTable& resources = dispatcher.resources();

    dispatcher.addServiceCommand("updater", "check", [service, newest, &resources](const bridge::Call& call) {
        service->check([service, newest, &resources, reply = call.reply()](UpdaterService::CheckResult found) {
            if (found.failure) return refuse(reply, *found.failure);
            if (*newest) {
                const auto previous = resources.get<PendingUpdate>(**newest);
                if (previous && !previous->installing) resources.close(**newest);
            }
            newest->reset();
            if (!found.release) return reply.resolve(nullptr);
            const Release& release = *found.release;
            auto pending = std::make_shared<PendingUpdate>(release);
            *newest = resources.add(pending, [pending] { g_cancellable_cancel(pending->cancel.get()); });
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
        std::shared_ptr<PendingUpdate> pending;
        if (rid != call.args().end() && rid->is_number_unsigned()) {
            pending = resources.get<PendingUpdate>(rid->get<bridge::ResourceTable::Rid>());
        }
        if (!pending) {
            return refuse(call.reply(), {FailureKind::Gone, "plugin:updater|download_and_install: no update handle " +
                                                                (rid == call.args().end() ? "given" : rid->dump())});
        }
        std::optional<bridge::Channel> channel = call.channel("onEvent");
        if (!channel) return call.reply().reject("plugin:updater|download_and_install: onEvent is no channel");
        if (pending->installing) return refuse(call.reply(), {FailureKind::Busy, "this update is already being installed"});
        pending->installing = true;
        service->downloadAndInstall(
            pending->release, pending->cancel.get(), [channel = *channel](bridge::Json event) { channel.send(event); },
            [channel = *channel, reply = call.reply(), &resources, rid = rid->get<bridge::ResourceTable::Rid>()](
                std::optional<updater::Failure> failure) {
                channel.end();
                // Installed or not, the handle has served: a new attempt starts with a new check.
                resources.close(rid);
                if (!failure) return reply.resolve();
                g_printerr("terminal-app: update not installed: %s\n", failure->detail.c_str());
                reply.reject(updater::operatorText(failure->kind));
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
