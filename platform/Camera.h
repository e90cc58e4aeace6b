#pragma once
// The main orthographic camera, virtual cameras, and the brain that makes the main camera
// follow the live virtual camera: the enabled one of highest priority, ties going to the one
// activated last. A change of live camera blends over `defaultBlend` seconds.

#include "platform/Object.h"

class Camera : public Behaviour<Camera> {
public:
    float orthographicSize = 5.0f;
    Color backgroundColor{0.25f, 0.55f, 0.85f, 1.0f};

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* main();

    // Screen points are in pixels, origin bottom-left; z is the distance from the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    float aspect() const;
    const char* TypeName() const override { return "Camera"; }
};

class VirtualCamera : public Behaviour<VirtualCamera> {
public:
    int Priority = 10;
    float orthographicSize = 5.0f;

    void OnEnable() override;
    // Activation order, for the tie rule.
    long activationStamp() const { return stamp_; }
    const char* TypeName() const override { return "VirtualCamera"; }

private:
    long stamp_ = 0;
};

class CameraBrain : public Behaviour<CameraBrain> {
public:
    float defaultBlend = 0.0f;

    VirtualCamera* ActiveVirtualCamera() const;
    bool IsBlending() const { return blendElapsed_ < blendDuration_; }
    // Called by the world after LateUpdate.
    void Apply(float unscaledDelta);
    const char* TypeName() const override { return "CameraBrain"; }

private:
    Ref<VirtualCamera> live_;
    Vector3 blendFrom_{0.0f};
    float blendFromSize_ = 5.0f;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 0.0f;
    Vector3 goal_{0.0f};  // where the live camera stands, or stood when it went off
    float goalSize_ = 5.0f;
    bool hasGoal_ = false;
};
