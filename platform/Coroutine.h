#pragma once
// Delayed routines written as C++20 coroutines:
//
//     IEnumerator Count() {
//         co_await WaitForSeconds{1.0f};
//         ...
//     }
//     StartCoroutine(Count());
//
// A routine runs at once up to its first wait. Waits on seconds or on the next frame resume
// after the frame's Update; waits on the fixed step resume after the step's contacts. Awaiting
// another IEnumerator runs it as a child and resumes when the child ends.

#include <coroutine>
#include <exception>
#include <memory>

class Component;

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct NextFrame {};
struct WaitForFixedUpdate {};

namespace detail {

enum class WaitKind { None, Seconds, Realtime, Frame, Fixed, Child, Done };

struct RoutineState;

}  // namespace detail

class IEnumerator {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        detail::WaitKind kind = detail::WaitKind::None;
        double until = 0.0;
        int waitFrame = 0;  // frame in which the current wait began
        std::coroutine_handle<promise_type> child{};
        std::coroutine_handle<promise_type> parent{};

        IEnumerator get_return_object() {
            return IEnumerator(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            kind = detail::WaitKind::Done;
            return {};
        }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitForFixedUpdate);
        std::suspend_always await_transform(IEnumerator&& child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    IEnumerator() = default;
    explicit IEnumerator(Handle h) : handle_(h) {}
    IEnumerator(IEnumerator&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    IEnumerator& operator=(IEnumerator&& o) noexcept;
    IEnumerator(const IEnumerator&) = delete;
    ~IEnumerator();

    Handle Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_{};
};

// A started routine, for StopCoroutine. Empty once the routine has ended.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    const std::weak_ptr<detail::RoutineState>& state() const { return state_; }

private:
    std::weak_ptr<detail::RoutineState> state_;
};
