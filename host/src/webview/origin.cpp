#include "webview/origin.hpp"

#include <string_view>

namespace quorin::webview {

// WebKit hands over its serialised form of the URI, so the origin is exactly this text. A parser
// would decode the host ("local%68ost" reads as "localhost") although WebKit keeps it apart as
// another origin.
bool isLocalOrigin(const char* uri) noexcept {
    if (uri == nullptr) return false;
    constexpr std::string_view kOrigin = "terminal://localhost";
    static_assert(kOrigin.substr(0, kOrigin.find(':')) == std::string_view(kScheme));
    static_assert(kOrigin.substr(kOrigin.find("//") + 2) == std::string_view(kHost));
    const std::string_view text(uri);
    if (!text.starts_with(kOrigin)) return false;
    const std::string_view rest = text.substr(kOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace quorin::webview
