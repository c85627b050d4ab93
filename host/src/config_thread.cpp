/*
 * Builds the start-up records on a thread of their own with a chosen stack size, while the caller
 * waits for it to finish.
 */
#include "config_thread.hpp"

#include <pthread.h>

namespace quorin::config {

namespace {

struct ThreadTask {
    void (*task)(void*);
    void* argument;
};

void* threadMain(void* raw) {
    auto* task = static_cast<ThreadTask*>(raw);
    task->task(task->argument);
    return nullptr;
}

}  // namespace

bool runOnThreadWithStack(std::size_t stackSize, void (*task)(void*), void* argument) noexcept {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // Lives on the caller's stack, which is sound because the join below keeps this function from
    // returning before the thread has ended.
    ThreadTask threadTask{task, argument};
    pthread_t thread;
    // The thread is created only if the stack size was accepted. `thread` has no value otherwise,
    // so the join depends on `started`.
    const bool started = pthread_attr_setstacksize(&attributes, stackSize) == 0 &&
                         pthread_create(&thread, &attributes, threadMain, &threadTask) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

std::optional<CreatedRecords> createStartupRecordsOnConfigThread() noexcept {
    std::optional<CreatedRecords> created;
    const bool ran = runOnThreadWithStack(
        kConfigThreadStackSize, [](void* out) { static_cast<std::optional<CreatedRecords>*>(out)->emplace(createStartupRecords()); },
        &created);
    // nullopt means that the thread could not be run; unusable settings come back as a
    // CreatedRecords with its `failure` text.
    if (!ran) return std::nullopt;
    return created;
}

}  // namespace quorin::config
