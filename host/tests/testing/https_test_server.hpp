#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace quorin::testing {

// An HTTPS server on 127.0.0.1 that answers each path as told, on a thread of its own.
class HttpsTestServer {
public:
    struct Response {
        unsigned status = 200;
        std::string body;
        std::string location;                       // for redirects
        std::size_t cutAfter = std::string::npos;   // drop the connection after this many body bytes
        bool chunked = false;                       // no Content-Length
        bool hold = false;                          // after `cutAfter` bytes, keep the connection open and silent

        static Response ok(std::string body) { return {200, std::move(body), {}, std::string::npos, false, false}; }
        static Response failing(unsigned code) { return {code, {}, {}, std::string::npos, false, false}; }
        static Response redirect(unsigned code, std::string to) {
            return {code, {}, std::move(to), std::string::npos, false, false};
        }
        static Response cut(std::string body, std::size_t after) { return {200, std::move(body), {}, after, false, false}; }
        static Response held(std::string body, std::size_t after) { return {200, std::move(body), {}, after, false, true}; }
        static Response chunkedBody(std::string body) { return {200, std::move(body), {}, std::string::npos, true, false}; }
    };

    HttpsTestServer(const std::string& certificateFile, const std::string& keyFile);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    void serve(const std::string& path, Response response);
    std::string url(const std::string& path) const;
    int requestCount() const;
    // Body bytes written by the last cut or held response.
    std::size_t bytesSent() const;

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    SoupServer* server_ = nullptr;
    std::thread thread_;
    unsigned port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Response> responses_;
    int requests_ = 0;
    std::size_t bytesSent_ = 0;
    std::vector<GIOStream*> held_;  // server thread only
};

}  // namespace quorin::testing
