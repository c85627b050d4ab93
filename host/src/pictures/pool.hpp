#pragma once

#include "pictures/answer.hpp"

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorin::pictures {

// Fetches and decodes pictures on a few worker threads, never on the thread that asks; at most
// `threads` at once (the machine's cores by default). Each answer is handed to its `done` on the main
// context of the thread that made the pool. A picture called off before or while it is worked on ends
// with a cancelled answer, and whatever is left of its work is skipped.
class PicturePool {
public:
    using Done = std::function<void(PictureAnswer)>;

    explicit PicturePool(Fetch fetch, Limits limits = {}, unsigned threads = g_get_num_processors());
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // False (and `done` is not called) when a picture under the same id is still under way.
    bool start(PictureRequest request, Done done);
    void cancel(std::string_view id);

private:
    struct Job;
    struct State;
    static void work(gpointer job, gpointer pool);

    Fetch fetch_;
    Limits limits_;
    std::shared_ptr<State> state_;
    GThreadPool* threads_ = nullptr;
};

}  // namespace quorin::pictures
