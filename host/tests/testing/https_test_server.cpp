/*
 * Runs a libsoup server on its own thread and GLib main context, so a test can block in a download
 * while the server still answers. The constructor waits until the thread reports its port; the
 * destructor asks the loop to quit and joins the thread, which does all the GLib cleanup itself.
 * In between, the test thread fills the response table and reads the counters while handle() uses
 * them on the server thread, so both sides take the mutex.
 */
#include "testing/https_test_server.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <future>

namespace quorin::testing {

HttpsTestServer::HttpsTestServer(const std::string& certificateFile, const std::string& keyFile) {
    std::promise<unsigned> started;
    thread_ = std::thread([&, this] {
        context_ = g_main_context_new();
        // Must come before the server is created and listens, since libsoup attaches its sources
        // to the thread's default context. Otherwise this loop would run without seeing any
        // connection.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GTlsCertificate) certificate =
            g_tls_certificate_new_from_files(certificateFile.c_str(), keyFile.c_str(), &error);
        unsigned port = 0;
        if (certificate != nullptr) {
            server_ = soup_server_new("tls-certificate", certificate, nullptr);
            soup_server_add_handler(server_, nullptr, handle, this, nullptr);
            // Port 0 lets the system pick a free port, which is then read back from the server's
            // URI.
            if (soup_server_listen_local(server_, 0,
                                         static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS |
                                                                              SOUP_SERVER_LISTEN_IPV4_ONLY),
                                         &error)) {
                GSList* uris = soup_server_get_uris(server_);
                port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
                g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
            }
        }
        // Port 0 also stands for a failed start: the loop is then skipped, and the destructor only
        // joins.
        if (port == 0) ADD_FAILURE() << "test server: " << (error ? error->message : "no port");
        started.set_value(port);
        if (port != 0) g_main_loop_run(loop_);
        // Held connections are closed only once the loop has ended, on the one thread that touches
        // `held_`.
        for (GIOStream* connection : held_) {
            g_io_stream_close(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_clear_object(&server_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    });
    port_ = started.get_future().get();
}

HttpsTestServer::~HttpsTestServer() {
    if (port_ != 0) {
        // Queued on the server's context instead of quitting directly: a quit that arrives before
        // g_main_loop_run() would be lost, while a queued one waits for the loop.
        g_main_context_invoke(context_, [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
    }
    thread_.join();
}

void HttpsTestServer::serve(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
}

std::string HttpsTestServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
}

std::size_t HttpsTestServer::bytesSent() const {
    std::lock_guard lock(mutex_);
    return bytesSent_;
}

int HttpsTestServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpsTestServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<HttpsTestServer*>(data);
    // A copy, so that serve() may replace the entry while this answer is being sent without the
    // lock.
    Response response;
    {
        std::lock_guard lock(self->mutex_);
        // Counted before the lookup, so a request answered with 404 counts too.
        ++self->requests_;
        auto it = self->responses_.find(path);
        if (it == self->responses_.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        response = it->second;
    }
    if (response.cutAfter != std::string::npos) {
        // Promise the whole body, send a part, then hang up or fall silent.
        GIOStream* connection = soup_server_message_steal_connection(message);
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
        // With a 614400-byte body and `cutAfter` 100000, the header promises 614400 bytes and
        // 100000 follow.
        std::string sent = head + response.body.substr(0, response.cutAfter);
        g_output_stream_write_all(g_io_stream_get_output_stream(connection), sent.data(), sent.size(), nullptr,
                                  nullptr, nullptr);
        g_output_stream_flush(g_io_stream_get_output_stream(connection), nullptr, nullptr);
        {
            std::lock_guard lock(self->mutex_);
            // Set after the write and flush, and clamped as substr() clamps when `cutAfter`
            // exceeds the body.
            self->bytesSent_ = std::min(response.cutAfter, response.body.size());
        }
        if (response.hold) {
            // The stolen connection is owned here; keeping the reference leaves it open until
            // shutdown.
            self->held_.push_back(connection);
            return;
        }
        g_io_stream_close(connection, nullptr, nullptr);
        g_object_unref(connection);
        return;
    }
    soup_server_message_set_status(message, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (!response.location.empty()) soup_message_headers_replace(headers, "Location", response.location.c_str());
    if (response.chunked) {
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        // The bytes must be copied, because `response` is gone when this handler returns and
        // libsoup sends the body afterwards.
        soup_message_body_append(body, SOUP_MEMORY_COPY, response.body.data(), response.body.size());
        soup_message_body_complete(body);
    } else {
        soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY, response.body.data(),
                                         response.body.size());
    }
}

}  // namespace quorin::testing
