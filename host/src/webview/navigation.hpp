#pragma once

#include <string_view>

namespace quorin::webview {

enum class NavigationKind {
    Navigation,  // a document is to load in the view or one of its frames
    NewWindow,   // the page asks for a new window (a link with target "_blank", window.open)
};

// What the web view reports about one navigation, reduced to what the decision needs.
struct NavigationRequest {
    NavigationKind kind;
    std::string_view uri;
    bool linkClick;   // the operator clicked a link (not a script, a form or a reload)
    bool ctrl;        // modifier keys of that click
    bool shift;
};

enum class NavigationDecision {
    Allow,        // load it in the view
    Refuse,       // load nothing
    OpenOutside,  // load nothing, hand the address to the system's default handler
};

// The view holds only the UI: documents of the local origin load, in any frame; a link to another
// origin that the operator clicked to open elsewhere (target "_blank", Ctrl or Shift; the middle
// button is no such request) and whose scheme is http, https, mailto or tel goes to the system's handler; everything
// else is refused.
NavigationDecision decideNavigation(const NavigationRequest& request) noexcept;

}  // namespace quorin::webview
