/*
 * Answers the page's picture requests: handle() sorts a path into cancellation, picture or
 * neither, parses the fields, and gives a picture job to the pool with a callback that finishes
 * the WebKit request later. Immediate replies and the pool's answers both pass through answer(). A
 * reference to the request travels with the job, since the reply may come after handle() has
 * returned.
 */
#include "webview/picture_endpoint.hpp"

#include "glib_ptr.hpp"
#include "webview/scheme_response.hpp"

#include <string>

namespace quorin::webview {

namespace {

// The request's fields, form-encoded in its X-Picture-Query header; empty without one.
std::string_view queryOf(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* query = headers != nullptr ? soup_message_headers_get_one(headers, "X-Picture-Query") : nullptr;
    // The view points into the request's own headers, so it must not be used once the request is
    // gone.
    return query != nullptr ? query : "";
}

const char* reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 409: return "Conflict";
        case 413: return "Content Too Large";
        // Any status without a case above reads "Bad Gateway", so a new status needs its own case
        // here.
        default: return "Bad Gateway";
    }
}

void answer(WebKitURISchemeRequest* request, pictures::PictureAnswer answer) {
    if (answer.cancelled) {
        finishWithError(request, G_IO_ERROR_CANCELLED, "picture no longer wanted");
        return;
    }
    ExtraHeaders extra;
    if (answer.natural) {
        extra.emplace_back("X-Natural-Width", std::to_string(answer.natural->width));
        extra.emplace_back("X-Natural-Height", std::to_string(answer.natural->height));
    }
    // The vector moves to the heap so that the GBytes can use its buffer without a copy. It is
    // deleted with the last reference to the bytes, which the response stream may hold beyond this
    // function.
    auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
    finishResponse(request, answer.status, reasonOf(answer.status), bytes, answer.contentType.c_str(),
                   g_bytes_get_size(bytes), {}, extra);
}

void answerText(WebKitURISchemeRequest* request, int status, std::string_view message) {
    pictures::PictureAnswer reply;
    reply.status = status;
    reply.body.assign(message.begin(), message.end());
    answer(request, std::move(reply));
}

}  // namespace

PictureEndpoint::PictureEndpoint() : pool_(pictures::fetchOverHttp) {}

bool PictureEndpoint::handle(WebKitURISchemeRequest* request, std::string_view path) {
    if (path == "/picture/cancel") {
        const auto id = pictures::parseCancelQuery(queryOf(request));
        // A well-formed id is answered with 200 whatever cancel() finds, so a late cancellation is
        // no error for the page.
        if (id) pool_.cancel(*id);
        answerText(request, id ? 200 : 400, id ? "" : "malformed cancellation\n");
        return true;
    }
    if (path != "/picture") return false;
    auto parsed = pictures::parsePictureQuery(queryOf(request));
    if (!parsed) {
        answerText(request, 400, "malformed picture request\n");
        return true;
    }
    // The request stays alive until its picture is answered or called off.
    GObjectPtr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    // From here the raw pointer carries the reference. Either the callback or the refusal branch
    // below takes it back, so this counts on start() not running the callback when it returns
    // false.
    auto* owner = held.release();
    const bool started = pool_.start(std::move(*parsed), [owner](pictures::PictureAnswer reply) {
        GObjectPtr<WebKitURISchemeRequest> request(owner);
        answer(request.get(), std::move(reply));
    });
    if (!started) {
        GObjectPtr<WebKitURISchemeRequest> request(owner);
        answerText(request.get(), 409, "picture id in use\n");
    }
    return true;
}

}  // namespace quorin::webview
