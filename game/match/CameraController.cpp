/*
 * Sends the first camera to the last one's x and back by chaining two tweens, the return starting
 * when the outward one completes.
 */
#include "game/match/CameraController.h"

#include "platform/Camera.h"

void CameraController::Start() {
    if (cam.empty() || !cam.front() || !cam.back())
        return;
    // One identical pan for each entry, all started in the same frame.
    for (size_t i = 0; i < cam.size(); ++i) {
        Transform& first = cam.front()->transform();
        PanOutAndBack(first, Tweens::MoveX, first.position().x, cam.back()->transform().position().x, 2.0f,
                      1.0f);
    }
}

void CameraController::PanOutAndBack(Transform& camera, Tween (*move)(Transform&, float, float), float from,
                                     float to, float out, float back, std::function<void()> done) {
    // The completion callback runs after this call has returned, so it keeps a Ref it can test
    // instead of the plain reference.
    Ref<Transform> ref = &camera;
    move(camera, to, out).OnComplete([ref, move, from, back, done = std::move(done)] {
        if (ref)
            move(*ref, from, back).OnComplete(done);
    });
}
