#pragma once

#include <string>
#include <string_view>

namespace quorin::webview {

inline constexpr const char* kScheme = "terminal";
inline constexpr const char* kHost = "localhost";

// True when `uri` has exactly the UI's origin: scheme "terminal", host "localhost" as written (no
// percent-encoding), no port and no user information. Compares whole components, never prefixes.
bool isLocalOrigin(std::string_view uri) noexcept;
bool isLocalOrigin(const char* uri) noexcept;  // false for nullptr

// The address under which the web view loads the UI's page at `path` (which starts with "/").
std::string localUri(const char* path);

}  // namespace quorin::webview
