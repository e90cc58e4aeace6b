/*
 * Starts one endless linear tween whose every loop adds another 360 degrees of z.
 */
#include "game/battlefield/SpinningObs.h"

#include "platform/Tween.h"

void SpinningObs::Start() {
    Vector3 e = transform().eulerAngles();
    Tweens::Rotate(transform(), Vector3(e.x, e.y, e.z + 360.0f), speed)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
}
