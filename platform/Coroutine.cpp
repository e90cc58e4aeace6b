/*
 * Implements the waits a routine can await, the ownership of its frame and the tear-down of nested
 * routines. Awaiting records in the promise what is being waited for and then suspends; resuming
 * is left to the scheduler.
 */
#include <exception>
#include <string>

#include "platform/Debug.h"
#include "platform/RuntimeInternal.h"
#include "platform/World.h"

namespace {

int Frame() {
    World* world = World::current();
    return world ? world->frameCount() : 0;
}

double Now(bool realtime) {
    World* world = World::current();
    if (!world)
        return 0.0;
    return realtime ? world->unscaledTime() : world->time();
}

}  // namespace

void IEnumerator::promise_type::unhandled_exception() {
    // This runs while the escaped exception is being handled, so the bare throw raises it again
    // for RunLogged to catch and log. The routine then ends as if it had finished.
    Debug::RunLogged("Exception in coroutine", [] { throw; });
}

std::suspend_always IEnumerator::promise_type::await_transform(WaitForSeconds w) {
    kind = detail::WaitKind::Seconds;
    waitFrame = Frame();
    // The deadline is on the world's time(), not unscaledTime() as in the realtime wait: at time
    // 12.0 a wait of 1.5 gives 13.5.
    until = Now(false) + w.seconds;
    return {};
}

std::suspend_always IEnumerator::promise_type::await_transform(WaitForSecondsRealtime w) {
    kind = detail::WaitKind::Realtime;
    waitFrame = Frame();
    until = Now(true) + w.seconds;
    return {};
}

std::suspend_always IEnumerator::promise_type::await_transform(NextFrame) {
    kind = detail::WaitKind::Frame;
    waitFrame = Frame();
    return {};
}

std::suspend_always IEnumerator::promise_type::await_transform(WaitForFixedUpdate) {
    kind = detail::WaitKind::Fixed;
    waitFrame = Frame();
    return {};
}

std::suspend_always IEnumerator::promise_type::await_transform(IEnumerator&& nested) {
    // The child runs at once; the scheduler then follows the chain to the innermost wait.
    kind = detail::WaitKind::Child;
    // Takes the frame away from the temporary, whose destructor would otherwise destroy it while
    // the chain still needs it.
    child = nested.Release();
    child.promise().parent = IEnumerator::Handle::from_promise(*this);
    // Set before the resume, because a further routine awaited inside the child copies this state
    // in turn.
    child.promise().state = state;
    child.resume();
    return {};
}

IEnumerator& IEnumerator::operator=(IEnumerator&& o) noexcept {
    if (this != &o) {
        if (handle_)
            handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

IEnumerator::~IEnumerator() {
    if (handle_)
        handle_.destroy();
}

bool Coroutine::running() const {
    auto s = state_.lock();
    return s && !s->stopped && s->kind() != detail::WaitKind::Done;
}

namespace detail {

void RoutineState::Destroy() {
    // Destroy innermost first; each frame owns nothing of the others.
    while (handle) {
        auto leaf = Leaf();
        if (leaf == handle) {
            handle.destroy();
            handle = {};
        } else {
            // Clearing the parent's link before destroying the leaf makes the parent the next
            // leaf: a chain A, B, C goes in the order C, B, A.
            auto parent = leaf.promise().parent;
            parent.promise().child = {};
            leaf.destroy();
        }
    }
}

}  // namespace detail
