#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace quorin::bridge {

using Json = nlohmann::json;

// The transport's end of one page call; called once, on the main thread.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void resolve(const std::string& json) = 0;     // the page's promise fulfils with this JSON value
    virtual void reject(const std::string& message) = 0;   // the page's promise rejects with this text
};

// Answers one call from the page. Copies share the call: the first answer counts, later ones are
// dropped. Safe to keep and to answer from any thread; the answer reaches the page on the main
// thread. A call whose last copy goes away unanswered fails with a text that says so.
class Reply {
public:
    explicit Reply(std::shared_ptr<ReplySink> sink);

    void resolve(const Json& result = nullptr) const;
    void reject(const std::string& message) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorin::bridge
