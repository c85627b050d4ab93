#include "webview/navigation.hpp"

#include <gtest/gtest.h>

namespace quorin::webview {
namespace {

constexpr auto Nav = NavigationKind::Navigation;
constexpr auto NewWin = NavigationKind::NewWindow;
constexpr auto Allow = NavigationDecision::Allow;
constexpr auto Refuse = NavigationDecision::Refuse;
constexpr auto Outside = NavigationDecision::OpenOutside;

TEST(Navigation, KeepsTheViewOnTheUiAndHandsClickedLinksOutside) {
    struct Case {
        NavigationRequest request;
        NavigationDecision decision;
    } cases[] = {
        // The UI itself, in the view or a frame, whatever started it.
        {{Nav, "terminal://localhost/", false, false, false}, Allow},
        {{Nav, "terminal://localhost/home", true, true, false}, Allow},
        {{NewWin, "terminal://localhost/home", true, false, false}, Refuse},
        // Another origin in the view or in a frame: never.
        {{Nav, "http://127.0.0.1:9000/", false, false, false}, Refuse},
        {{Nav, "https://example.com/", true, false, false}, Refuse},
        {{Nav, "terminal://local%68ost/", false, false, false}, Refuse},
        {{Nav, "about:blank", false, false, false}, Refuse},
        {{Nav, "data:text/html,<script>1</script>", false, false, false}, Refuse},
        // A link the operator clicked to open elsewhere: target "_blank", Ctrl or Shift.
        {{NewWin, "https://example.com/help", true, false, false}, Outside},
        {{Nav, "http://example.com/", true, true, false}, Outside},
        {{Nav, "mailto:service@example.com", true, false, true}, Outside},
        {{NewWin, "tel:+4912345", true, false, false}, Outside},
        // ... only with one of the four schemes.
        {{NewWin, "file:///etc/passwd", true, false, false}, Refuse},
        {{Nav, "ftp://example.com/", true, true, false}, Refuse},
        {{NewWin, "javascript:alert(1)", true, false, false}, Refuse},
        {{NewWin, "httpx://example.com/", true, false, false}, Refuse},
        // A script's window.open or a navigation it starts is no click.
        {{NewWin, "https://example.com/", false, false, false}, Refuse},
        {{Nav, "https://example.com/", false, true, false}, Refuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decideNavigation(c.request), c.decision)
            << c.request.uri << (c.request.kind == NewWin ? " (new window)" : "") << (c.request.linkClick ? " click" : "")
            << (c.request.ctrl ? " ctrl" : "") << (c.request.shift ? " shift" : "");
    }
}

}  // namespace
}  // namespace quorin::webview
