#pragma once
// Tweens of positions, scales, rotations and plain values, and delayed calls.
//
//     Tweens::MoveY(transform(), y - 2.2f, 0.5f).OnComplete([this] { ... });
//
// A tween captures its start value when it first plays (after its delay), runs in scaled game
// time unless SetUpdate(true), and stops silently if the object it moves is destroyed. All
// tweens of a frame run in the order they were started, so of two tweens on the same property
// the later one decides.

#include <functional>
#include <memory>

#include "platform/Object.h"

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
};

enum class LoopType { Restart, Yoyo, Incremental };

float Evaluate(Ease ease, float t);

namespace detail {
struct TweenState;
}

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}

    Tween& SetEase(Ease ease);
    // loops: total number of plays; -1 repeats for ever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    // Unscaled time: independent of the game's time scale.
    Tween& SetUpdate(bool unscaledTime);
    Tween& OnStart(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);

    // Stops the tween; with complete, jumps to the end and calls OnComplete.
    void Kill(bool complete = false);
    // Holds the tween where it stands until Play; a killed tween stays killed.
    void Pause();
    void Play();
    bool IsActive() const;
    float Elapsed() const;

private:
    std::shared_ptr<detail::TweenState> state_;
};

namespace Tweens {

Tween MoveX(Transform& target, float to, float duration);
Tween MoveY(Transform& target, float to, float duration);
Tween Move(Transform& target, Vector3 to, float duration);
Tween LocalMoveX(Transform& target, float to, float duration);
Tween LocalMoveY(Transform& target, float to, float duration);
Tween LocalMove(Transform& target, Vector3 to, float duration);
Tween Scale(Transform& target, Vector3 to, float duration);
Tween Scale(Transform& target, float to, float duration);
// World Euler angles, not wrapped: a tween to 360 turns a full circle.
Tween Rotate(Transform& target, Vector3 to, float duration);
Tween LocalRotate(Transform& target, Vector3 to, float duration);
// Any float value; `owner`, when given, ends the tween with its object.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
         GameObject* owner = nullptr);
// Runs `callback` after `delay` seconds (unscaled by default, like a timer).
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
// Kills every tween that moves `target`; returns how many.
int Kill(GameObject* target, bool complete = false);
int ActiveCount();

}  // namespace Tweens
