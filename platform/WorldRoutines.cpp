// The world's routine scheduler: a routine runs at once up to its first wait, then resumes in
// the frame phase its wait belongs to (World.h lists them), until it ends, is stopped, or its
// owner is destroyed or deactivated.

#include <algorithm>

#include "platform/RuntimeInternal.h"
#include "platform/World.h"

namespace {
// Waits compare times with a little slack, so a wait of exactly n frames' time ends on frame n.
constexpr double kEpsilon = 1e-6;
}  // namespace

Coroutine World::StartRoutine(Component& owner, IEnumerator routine) {
    auto state = std::make_shared<detail::RoutineState>();
    state->handle = routine.Release();
    state->owner = owner.weak_from_this();
    state->handle.promise().state = state.get();
    routines_.push_back(state);
    ResumeRoutine(state);
    return Coroutine(state);
}

void World::ResumeRoutine(const std::shared_ptr<detail::RoutineState>& routine) {
    auto keep = routine;
    detail::CurrentWorldScope scope(this);
    routine->running = true;
    routine->Leaf().resume();
    // A finished child hands control back to its parent at once.
    while (!routine->stopped) {
        auto leaf = routine->Leaf();
        if (leaf == routine->handle || leaf.promise().kind != detail::WaitKind::Done)
            break;
        auto parent = leaf.promise().parent;
        parent.promise().child = {};
        leaf.destroy();
        parent.resume();
    }
    routine->running = false;
    if (routine->stopped || routine->kind() == detail::WaitKind::Done)
        routine->Destroy();
}

void World::StopRoutine(const Coroutine& routine) {
    auto s = routine.state().lock();
    if (!s)
        return;
    s->stopped = true;
    if (!s->running)
        s->Destroy();
}

void World::StopRoutinesOf(const Component& owner) {
    for (auto& s : routines_) {
        auto o = s->owner.lock();
        if (o.get() != &owner)
            continue;
        s->stopped = true;
        if (!s->running)
            s->Destroy();
    }
}

int World::RoutineCount(const Component& owner) const {
    int n = 0;
    for (auto& s : routines_)
        if (!s->stopped && s->handle && s->owner.lock().get() == &owner)
            ++n;
    return n;
}

void World::RunRoutines(detail::WaitKind kind) {
    auto snapshot = routines_;
    for (auto& s : snapshot) {
        if (s->stopped || !s->handle)
            continue;
        if (s->kind() != kind)
            continue;
        auto leaf = s->Leaf();
        auto& promise = leaf.promise();
        bool due = false;
        switch (kind) {
            case detail::WaitKind::Seconds:
                due = promise.waitFrame < frameCount_ && time_ + kEpsilon >= promise.until;
                break;
            case detail::WaitKind::Realtime:
                due = promise.waitFrame < frameCount_ && unscaledTime_ + kEpsilon >= promise.until;
                break;
            case detail::WaitKind::Frame:
                due = promise.waitFrame < frameCount_;
                break;
            case detail::WaitKind::Fixed:
                due = true;
                break;
            default:
                break;
        }
        if (!due)
            continue;
        auto owner = s->owner.lock();
        if (!owner || owner->destroyed_ || !owner->gameObject()->activeInHierarchy()) {
            s->stopped = true;
            s->Destroy();
            continue;
        }
        promise.kind = detail::WaitKind::None;
        ResumeRoutine(s);
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->stopped || !s->handle; }),
        routines_.end());
}
