#pragma once
// The headless world every runtime and game test drives: a fresh data folder, a captured log,
// a main camera, and pointer helpers that work in world units.

#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/World.h"
#include "tests/common/LogCapture.h"

class TestWorld {
public:
    explicit TestWorld(WorldOptions options = {}) : world_(std::make_unique<World>(std::move(options))) {}

    World& operator*() { return *world_; }
    World* operator->() { return world_.get(); }
    World& world() { return *world_; }
    CaptureLogSink& log() { return *log_; }

    // A main camera at the origin looking at the scene, orthographic size 5 (10 units high).
    Camera* AddMainCamera(float orthographicSize = 5.0f) {
        GameObject* o = GameObject::Create("Main Camera");
        o->tag = "MainCamera";
        o->transform.localPosition = Vector3(0, 0, -10);
        auto* camera = o->AddComponent<Camera>();
        camera->orthographicSize = orthographicSize;
        return camera;
    }

    Vector2 ToScreen(Vector2 worldPoint) {
        Camera* camera = Camera::main();
        return Vector2(camera->WorldToScreenPoint(Vector3(worldPoint, 0.0f)));
    }

    // Presses at `from`, moves to `to` over `seconds` of frames, and releases there.
    void Drag(Vector2 from, Vector2 to, double seconds = 0.3) {
        world_->PointerDown(ToScreen(from));
        world_->Step();
        int frames = std::max(1, static_cast<int>(seconds / world_->options().frameStep));
        for (int i = 1; i <= frames; ++i) {
            world_->PointerMove(ToScreen(from + (to - from) * (static_cast<float>(i) / frames)));
            world_->Step();
        }
        world_->PointerUp(ToScreen(to));
        world_->Step();
    }

private:
    ScopedLogCapture log_;
    std::unique_ptr<World> world_;
};
