// A message as the page posts it, through the frame key check and the dispatcher up to the
// permission check and the command's handler, with the host's real permission table.
#include "bridge/dispatcher.hpp"
#include "bridge/frame_key.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace quorin::bridge;

class NoPage : public PagePort {
public:
    void callBack(std::uint64_t, std::int64_t, const Json&) override {}
};

class Discard : public ReplySink {
public:
    void resolve(const std::string&) override {}
    void reject(const std::string&) override {}
};

Dispatcher& dispatcher() {
    static Dispatcher instance = [] {
        Dispatcher d(quorin::config::permissionTable(), std::make_shared<NoPage>());
        // Handlers that use their arguments the way the host's do: read, copy back, take a channel.
        d.addCommand("toggle_fullscreen", [](const Call& call) { call.reply().resolve(call.args()); });
        d.addServiceCommand("opener", "open_url", [](const Call& call) { call.reply().resolve(call.args()); });
        d.addServiceCommand("updater", "download_and_install", [](const Call& call) {
            if (auto channel = call.channel("onEvent")) channel->end();
            call.reply().resolve();
        });
        return d;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string key = newFrameKey();
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    if (mainFrameCall(message, key)) __builtin_trap();  // no input can know the key
    const std::string keyed = key + "\n" + std::string(message);
    const auto wire = mainFrameCall(keyed, key);
    if (!wire || *wire != message) __builtin_trap();
    for (const Caller& caller : {Caller{true, "main", 1}, Caller{false, "main", 1}}) {
        dispatcher().dispatch(caller, *wire, Reply(std::make_shared<Discard>()));
    }
    return 0;
}
