#include "game/match/CameraController.h"

#include "platform/Camera.h"
#include "platform/Tween.h"

void CameraController::Start() {
    if (cam.empty() || !cam.front() || !cam.back())
        return;
    // One identical pan for each entry, all started in the same frame.
    for (size_t i = 0; i < cam.size(); ++i) {
        Transform& first = cam.front()->transform();
        const float px = first.position().x;
        Ref<Transform> firstRef = &first;
        Tweens::MoveX(first, cam.back()->transform().position().x, 2.0f).OnComplete([firstRef, px] {
            if (firstRef)
                Tweens::MoveX(*firstRef, px, 1.0f);
        });
    }
}
