#pragma once

#include "bridge/channel.hpp"
#include "bridge/dispatcher.hpp"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quorin::bridge {

// The way back into one web view's page. Counts the view's page loads, so that a channel of a page
// that has gone never reaches its successor, and calls nothing while the view shows another origin.
class ViewPort : public PagePort {
public:
    ViewPort() = default;
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;
    ~ViewPort() override;

    void attach(WebKitWebView* view);
    std::uint64_t page() const noexcept { return page_; }
    WebKitWebView* view() const noexcept { return view_; }

    void callBack(std::uint64_t page, std::int64_t callbackId, const Json& argument) override;

private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    WebKitWebView* view_ = nullptr;  // weak
    std::uint64_t page_ = 0;
};

// Connects a web view to the dispatcher: injects the page script into the local UI's top-level
// pages and runs every call that reaches the message handler, with the view's origin as checked
// at that moment.
class WebBridge {
public:
    WebBridge(Dispatcher& dispatcher, std::shared_ptr<ViewPort> port, std::string windowLabel);
    WebBridge(const WebBridge&) = delete;
    WebBridge& operator=(const WebBridge&) = delete;
    ~WebBridge();

    // `view`'s content manager gets the script and the handler; the port follows the view.
    void attach(WebKitWebView* view);

private:
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer self);

    Dispatcher& dispatcher_;
    std::shared_ptr<ViewPort> port_;
    std::string windowLabel_;
    std::string frameKey_;
    WebKitUserContentManager* manager_ = nullptr;  // weak
};

}  // namespace quorin::bridge
