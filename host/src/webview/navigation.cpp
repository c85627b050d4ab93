/*
 * Turns one reported navigation into a decision from the request's fields alone, with no call into
 * WebKit. The local-origin test runs first, and only addresses that fail it reach the rules for
 * outside links.
 */
#include "webview/navigation.hpp"

#include "webview/origin.hpp"

#include <array>

namespace quorin::webview {

namespace {

// WebKit serialises the scheme in lower case, so the comparison is exact.
bool hasOutsideScheme(std::string_view uri) noexcept {
    constexpr std::array<std::string_view, 4> kSchemes = {"http:", "https:", "mailto:", "tel:"};
    for (std::string_view scheme : kSchemes) {
        if (uri.starts_with(scheme)) return true;
    }
    return false;
}

}  // namespace

NavigationDecision decideNavigation(const NavigationRequest& request) noexcept {
    if (isLocalOrigin(request.uri)) {
        // A local address in a new window is refused too, even for a clicked link.
        return request.kind == NavigationKind::Navigation ? NavigationDecision::Allow : NavigationDecision::Refuse;
    }
    // A plain click on an https link leaves this false and is refused; the same click with Ctrl
    // held opens outside.
    const bool elsewhere = request.kind == NavigationKind::NewWindow || request.ctrl || request.shift;
    if (request.linkClick && elsewhere && hasOutsideScheme(request.uri)) return NavigationDecision::OpenOutside;
    return NavigationDecision::Refuse;
}

}  // namespace quorin::webview
