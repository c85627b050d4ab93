/*
 * Parses a channel argument from the page and sends numbered messages back through the page port.
 * Copies of a Channel share one State, whose mutex guards the index and the ended flag. Each
 * message is posted to the main thread, where the port makes the actual call.
 */
#include "bridge/channel.hpp"

#include "bridge/main_thread.hpp"

#include <charconv>
#include <mutex>
#include <string>
#include <string_view>

namespace quorin::bridge {

namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

}  // namespace

struct Channel::State {
    std::shared_ptr<PagePort> port;
    std::uint64_t page;
    std::int64_t callbackId;
    std::mutex mutex;  // keeps an index and its place in the main loop's queue together
    std::int64_t nextIndex = 0;
    bool ended = false;

    void post(Json argument) {
        // The task holds its own copies, including a share of the port, so it can run after the
        // last Channel is gone.
        onMainThread([port = port, page = page, id = callbackId, argument = std::move(argument)] {
            port->callBack(page, id, argument);
        });
    }
};

Channel::Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::optional<Channel> Channel::from(const Json& argument, std::shared_ptr<PagePort> port, std::uint64_t page) {
    if (!argument.is_string()) return std::nullopt;
    const std::string& text = argument.get_ref<const std::string&>();
    if (!text.starts_with(kChannelPrefix)) return std::nullopt;
    const char* first = text.data() + kChannelPrefix.size();
    const char* last = text.data() + text.size();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(first, last, id);
    // The id must be digits to the very end: "__CHANNEL__:7" is accepted, "__CHANNEL__:7x" and
    // "__CHANNEL__:-1" are not.
    if (error != std::errc() || end != last || first == last || id < 0) return std::nullopt;
    auto state = std::make_shared<State>();
    state->port = std::move(port);
    state->page = page;
    state->callbackId = id;
    return Channel(std::move(state));
}

void Channel::send(const Json& message) const {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    // Posting under the lock keeps queue order equal to index order when several threads send.
    state_->post({{"index", state_->nextIndex++}, {"message", message}});
}

void Channel::end() const {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    state_->ended = true;
    // The marker takes the next free index: after messages 0 and 1 it carries 2. Later sends and
    // ends return without posting.
    state_->post({{"index", state_->nextIndex}, {"end", true}});
}

}  // namespace quorin::bridge
