/*
 * Runs picture jobs on a GLib thread pool and brings their answers back to the context that was
 * the thread default when the pool was made. start enters a job in the running table and queues
 * it, work fills in its answer on a worker, and a callback on the context removes it and calls
 * `done`. State is shared through the jobs, so a callback that runs after the pool is gone can
 * still read `closed`.
 */
#include "pictures/pool.hpp"

#include "glib_ptr.hpp"

namespace quorin::pictures {

struct PicturePool::State {
    GMainContext* context = g_main_context_ref_thread_default();
    std::map<std::string, std::shared_ptr<Job>, std::less<>> running;  // touched on `context` only
    bool closed = false;

    ~State() { g_main_context_unref(context); }
};

struct PicturePool::Job {
    PictureRequest request;
    Done done;
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    std::shared_ptr<State> state;
    PictureAnswer answer;
};

PicturePool::PicturePool(Fetch fetch, Limits limits, unsigned threads)
    : fetch_(std::move(fetch)), limits_(limits), state_(std::make_shared<State>()) {
    // The workers get `this` and read fetch_ and limits_ through it, so both are set before the
    // threads exist.
    threads_ = g_thread_pool_new(work, this, static_cast<gint>(std::max(1u, threads)), FALSE, nullptr);
}

// Cancelling first lets jobs finish early; the free then waits for queued and running ones,
// because work still uses the pool.
PicturePool::~PicturePool() {
    state_->closed = true;
    for (auto& [id, job] : state_->running) g_cancellable_cancel(job->cancel.get());
    g_thread_pool_free(threads_, FALSE, TRUE);
}

bool PicturePool::start(PictureRequest request, Done done) {
    if (state_->running.contains(request.id)) return false;
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    job->state = state_;
    state_->running.emplace(job->request.id, job);
    // The heap-allocated shared_ptr carries one reference through the untyped queue; the destroy
    // function in work deletes it.
    g_thread_pool_push(threads_, new std::shared_ptr<Job>(job), nullptr);
    return true;
}

// Only signals: the job stays in the table, and its id stays taken, until its callback runs.
void PicturePool::cancel(std::string_view id) {
    const auto it = state_->running.find(id);
    if (it != state_->running.end()) g_cancellable_cancel(it->second->cancel.get());
}

void PicturePool::work(gpointer data, gpointer poolData) {
    auto* job = static_cast<std::shared_ptr<Job>*>(data);
    const auto* pool = static_cast<const PicturePool*>(poolData);
    (*job)->answer = answerPicture((*job)->request, pool->fetch_, (*job)->cancel.get(), pool->limits_);
    // Back on the asking thread: the job leaves the running table and its answer goes out, unless the
    // pool is gone or the page called the picture off meanwhile.
    g_main_context_invoke_full(
        (*job)->state->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            const std::shared_ptr<Job>& job = *static_cast<std::shared_ptr<Job>*>(data);
            State& state = *job->state;
            if (state.closed) return G_SOURCE_REMOVE;
            // Erased before `done` runs, so `done` may start the same id again. The reference
            // behind `data` keeps the job alive.
            state.running.erase(job->request.id);
            if (g_cancellable_is_cancelled(job->cancel.get())) {
                job->answer = PictureAnswer();
                job->answer.cancelled = true;
            }
            job->done(std::move(job->answer));
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
}

}  // namespace quorin::pictures
