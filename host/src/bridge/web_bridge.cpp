#include "bridge/web_bridge.hpp"

#include "bridge/frame_key.hpp"
#include "bridge/page_script.hpp"
#include "webview/origin.hpp"

#include <limits>

namespace quorin::bridge {

namespace {

// Answers one message through WebKit; keeps the reply (and the page's context, for the result
// value) until then.
class ScriptReply : public ReplySink {
public:
    // Both objects are only lent for the length of the signal, while the answer may come long
    // after it, so each gets a reference here that the destructor gives back.
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~ScriptReply() override {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }

    void resolve(const std::string& json) override {
        // The value crosses as a JavaScript string holding JSON, which the page script's invoke
        // parses; the text "null" thus becomes null there.
        g_autoptr(JSCValue) value = jsc_value_new_string(context_, json.c_str());
        webkit_script_message_reply_return_value(reply_, value);
    }
    void reject(const std::string& message) override {
        webkit_script_message_reply_return_error_message(reply_, message.c_str());
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// The length of the string `value` in UTF-16 units, read without copying its text.
double stringLength(JSCValue* value) {
    g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
    return jsc_value_is_number(length) ? jsc_value_to_double(length) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

ViewPort::~ViewPort() {
    // view_ is null when nothing was attached or the view has already gone. Otherwise both
    // registrations must be undone, because each holds an address inside this object.
    if (view_ != nullptr) {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
}

void ViewPort::attach(WebKitWebView* view) {
    view_ = view;
    // GObject sets view_ to null when the view is disposed of, which is what the null checks
    // elsewhere rely on.
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
}

void ViewPort::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Commit is the moment the new document replaces the old one. The first load makes page_ 1;
    // when the second commits it becomes 2, and callbacks meant for page 1 are dropped from then
    // on.
    if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<ViewPort*>(self)->page_;
}

void ViewPort::callBack(std::uint64_t page, std::int64_t callbackId, const Json& argument) {
    // Drops the callback without a word when the view has gone, the page has been replaced or the
    // view shows another origin. The page number alone would not reveal the last case, since a
    // foreign page gets a number as well.
    if (view_ == nullptr || page != page_ || !webview::isLocalOrigin(webkit_web_view_get_uri(view_))) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    // The dictionary's keys become the parameters `id` and `json` of the function body below, so
    // the JSON is passed as data and needs no escaping as script source.
    g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_int64(callbackId));
    const std::string json = argument.dump(-1, ' ', false, Json::error_handler_t::replace);
    g_variant_builder_add(&arguments, "{sv}", "json", g_variant_new_string(json.c_str()));
    // The "?." turns the call into nothing on a page that lacks the function, instead of an
    // exception.
    const std::string body = std::string("window.") + kCallbackEntry + "?.(id, json);";
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, g_variant_builder_end(&arguments),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

WebBridge::WebBridge(Dispatcher& dispatcher, std::shared_ptr<ViewPort> port, std::string windowLabel)
    : dispatcher_(dispatcher), port_(std::move(port)), windowLabel_(std::move(windowLabel)), frameKey_(newFrameKey()) {}

WebBridge::~WebBridge() {
    // As in ViewPort, a manager that still lives would otherwise keep a signal handler and a weak
    // pointer into this destroyed object.
    if (manager_ != nullptr) {
        g_signal_handlers_disconnect_by_data(manager_, this);
        g_object_remove_weak_pointer(G_OBJECT(manager_), reinterpret_cast<gpointer*>(&manager_));
    }
}

void WebBridge::attach(WebKitWebView* view) {
    port_->attach(view);
    manager_ = webkit_web_view_get_user_content_manager(view);
    g_object_add_weak_pointer(G_OBJECT(manager_), reinterpret_cast<gpointer*>(&manager_));
    // The script carries the frame key, so the list limits it to URIs of the local UI; the array
    // ends with a null pointer, as WebKit expects.
    const std::string allowed = webview::localUri("/*");
    const char* const allowList[] = {allowed.c_str(), nullptr};
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(pageScript(frameKey_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kMessageHandler, nullptr);
    // The detail after "::" must equal the registered handler name, or onMessage is never called.
    const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
    g_signal_connect(manager_, signal.c_str(), G_CALLBACK(onMessage), this);
}

// Every frame of every page in the view reaches this handler, and WebKit names no sender: a call
// counts only with the frame key that the main frame's page script alone holds, and as local only
// while the view itself shows the local UI. A message too long for any call is refused before its
// text is copied out of JavaScriptCore, whoever sent it. Frames of other origins never load (the view's
// navigation policy), and frames the page makes itself have no key.
gboolean WebBridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer raw) {
    auto* self = static_cast<WebBridge*>(raw);
    const Reply answer(std::make_shared<ScriptReply>(reply, jsc_value_get_context(value)));
    WebKitWebView* view = self->port_->view();
    if (view == nullptr || !jsc_value_is_string(value)) {
        answer.reject("malformed host call: expected the JSON text of {cmd, args}");
        return TRUE;
    }
    if (longerThanMainFrameCall(stringLength(value), self->frameKey_, kMessageLimits.maxBytes)) {
        answer.reject(tooLargeRefusal());
        return TRUE;
    }
    g_autofree char* message = jsc_value_to_string(value);
    const std::optional<std::string_view> wire = mainFrameCall(message, self->frameKey_);
    if (!wire) {
        answer.reject("host call refused: only the terminal's main frame may call the host");
        return TRUE;
    }
    const Caller caller{webview::isLocalOrigin(webkit_web_view_get_uri(view)), self->windowLabel_, self->port_->page()};
    self->dispatcher_.dispatch(caller, *wire, answer);
    return TRUE;
}

}  // namespace quorin::bridge
