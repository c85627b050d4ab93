#pragma once

#include <functional>

namespace quorin::bridge {

// Runs `task` on the process's main thread, which runs the default main context: at once when called
// there, else from an idle source on that context.
void onMainThread(std::function<void()> task);

}  // namespace quorin::bridge
