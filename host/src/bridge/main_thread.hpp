#pragma once

#include <functional>

namespace quorin::bridge {

// Runs `task` on the thread that runs the default main context: at once when called there (or
// while no loop owns it, as in unit tests), else from an idle source on the main loop.
void onMainThread(std::function<void()> task);

}  // namespace quorin::bridge
