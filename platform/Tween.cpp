/*
 * Moves values over time. The factories in Tweens wrap a getter and a setter in a shared
 * TweenState through Make, which registers it with a world. The world's RunTweens then calls
 * Advance, which waits out the delay, reads the start value and sends eased values to the setter
 * until the plays run out. A Tween handle shares that state, so chained setters change a tween
 * that is already registered, and the killed flag tells handle and runner alike that it is over.
 * Values travel as Vector3, with single numbers in x.
 */
#include "platform/Tween.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/RuntimeInternal.h"
#include "platform/World.h"

// Maps progress t from 0 to 1 onto eased progress that also starts at 0 and ends at 1, give or
// take float rounding; in between it may leave that range.
float Evaluate(Ease ease, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
    // Four parabolas of equal steepness, each shifted to its own low point. At x = 0.5 the second
    // applies: 0.5 - 1.5 / 2.75 is about -0.045, which gives 0.0156 + 0.75, about 0.766.
    auto outBounce = [](float x) {
        constexpr float n = 7.5625f, d = 2.75f;
        if (x < 1 / d)
            return n * x * x;
        if (x < 2 / d)
            return x -= 1.5f / d, n * x * x + 0.75f;
        if (x < 2.5f / d)
            return x -= 2.25f / d, n * x * x + 0.9375f;
        return x -= 2.625f / d, n * x * x + 0.984375f;
    };
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The second half mirrors the first, and both reach 0.5 at t = 0.5, so there is no
            // jump where they meet. The other InOut power curves are built the same way.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return std::pow(t, 5.0f);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        // Dips below zero first: at t = 0.5 it gives 0.338 - 0.425, about -0.088, so the value
        // backs away from its target before moving to it.
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::OutBounce:
            return outBounce(t);
    }
    // Reached only by a value outside the enum, which then runs as linear.
    return t;
}

namespace detail {

void TweenState::Apply(float t) {
    // Delayed calls have no setter; they only wait and complete.
    if (!set)
        return;
    float e = Evaluate(ease, t);
    set(from + (to - from) * e);
}

void TweenState::Finish() {
    // Set before the callback, so inside onComplete the tween already counts as inactive and a
    // Kill from there does nothing.
    killed = true;
    if (onComplete)
        onComplete();
}

// Moves the tween on by one frame; false means it is over and the runner may drop it.
bool TweenState::Advance(float dt) {
    if (killed)
        return false;
    // Comes before the delay is counted, so a pause holds the delay as well.
    if (paused)
        return true;
    if (delayElapsed < delay) {
        // With a delay of 0.1, 0.08 already waited and a frame of 0.05, the sum is 0.13 and 0.03
        // goes on to the tween itself.
        delayElapsed += dt;
        if (delayElapsed < delay)
            return true;
        // The part of the frame past the delay already counts, so a delayed tween ends on time.
        dt = delayElapsed - delay;
    }
    if (!started) {
        started = true;
        // Read at the start, not when made: a tween queued behind another begins where it ended.
        if (get)
            from = get();
        if (onStart)
            onStart();
        // onStart may have killed the tween through its handle; nothing must be written after
        // that.
        if (killed)
            return false;
    }
    elapsed += dt;
    // Must stay ahead of the loop: taking away a duration of zero would never end it, and the
    // division further down would be by zero. Such a tween plays once whatever its loop count.
    if (isDelayedCall || duration <= 0.0f) {
        Apply(1.0f);
        Finish();
        return false;
    }
    // A little slack: frame steps summed in float may fall a hair short of the duration, and the
    // tween must end on its last frame rather than one frame late.
    while (elapsed + 1e-6f >= duration) {
        // A long frame can end several plays. With a duration of 0.5 and 1.2 elapsed, two plays
        // end here and the 0.2 left over puts the third at 0.4 of its way, if the loop count
        // allows it.
        Apply(1.0f);
        ++loopsDone;
        // A negative count never meets this test, so the tween repeats until it is killed.
        if (loops >= 0 && loopsDone >= loops) {
            if (onUpdate)
                onUpdate();
            Finish();
            return false;
        }
        elapsed -= duration;
        // The slack above can end a play slightly early, which leaves a tiny negative remainder.
        if (elapsed < 0)
            elapsed = 0;
        switch (loopType) {
            case LoopType::Restart:
                break;
            case LoopType::Yoyo:
                // The ends change places, so the way back is eased from its own start. Two plays
                // from 0 to 10 finish at 0.
                std::swap(from, to);
                break;
            case LoopType::Incremental: {
                // Each play covers the same distance further on: 0 to 10, then 10 to 20, then 20
                // to 30.
                Vector3 step = to - from;
                from = to;
                to += step;
                break;
            }
        }
        // Restart jumps back at once; the other kinds carry on from where the loop ended.
        if (loopType == LoopType::Restart)
            Apply(0.0f);
    }
    Apply(elapsed / duration);
    if (onUpdate)
        onUpdate();
    // onUpdate may have killed it.
    return !killed;
}

}  // namespace detail

