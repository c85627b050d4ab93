#pragma once

#include "bridge/dispatcher.hpp"

namespace quorin::services {

// "plugin:resources|close" {rid}: releases a host-side object that the page held by number.
void registerResourcesService(bridge::Dispatcher& dispatcher);

}  // namespace quorin::services
