#include "background.h"

#include <utility>

namespace quorvel::platform {
namespace {

struct Job {
    std::function<Finish()> work;
    Finish finish;
};

}  // namespace

void run_in_background(GCancellable* cancellable, std::function<Finish()> work) {
    GTask* task = g_task_new(
        nullptr, cancellable,
        +[](GObject*, GAsyncResult* result, gpointer) {
            GTask* t = G_TASK(result);
            const Finish finish = std::move(static_cast<Job*>(g_task_get_task_data(t))->finish);
            GCancellable* c = g_task_get_cancellable(t);
            if (finish && !(c && g_cancellable_is_cancelled(c))) finish();
        },
        nullptr);
    g_task_set_task_data(task, new Job{std::move(work), nullptr}, +[](gpointer data) { delete static_cast<Job*>(data); });
    g_task_run_in_thread(task, +[](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* job = static_cast<Job*>(data);
        // The work, and what it holds, ends here on the worker thread; what
        // it returns ends on the main thread.
        const std::function<Finish()> work = std::move(job->work);
        job->finish = work();
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

}  // namespace quorvel::platform
