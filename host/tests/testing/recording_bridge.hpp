#pragma once

#include "bridge/channel.hpp"
#include "bridge/reply.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorin::testing {

// What the page received for one call.
struct Answer {
    int answers = 0;  // how many times the transport was told; exactly one is right
    std::optional<std::string> result;  // JSON text
    std::optional<std::string> error;
};

class RecordingSink : public bridge::ReplySink {
public:
    explicit RecordingSink(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
    void resolve(const std::string& json) override {
        ++answer_->answers;
        answer_->result = json;
    }
    void reject(const std::string& message) override {
        ++answer_->answers;
        answer_->error = message;
    }

private:
    std::shared_ptr<Answer> answer_;
};

// A reply whose answer lands in the returned record.
inline std::pair<bridge::Reply, std::shared_ptr<Answer>> recordedReply() {
    auto answer = std::make_shared<Answer>();
    return {bridge::Reply(std::make_shared<RecordingSink>(answer)), answer};
}

struct PageCall {
    std::uint64_t page;
    std::int64_t callbackId;
    bridge::Json argument;
};

class RecordingPort : public bridge::PagePort {
public:
    void callBack(std::uint64_t page, std::int64_t callbackId, const bridge::Json& argument) override {
        calls.push_back({page, callbackId, argument});
    }
    std::vector<PageCall> calls;
};

}  // namespace quorin::testing
