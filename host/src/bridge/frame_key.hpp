#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorin::bridge {

// Every frame of a page can post to the script message handler, and WebKit names no sender. Only the
// page script, which runs in the main frame alone, knows this process's frame key and puts it before
// each call, so that the host can tell the main frame's calls from those of any frame the page made.
std::string newFrameKey();

// The call text of `message` when it starts with `key` and a line feed; nullopt for anything else.
std::optional<std::string_view> mainFrameCall(std::string_view message, std::string_view key) noexcept;

}  // namespace quorin::bridge
