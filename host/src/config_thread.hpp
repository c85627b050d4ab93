#pragma once

#include "config.hpp"

#include <cstddef>
#include <optional>

namespace quorin::config {

inline constexpr std::size_t kConfigThreadStackSize = 8u * 1024u * 1024u;

// Runs `task(argument)` on a new thread with a stack of `stackSize` bytes and waits for it.
// Returns false when the thread cannot be started.
bool runOnThreadWithStack(std::size_t stackSize, void (*task)(void*), void* argument) noexcept;

// Creates the start-up records on a thread with an 8 MiB stack; nullopt when that thread cannot start.
std::optional<CreatedRecords> createStartupRecordsOnConfigThread() noexcept;

}  // namespace quorin::config
