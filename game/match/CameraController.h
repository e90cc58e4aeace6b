#pragma once
// A simple pan for scenes that carry it: the first camera travels to the last one and back.

#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/Tween.h"

class Tower;
class VirtualCamera;

class CameraController : public Behaviour<CameraController> {
public:
    std::vector<Ref<VirtualCamera>> cam;
    std::vector<Ref<Tower>> towers;

    void Start() override;

    // Moves `camera` along one axis (`move` is Tweens::MoveX or Tweens::MoveY) from `from` to
    // `to` in `out` seconds and back in `back` seconds, then calls `done`. The way back is not
    // started once the camera is gone.
    static void PanOutAndBack(Transform& camera, Tween (*move)(Transform&, float, float), float from,
                              float to, float out, float back, std::function<void()> done = {});
    const char* TypeName() const override { return "CameraController"; }
};
