#include "webview/origin.hpp"

#include <string_view>

namespace quorin::webview {

namespace {

constexpr std::string_view kOrigin = "terminal://localhost";
static_assert(kOrigin.substr(0, kOrigin.find(':')) == std::string_view(kScheme));
static_assert(kOrigin.substr(kOrigin.find("//") + 2) == std::string_view(kHost));

}  // namespace

// WebKit hands over its serialised form of the URI, so the origin is exactly this text. A parser
// would decode the host ("local%68ost" reads as "localhost") although WebKit keeps it apart as
// another origin.
bool isLocalOrigin(std::string_view text) noexcept {
    if (!text.starts_with(kOrigin)) return false;
    const std::string_view rest = text.substr(kOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool isLocalOrigin(const char* uri) noexcept {
    return uri != nullptr && isLocalOrigin(std::string_view(uri));
}

std::string localUri(const char* path) {
    return std::string(kOrigin) + path;
}

}  // namespace quorin::webview
