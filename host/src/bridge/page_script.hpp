#pragma once

namespace quorin::bridge {

// Name of the script message handler that carries the page's calls to the host.
inline constexpr const char* kMessageHandler = "hostBridge";
// Page function through which the host calls the functions registered with transformCallback.
inline constexpr const char* kCallbackEntry = "__hostBridgeCallback";

// The script that gives the local UI's pages `window.hostBridge` before any page script runs.
const char* pageScript() noexcept;

}  // namespace quorin::bridge
