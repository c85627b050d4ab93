/*
 * Hands the first answer to a page call to its sink on the main thread. Copies of a Reply share
 * one State, whose flag settles which answer wins; if the last copy goes with the flag unset, the
 * State's destructor rejects the call.
 */
#include "bridge/reply.hpp"

#include "bridge/main_thread.hpp"

#include <atomic>

namespace quorin::bridge {

struct Reply::State {
    std::shared_ptr<ReplySink> sink;
    std::atomic<bool> answered = false;

    explicit State(std::shared_ptr<ReplySink> s) : sink(std::move(s)) {}

    ~State() {
        if (!answered) {
            // The task takes over the sink, since this State is gone by the time an idle source
            // runs it.
            onMainThread([sink = std::move(sink)] { sink->reject("the host command ended without an answer"); });
        }
    }

    // exchange returns the old value, so of two threads answering at once only the one that reads
    // false gets true.
    bool claim() { return !answered.exchange(true); }
};

Reply::Reply(std::shared_ptr<ReplySink> sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Reply::resolve(const Json& result) const {
    if (!state_->claim()) return;
    // Invalid UTF-8 in a text becomes U+FFFD instead of an exception here.
    onMainThread([sink = state_->sink, json = result.dump(-1, ' ', false, Json::error_handler_t::replace)] {
        sink->resolve(json);
    });
}

void Reply::reject(const std::string& message) const {
    if (!state_->claim()) return;
    onMainThread([sink = state_->sink, message] { sink->reject(message); });
}

}  // namespace quorin::bridge
