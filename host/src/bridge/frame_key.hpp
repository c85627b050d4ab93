#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::bridge {

// Every frame of a page can post to the script message handler, and WebKit names no sender. Only the
// page script, which runs in the main frame alone, knows this process's frame key and puts it before
// each call, so that the host can tell the main frame's calls from those of any frame the page made.
std::string newFrameKey();

// Whether a message of `length` UTF-16 units, as JavaScript counts them, is longer than `key`, a line
// feed and a call of `maxCallBytes` can be. UTF-8 has at least one byte for each unit, so such a
// message is refused on its length alone, before its text is copied out of JavaScriptCore.
bool longerThanMainFrameCall(double length, std::string_view key, std::size_t maxCallBytes) noexcept;

// The call text of `message` when it starts with `key` and a line feed; nullopt for anything else.
std::optional<std::string_view> mainFrameCall(std::string_view message, std::string_view key) noexcept;

}  // namespace quorin::bridge
