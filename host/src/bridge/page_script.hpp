#pragma once

#include <string>
#include <string_view>

namespace quorin::bridge {

// Name of the script message handler that carries the page's calls to the host.
inline constexpr const char* kMessageHandler = "hostBridge";
// Page function through which the host calls the functions registered with transformCallback.
inline constexpr const char* kCallbackEntry = "__hostBridgeCallback";

// The script that gives the local UI's pages `window.hostBridge` before any page script runs; it
// puts `frameKey` (see frame_key.hpp) before every call and keeps it out of the page's reach.
std::string pageScript(std::string_view frameKey);

}  // namespace quorin::bridge