Tween& Tween::SetEase(Ease ease) {
    if (state_)
        state_->ease = ease;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (state_) {
        state_->loops = loops == 0 ? 1 : loops;  // zero loops means one play, not none
        state_->loopType = type;
    }
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (state_)
        state_->delay = seconds;
    return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
    if (state_)
        state_->unscaled = unscaledTime;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    if (state_)
        state_->onStart = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (state_)
        state_->onComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (state_)
        state_->onUpdate = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!state_ || state_->killed)
        return;
    if (complete) {
        // Killed before it started: it still ends at its end value, from where the target is now.
        if (!state_->started && state_->get)
            state_->from = state_->get();
        // With its target gone the tween has nothing to write to, but onComplete is still called.
        if (!state_->hasTarget || !state_->target.expired())
            state_->Apply(1.0f);
        state_->Finish();
    }
    state_->killed = true;
}

void Tween::Pause() {
    if (state_)
        state_->paused = true;
}

void Tween::Play() {
    if (state_)
        state_->paused = false;
}

bool Tween::IsActive() const {
    return state_ && !state_->killed;
}
float Tween::Elapsed() const {
    // Time within the current play: the delay is not part of it, and each finished play is
    // subtracted.
    return state_ ? state_->elapsed : 0.0f;
}

namespace {

Tween Make(GameObject* owner, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
           float duration) {
    // The owner's own world comes first, so a tween runs with its object even while another world
    // is current.
    World* world = owner && owner->world() ? owner->world() : World::current();
    if (!world)
        throw std::logic_error("tween with no world");
    auto s = std::make_shared<detail::TweenState>();
    if (owner) {
        s->target = owner->weak_from_this();
        // An expired target alone can't tell "made without an owner" from "owner destroyed"; this
        // flag does.
        s->hasTarget = true;
    }
    s->get = std::move(get);
    s->set = std::move(set);
    s->to = to;
    s->duration = duration;
    world->AddTween(s);
    return Tween(s);
}

// Setters look the transform up through the object each time so a destroyed target is never
// touched (the runner checks the handle first).
Tween TransformTween(Transform& t, std::function<Vector3(Transform&)> get,
                     std::function<void(Transform&, Vector3)> set, Vector3 to, float duration) {
    GameObject* owner = t.gameObject();
    // Weak, so that the setters held by a running tween don't keep the object alive.
    std::weak_ptr<GameObject> weak = owner->weak_from_this();
    return Make(
        owner,
        [weak, get] {
            auto o = weak.lock();
            return o ? get(o->transform) : Vector3(0.0f);
        },
        [weak, set](Vector3 v) {
            if (auto o = weak.lock())
                set(o->transform, v);
        },
        to, duration);
}

// A local value stored as it stands in the transform (position, rotation or scale).
Tween FieldTween(Transform& target, Vector3 Transform::*field, Vector3 to, float duration) {
    return TransformTween(
        target, [field](Transform& t) { return t.*field; },
        [field](Transform& t, Vector3 v) { t.*field = v; }, to, duration);
}

// A world value, read and written through the accessors that walk the parents.
Tween WorldTween(Transform& target, Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3),
                 Vector3 to, float duration) {
    return TransformTween(
        target, [get](Transform& t) { return (t.*get)(); }, [set](Transform& t, Vector3 v) { (t.*set)(v); },
        to, duration);
}

