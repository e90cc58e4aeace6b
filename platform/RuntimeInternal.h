#pragma once
// State shared by the world, the routine scheduler and the tween runner. Not for game code.

#include <functional>
#include <memory>

#include "platform/Coroutine.h"
#include "platform/Tween.h"

class World;

namespace detail {

// Makes a world current for one scope and puts the outer one back on every way out: a hook may
// throw anything, and a world left current by mistake would take the next test's or tool's calls.
class CurrentWorldScope {
public:
    explicit CurrentWorldScope(World* world);
    ~CurrentWorldScope();
    CurrentWorldScope(const CurrentWorldScope&) = delete;
    CurrentWorldScope& operator=(const CurrentWorldScope&) = delete;

    World* outer() const { return outer_; }
    void RestoreTo(World* world) { outer_ = world; }

private:
    World* outer_;
};

struct RoutineState {
    IEnumerator::Handle handle{};  // the outermost routine
    std::weak_ptr<Component> owner;
    bool running = false;
    bool stopped = false;

    // The innermost routine in the await chain: the one whose wait decides.
    IEnumerator::Handle Leaf() const {
        auto h = handle;
        while (h && h.promise().child) h = h.promise().child;
        return h;
    }
    WaitKind kind() const { return handle ? Leaf().promise().kind : WaitKind::Done; }
    double until() const { return Leaf().promise().until; }
    void Destroy();
    ~RoutineState() { Destroy(); }
};

struct TweenState {
    std::weak_ptr<GameObject> target;
    bool hasTarget = false;
    std::function<Vector3()> get;
    std::function<void(Vector3)> set;
    Vector3 from{0.0f}, to{0.0f};
    float duration = 0.0f;
    float delay = 0.0f;
    float elapsed = 0.0f;  // within the current loop
    float delayElapsed = 0.0f;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool started = false;
    bool killed = false;
    bool paused = false;
    bool isDelayedCall = false;
    std::function<void()> onStart, onComplete, onUpdate;

    // Advances by dt; returns false once finished or killed.
    bool Advance(float dt);
    void Apply(float t);
    void Finish();
};

}  // namespace detail
