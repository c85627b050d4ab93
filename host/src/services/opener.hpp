#pragma once

#include "bridge/dispatcher.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quorin::services {

// Hands `url` to the system's default handler for its scheme, without waiting for it. `done` gets
// nullopt once a handler was started, or the reason why none was; the failure is also logged.
void openExternally(const std::string& url, std::function<void(std::optional<std::string> failure)> done = {});

// "plugin:opener|open_url" {url}: the URL scope of the permission table has been checked already.
void registerOpenerService(bridge::Dispatcher& dispatcher);

}  // namespace quorin::services
