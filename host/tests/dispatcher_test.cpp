#include "bridge/dispatcher.hpp"
#include "bridge/frame_key.hpp"
#include "config.hpp"
#include "testing/recording_bridge.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorin::bridge {
namespace {

using testing::recordedReply;

class DispatcherTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so `port` has to stay above the
    // dispatcher that is given it.
    std::shared_ptr<testing::RecordingPort> port = std::make_shared<testing::RecordingPort>();
    Dispatcher dispatcher{config::permissionTable(), port};
    // Local UI, window "main", page 7: the stream test expects that 7 again as `page` on what
    // reaches the port.
    const Caller local{true, "main", 7};

    // Returns the answer after `dispatch` is done. The handlers in these tests answer, throw or
    // drop the call before returning, so the callers read it without turning a main loop.
    std::shared_ptr<testing::Answer> call(std::string_view wire, const Caller& caller) {
        auto [reply, answer] = recordedReply();
        dispatcher.dispatch(caller, wire, reply);
        return answer;
    }
    std::shared_ptr<testing::Answer> call(std::string_view wire) { return call(wire, local); }
};

TEST_F(DispatcherTest, AnswersEveryWireFormWithAResultOrAClearError) {
    dispatcher.addCommand("echo", [](const Call& c) { c.reply().resolve(c.args()); });
    dispatcher.addCommand("nothing", [](const Call& c) { c.reply().resolve(); });
    dispatcher.addCommand("throws", [](const Call&) { throw std::runtime_error("disk full"); });
    // A row has either a result or an error, and the null one tells the loop which to check.
    // Missing and null arguments both reach the handler as an empty record, while a list or a
    // string is refused before it runs.
    struct Case {
        const char* wire;
        const char* result;  // JSON text, or nullptr when the call fails
        const char* error;   // part of the error text
    } cases[] = {
        {R"({"cmd":"echo","args":{"a":[1,"ü"]}})", R"({"a":[1,"ü"]})", nullptr},
        {R"({"cmd":"echo"})", "{}", nullptr},
        {R"({"cmd":"echo","args":null})", "{}", nullptr},
        {R"({"cmd":"nothing","args":{}})", "null", nullptr},
        {R"({"cmd":"throws","args":{}})", nullptr, "throws failed: disk full"},
        {R"({"cmd":"missing","args":{}})", nullptr, "missing not found"},
        {R"({"cmd":"plugin:websocket|connect","args":{"url":"ws://x"}})", nullptr, "not allowed"},
        {R"({"cmd":"echo","args":[1]})", nullptr, "echo: the arguments are not a record"},
        {R"({"cmd":"echo","args":"x"})", nullptr, "not a record"},
        {R"({"cmd":7,"args":{}})", nullptr, "malformed host call"},
        {R"({"args":{}})", nullptr, "malformed host call"},
        {R"(["echo",{}])", nullptr, "malformed host call"},
        {R"("echo")", nullptr, "malformed host call"},
        {R"({"cmd":"echo",)", nullptr, "malformed host call"},
        {"{\"cmd\":\"echo\",\"args\":{\"a\":\"\xff\"}}", nullptr, "malformed host call"},
        {"", nullptr, "malformed host call"},
    };
    for (const Case& c : cases) {
        const auto answer = call(c.wire);
        // Counted for failures too: a refusal or a throwing handler must answer once, neither
        // leaving the page waiting nor answering twice.
        EXPECT_EQ(answer->answers, 1) << c.wire;
        if (c.result != nullptr) {
            // If the call fails unexpectedly, its error text stands in for the result, so the
            // mismatch shows the reason.
            EXPECT_EQ(answer->result.value_or("(failed: " + answer->error.value_or("") + ")"), c.result) << c.wire;
        } else {
            // An assertion, because the next line dereferences the error.
            ASSERT_TRUE(answer->error) << c.wire;
            EXPECT_NE(answer->error->find(c.error), std::string::npos) << c.wire << ": " << *answer->error;
        }
    }
}

// `depth` nested lists.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An echo call whose text is exactly `size` bytes long.
std::string callOfSize(std::size_t size) {
    // The frame without its payload is 30 bytes, so a size of 65536 gets 65506 times "x". A size
    // below 30 would wrap the unsigned subtraction.
    const std::string frame = R"({"cmd":"echo","args":{"p":""}})";
    return R"({"cmd":"echo","args":{"p":")" + std::string(size - frame.size(), 'x') + R"("}})";
}

TEST_F(DispatcherTest, RefusesMessagesOverTheLimitsAndAnswersTheNextCall) {
    int runs = 0;
    dispatcher.addCommand("echo", [&](const Call& c) { ++runs, c.reply().resolve(nullptr); });
    // The call's object and its arguments are two levels of the limit.
    const auto withDepth = [](std::size_t depth) { return R"({"cmd":"echo","args":{"a":)" + nested(depth - 2) + "}}"; };
    // For depth 32, `withDepth` nests 30 lists inside the two records. The unclosed row is exactly
    // at the size limit, so it can only be refused for its depth, and that before the parser
    // reaches the missing end. The 600 KB row breaks both limits and must name the size, which
    // shows that the size is checked first.
    struct Case {
        const char* name;
        std::string wire;
        const char* error;  // part of the refusal, nullptr when the call runs
    } cases[] = {
        {"at the depth limit", withDepth(kMessageLimits.maxDepth), nullptr},
        {"one level deeper", withDepth(kMessageLimits.maxDepth + 1), "nested deeper than 32 levels"},
        {"65,536 levels deep, unclosed", std::string(kMessageLimits.maxBytes, '['), "nested deeper"},
        {"at the size limit", callOfSize(kMessageLimits.maxBytes), nullptr},
        {"one byte larger", callOfSize(kMessageLimits.maxBytes + 1), "larger than 65536 bytes"},
        {"600 KB deep", withDepth(300'000), "larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        // The follow-up call at the end of the loop also runs the handler, so the count has to
        // start again for each row.
        runs = 0;
        const auto answer = call(c.wire);
        EXPECT_EQ(answer->answers, 1) << c.name;
        EXPECT_EQ(runs, c.error == nullptr ? 1 : 0) << c.name;
        if (c.error != nullptr) {
            ASSERT_TRUE(answer->error) << c.name;
            EXPECT_NE(answer->error->find(c.error), std::string::npos) << c.name << ": " << *answer->error;
        }
        // A refusal must leave nothing behind in the dispatcher that would spoil the next call.
        EXPECT_EQ(call(R"({"cmd":"echo"})")->result, "null") << "the call after " << c.name;
    }
}

TEST_F(DispatcherTest, DecidesThePermissionBeforeLookingAtTheArguments) {
    // Refused by name, whatever the arguments are: a page learns nothing about their handling.
    for (const char* wire : {R"({"cmd":"plugin:websocket|connect","args":[1]})",
                             R"({"cmd":"plugin:websocket|connect","args":"x"})"}) {
        const auto answer = call(wire);
        ASSERT_TRUE(answer->error) << wire;
        EXPECT_NE(answer->error->find("not allowed"), std::string::npos) << *answer->error;
    }
    // This URL would fail the opener's scope as well. The expected text is the one for a missing
    // permission, so the caller is judged before the URL.
    const auto remote = call(R"({"cmd":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}})", Caller{false, "main"});
    ASSERT_TRUE(remote->error);
    EXPECT_NE(remote->error->find("no permission grants it"), std::string::npos) << *remote->error;
}

TEST(FrameKey, LetsThroughOnlyCallsThatCarryIt) {
    const std::string key = newFrameKey();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_NE(key, newFrameKey());
    const std::string call = R"({"cmd":"plugin:app|version"})";
    // A message passes only as the whole key, one line feed and then the call. The last-digit row
    // swaps "0" for "1" and any other digit for "0", so it differs from the key whatever was
    // generated.
    struct Case {
        const char* name;
        std::string message;
        bool passes;
    } cases[] = {
        {"the key, a line feed, the call", key + "\n" + call, true},
        {"the call alone", call, false},
        {"another key", newFrameKey() + "\n" + call, false},
        {"the key without a line feed", key + call, false},
        {"a prefix of the key", key.substr(0, 31) + "\n" + call, false},
        // Found by fuzzing while the key was compared byte by byte up to the first difference.
        {"the key but its last digit", key.substr(0, 31) + (key.back() == '0' ? "1" : "0") + "\n" + call, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        // On success only the call is returned, with the key and the line feed removed.
        const auto wire = mainFrameCall(c.message, key);
        EXPECT_EQ(wire.has_value(), c.passes) << c.name;
        if (c.passes && wire) {
            EXPECT_EQ(*wire, call) << c.name;
        }
    }
    // With an empty key this message does begin with key and line feed, so a plain prefix
    // comparison would let it through. An empty key has to match nothing.
    EXPECT_FALSE(mainFrameCall("\n" + call, ""));
}

TEST(FrameKey, TellsAMessageTooLongForAnyCallByItsLengthAlone) {
    const std::string key = newFrameKey();
    const std::size_t longest = key.size() + 1 + kMessageLimits.maxBytes;
    struct Case {
        const char* name;
        double length;
        bool tooLong;
    } cases[] = {
        {"empty", 0, false},
        {"the key, a line feed and the largest call", static_cast<double>(longest), false},
        {"one unit more", static_cast<double>(longest + 1), true},
        {"200 MB", 200e6, true},
        {"no number", std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(longerThanMainFrameCall(c.length, key, kMessageLimits.maxBytes), c.tooLong) << c.name;
    }
}

TEST_F(DispatcherTest, RunsNothingForAPageThatIsNotTheLocalUi) {
    int runs = 0;
    dispatcher.addCommand("toggle_fullscreen", [&](const Call& c) { ++runs, c.reply().resolve(); });
    dispatcher.addServiceCommand("app", "version", [&](const Call& c) { ++runs, c.reply().resolve("43.7.0"); });
    // Each caller below fails one half of the rule: the first is not local, the second is local
    // but in another window.
    for (const char* wire : {R"({"cmd":"toggle_fullscreen"})", R"({"cmd":"plugin:app|version"})"}) {
        EXPECT_TRUE(call(wire, Caller{false, "main"})->error) << wire;
        EXPECT_TRUE(call(wire, Caller{true, "other"})->error) << wire;
    }
    EXPECT_EQ(runs, 0);
    // The same command runs for the local main window, so the refusals above were due to the
    // caller and not to a missing registration.
    EXPECT_EQ(call(R"({"cmd":"plugin:app|version"})")->result, "\"43.7.0\"");
}

TEST_F(DispatcherTest, RefusesToRegisterACommandTwice) {
    dispatcher.addServiceCommand("updater", "check", [](const Call&) {});
    // A second handler under a taken name throws instead of silently replacing the first.
    EXPECT_THROW(dispatcher.addServiceCommand("updater", "check", [](const Call&) {}), std::logic_error);
    dispatcher.addCommand("toggle_devtools", [](const Call&) {});
    EXPECT_THROW(dispatcher.addCommand("toggle_devtools", [](const Call&) {}), std::logic_error);
}

TEST(Reply, ReachesThePageExactlyOnce) {
    {
        auto [reply, answer] = recordedReply();
        // Copies share one answered state: once the copy has resolved with 1, the original's
        // reject and resolve are ignored.
        const Reply copy = reply;
        copy.resolve(1);
        reply.reject("late");
        reply.resolve(2);
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->result, "1");
    }
    // Holds the answer beyond the block. The last `Reply` goes at the end of the block unanswered,
    // and that must itself send an error, or the page would wait for good.
    std::shared_ptr<testing::Answer> forgotten;
    {
        auto [reply, answer] = recordedReply();
        forgotten = answer;
    }
    EXPECT_EQ(forgotten->answers, 1);
    EXPECT_EQ(forgotten->error, "the host command ended without an answer");
}

TEST(Reply, FromAWorkerThreadArrivesOnTheMainLoop) {
    GMainContext* main = g_main_context_default();
    // While this thread owns the default context no other thread can run it, so the worker's
    // answer has to wait for the iterations below.
    ASSERT_TRUE(g_main_context_acquire(main));
    auto [reply, answer] = recordedReply();
    // Joined before the count is read: the worker has finished by then, so a count of 0 means the
    // answer is queued and not merely late.
    std::thread([reply = reply] { reply.resolve("done"); }).join();
    EXPECT_EQ(answer->answers, 0) << "answered on the worker thread";
    // Runs whatever is ready without blocking and stops once nothing is left.
    while (g_main_context_iteration(main, FALSE)) {
    }
    g_main_context_release(main);
    EXPECT_EQ(answer->result, "\"done\"");
}

TEST_F(DispatcherTest, StreamsToTheChannelArgumentWithIndicesAndAnEndMarker) {
    dispatcher.addCommand("stream", [](const Call& c) {
        const auto channel = c.channel("onEvent");
        if (!channel) {
            c.reply().reject("no channel");
            return;
        }
        // Messages are numbered from 0 and the end marker takes the next number, here 2. What
        // follows `end` is dropped, so the port sees three calls and not five.
        channel->send({{"event", "Started"}});
        channel->send({{"event", "Progress"}, {"data", {{"chunkLength", 10}}}});
        channel->end();
        channel->send("after the end");
        channel->end();
        c.reply().resolve();
    });
    EXPECT_EQ(call(R"({"cmd":"stream","args":{"onEvent":"__CHANNEL__:12"}})")->result, "null");
    ASSERT_EQ(port->calls.size(), 3u);
    for (const auto& sent : port->calls) {
        EXPECT_EQ(sent.page, 7u);
        EXPECT_EQ(sent.callbackId, 12);
    }
    EXPECT_EQ(port->calls[0].argument, (Json{{"index", 0}, {"message", {{"event", "Started"}}}}));
    EXPECT_EQ(port->calls[1].argument["index"], 1);
    EXPECT_EQ(port->calls[2].argument, (Json{{"index", 2}, {"end", true}}));

    // The number must directly follow the exact prefix and run to the end of the string: a missing
    // number, a sign, a space or a trailing letter gives no channel, as does a value that is not a
    // string.
    for (const char* argument : {R"("__CHANNEL__:")", R"("__CHANNEL__:-1")", R"("__CHANNEL__:1x")", R"("__CHANNEL__: 1")",
                                 R"("channel:1")", "12", "null"}) {
        const std::string wire = std::string(R"({"cmd":"stream","args":{"onEvent":)") + argument + "}}";
        EXPECT_EQ(call(wire)->error, "no channel") << argument;
    }
    EXPECT_EQ(call(R"({"cmd":"stream","args":{}})")->error, "no channel");
}

TEST(ResourceTable, HandsOutNumbersAndKnowsWhatEachHolds) {
    ResourceTable table;
    const auto first = table.add(std::make_shared<std::string>("update"));
    const auto second = table.add(std::make_shared<int>(3));
    // 0 is never expected as a handle.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(*table.get<std::string>(first), "update");
    // A wrong type yields null and leaves the entry in place, as the successful `close` on the
    // next line shows.
    EXPECT_EQ(table.get<int>(first), nullptr) << "a resource of another type";
    EXPECT_TRUE(table.close(first));
    // The number is unknown after the first close, so closing again reports false; the other
    // resource stays reachable.
    EXPECT_FALSE(table.close(first));
    EXPECT_EQ(table.get<std::string>(first), nullptr);
    EXPECT_EQ(*table.get<int>(second), 3);
}

}  // namespace
}  // namespace quorin::bridge
