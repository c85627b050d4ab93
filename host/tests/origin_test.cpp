/*
 * Checks which URIs `isLocalOrigin` takes for the terminal's own UI, with near misses in scheme,
 * host, port and user part.
 */
#include "webview/origin.hpp"

#include <gtest/gtest.h>

namespace quorin::webview {
namespace {

// The text is compared as written, without decoding or case folding: "local%68ost" would decode to
// "localhost" and is still refused. After the host only the end, "/", "?" or "#" may follow, so
// even a bare ":" fails.
TEST(LocalOrigin, AcceptsOnlyTheUisSchemeAndHostExactly) {
    struct Case {
        const char* uri;
        bool local;
    } cases[] = {
        {"terminal://localhost/", true},
        {"terminal://localhost/home", true},
        {"terminal://localhost/_app/immutable/entry/start.js?v=1#x", true},
        {"terminal://localhost", true},
        {"terminal://localhost?x", true},
        {"terminal://localhost#x", true},
        {"terminal://local%68ost/", false},
        {"terminal://%6cocalhost/", false},
        {"terminal://localhost:/", false},
        {"TERMINAL://localhost/", false},
        {"terminal://localhost.evil.example/", false},
        {"terminal://localhostx/", false},
        {"terminal://evil/localhost/", false},
        {"terminal://user@localhost/", false},
        {"terminal://localhost:8080/", false},
        {"terminalx://localhost/", false},
        {"http://localhost/", false},
        {"https://localhost:8888/", false},
        {"about:blank", false},
        {"data:text/html,terminal://localhost/", false},
        {"terminal:/localhost/", false},
        {"", false},
        {nullptr, false},
    };
    // Streaming a null `const char*` is undefined, hence the substitute text.
    for (const Case& c : cases) EXPECT_EQ(isLocalOrigin(c.uri), c.local) << (c.uri ? c.uri : "(null)");
}

}  // namespace
}  // namespace quorin::webview
