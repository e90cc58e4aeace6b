/*
 * Lets work be chained onto a result that arrives later, perhaps on another thread. Copies of a
 * task share one mutex-guarded state, so finishing one finishes them all. Continuations wait in
 * that state until Finish() takes them out and runs them, or run at once when the task is already
 * done.
 */
#include "platform/services/AsyncTask.h"

#include "platform/Debug.h"
#include "platform/MainThread.h"

struct AsyncTask::State {
    std::mutex mutex;
    bool done = false;
    bool ok = false;
    std::string error;
    std::vector<Continuation> continuations;
};

AsyncTask::AsyncTask() : state_(std::make_shared<State>()) {}

AsyncTask AsyncTask::Completed() {
    AsyncTask t;
    t.Complete();
    return t;
}

AsyncTask AsyncTask::Failed(std::string error) {
    AsyncTask t;
    t.Fail(std::move(error));
    return t;
}

// The first result wins; later calls change nothing.
void AsyncTask::Finish(bool ok, std::string error) const {
    std::vector<Continuation> run;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->done)
            return;
        state_->done = true;
        state_->ok = ok;
        state_->error = std::move(error);
        run.swap(state_->continuations);
    }
    // Run after the lock is released, since a continuation may query this task or chain onto it,
    // and the mutex is not recursive.
    for (auto& c : run) c(*this);
}

bool AsyncTask::IsCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

bool AsyncTask::IsFaulted() const {
    std::lock_guard lock(state_->mutex);
    return state_->done && !state_->ok;
}

std::string AsyncTask::Error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

AsyncTask AsyncTask::ContinueWith(Continuation continuation) const {
    return Then(std::move(continuation), false);
}

AsyncTask AsyncTask::ContinueWithOnMainThread(Continuation continuation) const {
    return Then(std::move(continuation), true);
}

// The continuation runs after failure too, so it must check the task it is given. The returned
// task fails only if the continuation throws.
AsyncTask AsyncTask::Then(Continuation continuation, bool onMainThread) const {
    AsyncTask next;
    auto run = [continuation = std::move(continuation), next](const AsyncTask& finished) {
        try {
            continuation(finished);
            next.Complete();
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
            next.Fail(e.what());
        } catch (...) {
            Debug::LogError("unknown error in a task continuation");
            next.Fail("unknown error");
        }
    };
    Continuation step = run;
    if (onMainThread) {
        step = [run](const AsyncTask& finished) { MainThread::Post([run, finished] { run(finished); }); };
    }
    bool now = false;
    {
        // Testing and queueing under one lock keeps Finish() from slipping in between, which would
        // leave the step queued and never run.
        std::lock_guard lock(state_->mutex);
        if (state_->done)
            now = true;
        else
            state_->continuations.push_back(step);
    }
    if (now)
        step(*this);
    return next;
}
