#pragma once
// The result of an outside service's asynchronous operation, with continuations. A service
// completes its task from whatever thread did the work; a continuation added with ContinueWith
// runs on that thread (or at once, on the caller's thread, when the task is already complete),
// one added with ContinueWithOnMainThread is handed to the frame loop through MainThread::Post.
//
//     service.FetchAndActivateAsync().ContinueWithOnMainThread([](const AsyncTask& t) { ... });

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AsyncTask {
public:
    using Continuation = std::function<void(const AsyncTask&)>;

    // A task that some service will complete later.
    AsyncTask();
    static AsyncTask Completed();
    static AsyncTask Failed(std::string error);

    // First call wins; later ones are ignored. Runs the continuations on the calling thread.
    void Complete() const { Finish(true, {}); }
    void Fail(std::string error) const { Finish(false, std::move(error)); }

    bool IsCompleted() const;
    bool IsFaulted() const;
    std::string Error() const;

    // Continuations never throw out of the completing thread: what one throws is logged as an
    // error. Each returns a task completed (or failed, if it threw) once it has run.
    AsyncTask ContinueWith(Continuation continuation) const;
    AsyncTask ContinueWithOnMainThread(Continuation continuation) const;

private:
    struct State;
    explicit AsyncTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void Finish(bool ok, std::string error) const;
    AsyncTask Then(Continuation continuation, bool onMainThread) const;
    std::shared_ptr<State> state_;
};