// One coordinate of the position, world or local; the others are left to whoever moves them.
Tween MoveAxis(Transform& target, int axis, float to, float duration, bool local) {
    return TransformTween(
        target,
        [axis, local](Transform& t) { return Vector3((local ? t.localPosition : t.position())[axis], 0, 0); },
        [axis, local](Transform& t, Vector3 v) {
            if (local) {
                t.localPosition[axis] = v.x;
                return;
            }
            // Read afresh on each write, so MoveX and MoveY can run on one object together without
            // undoing each other.
            Vector3 p = t.position();
            p[axis] = v.x;
            t.SetPosition(p);
        },
        Vector3(to, 0, 0), duration);
}

}  // namespace

namespace Tweens {

Tween MoveX(Transform& target, float to, float duration) {
    return MoveAxis(target, 0, to, duration, false);
}
Tween MoveY(Transform& target, float to, float duration) {
    return MoveAxis(target, 1, to, duration, false);
}

Tween Move(Transform& target, Vector3 to, float duration) {
    return WorldTween(target, &Transform::position, &Transform::SetPosition, to, duration);
}

Tween LocalMoveX(Transform& target, float to, float duration) {
    return MoveAxis(target, 0, to, duration, true);
}
Tween LocalMoveY(Transform& target, float to, float duration) {
    return MoveAxis(target, 1, to, duration, true);
}

Tween LocalMove(Transform& target, Vector3 to, float duration) {
    return FieldTween(target, &Transform::localPosition, to, duration);
}

Tween Scale(Transform& target, Vector3 to, float duration) {
    return FieldTween(target, &Transform::localScale, to, duration);
}

Tween Scale(Transform& target, float to, float duration) {
    return Scale(target, Vector3(to), duration);
}

Tween Rotate(Transform& target, Vector3 to, float duration) {
    return WorldTween(target, &Transform::eulerAngles, &Transform::SetEulerAngles, to, duration);
}

Tween LocalRotate(Transform& target, Vector3 to, float duration) {
    return FieldTween(target, &Transform::localEulerAngles, to, duration);
}

Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
         GameObject* owner) {
    return Make(
        owner, [getter] { return Vector3(getter(), 0, 0); }, [setter](Vector3 v) { setter(v.x); },
        Vector3(to, 0, 0), duration);
}

Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    // The wait is the duration of a tween that moves nothing. It has no owner, so Tweens::Kill
    // doesn't reach it; the returned handle can stop it.
    Tween t = Make(nullptr, nullptr, nullptr, Vector3(0.0f), delay);
    t.OnComplete(std::move(callback)).SetUpdate(ignoreTimeScale);
    return t;
}

int Kill(GameObject* target, bool complete) {
    World* world = World::current();
    // A null target has to be refused here: the handle of a destroyed owner also locks to null and
    // would match it.
    if (!world || !target)
        return 0;
    int n = 0;
    // A copy, because an onComplete run by Kill may start new tweens and so change the world's
    // list.
    auto list = world->tweens();
    for (auto& s : list) {
        if (s->killed || !s->hasTarget || s->target.lock().get() != target)
            continue;
        Tween(s).Kill(complete);
        ++n;
    }
    return n;
}

int ActiveCount() {
    World* world = World::current();
    if (!world)
        return 0;
    int n = 0;
    // Killed tweens stay in the list until the end of RunTweens, so they are left out of the
    // count.
    for (auto& s : world->tweens())
        if (!s->killed)
            ++n;
    return n;
}

}  // namespace Tweens
