#pragma once

namespace quorin::webview {

inline constexpr const char* kScheme = "terminal";
inline constexpr const char* kHost = "localhost";

// True when `uri` has exactly the UI's origin: scheme "terminal", host "localhost" as written (no
// percent-encoding), no port and no user information. Compares whole components, never prefixes.
bool isLocalOrigin(const char* uri) noexcept;

}  // namespace quorin::webview
