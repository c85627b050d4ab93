#include "bridge/main_thread.hpp"

#include <glib.h>

#include <memory>
#include <thread>

namespace quorin::bridge {
namespace {

// Static initialisation runs on the process's first thread, which runs the window's main loop.
const std::thread::id kMainThread = std::this_thread::get_id();

}  // namespace

void onMainThread(std::function<void()> task) {
    if (std::this_thread::get_id() == kMainThread) {
        task();
        return;
    }
    // An idle source, never g_main_context_invoke: from a worker thread that one runs the task right
    // there whenever the main loop is between two iterations.
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace quorin::bridge
