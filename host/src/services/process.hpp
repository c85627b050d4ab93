#pragma once

#include "bridge/dispatcher.hpp"

namespace quorin::services {

// Process control: "exit" {code} ends the host with that status (0 when absent); "restart" starts
// the host anew (the application image when it runs from one) and ends this process.
void registerProcessService(bridge::Dispatcher& dispatcher);

}  // namespace quorin::services
