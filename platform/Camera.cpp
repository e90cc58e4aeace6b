#include "platform/Camera.h"

#include <algorithm>

#include "platform/Tween.h"
#include "platform/World.h"

Camera* Camera::main() {
    for (Camera* camera : FindObjectsOfType<Camera>())
        if (camera->isActiveAndEnabled() && camera->CompareTag("MainCamera"))
            return camera;
    return nullptr;
}

float Camera::aspect() const {
    World* world = gameObject()->world();
    return world ? static_cast<float>(world->screenWidth()) / static_cast<float>(world->screenHeight())
                 : 9.0f / 16;
}

// The camera's position is drawn at the middle of the screen's 9:16 view and its orthographic
// size is half that view's height (ScreenFit): any other shape of screen shows more around it.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    World* world = gameObject()->world();
    const ScreenFit fit = world ? world->screen() : ScreenFit{};
    const float unitsPerPixel = 1.0f / fit.PixelsPerUnit(orthographicSize);
    const Vector2 centre = fit.ViewCentre();
    Vector3 c = transform().position();
    return {c.x + (screen.x - centre.x) * unitsPerPixel, c.y + (screen.y - centre.y) * unitsPerPixel,
            c.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
    World* world = gameObject()->world();
    const ScreenFit fit = world ? world->screen() : ScreenFit{};
    const float pixelsPerUnit = fit.PixelsPerUnit(orthographicSize);
    const Vector2 centre = fit.ViewCentre();
    Vector3 c = transform().position();
    return {(p.x - c.x) * pixelsPerUnit + centre.x, (p.y - c.y) * pixelsPerUnit + centre.y, p.z - c.z};
}

namespace {
long g_activationCounter = 0;
}

void VirtualCamera::OnEnable() {
    stamp_ = ++g_activationCounter;
}

VirtualCamera* CameraBrain::ActiveVirtualCamera() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : FindObjectsOfType<VirtualCamera>()) {
        if (!v->isActiveAndEnabled())
            continue;
        // Priorities 10 and 10 with stamps 3 and 7 give the second camera; a priority of 11 beats
        // both whatever its stamp.
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->activationStamp() > best->activationStamp()))
            best = v;
    }
    return best;
}

void CameraBrain::Apply(float unscaledDelta) {
    VirtualCamera* target = ActiveVirtualCamera();
    Camera* camera = GetComponent<Camera>();
    if (!camera)
        return;
    Transform& t = transform();
    if (target) {
        // A new winner starts its blend from wherever the view is now, so a blend interrupted
        // half-way carries on from there.
        if (live_.get() != target) {
            // With no earlier live camera to blend from, the zero duration makes the view jump
            // straight to the goal.
            bool first = !live_;
            live_ = target;
            blendFrom_ = t.position();
            blendFromSize_ = camera->orthographicSize;
            blendElapsed_ = 0;
            blendDuration_ = first ? 0.0f : defaultBlend;
        }
        // Read again on each call, so a target that moves is followed during a blend as well as
        // after it.
        goal_ = target->transform().position();
        goal_.z = t.position().z;  // the camera keeps its distance from the scene
        goalSize_ = target->orthographicSize;
        hasGoal_ = true;
    } else if (!hasGoal_ || !IsBlending()) {
        // Every camera off: the view holds where it is.
        return;
    }
    // A blend whose camera went off half-way still ends where that camera stood, rather than
    // leaving the view stopped between two places (and never at rest).
    const Vector3 goal = goal_;
    const float size = goalSize_;
    if (blendElapsed_ < blendDuration_) {
        blendElapsed_ += unscaledDelta;
        // The cap at 1 keeps a long last frame from overshooting. Half a second into a 2-second
        // blend, progress 0.25 eases to about 0.146.
        float k = Evaluate(Ease::InOutSine, std::min(1.0f, blendElapsed_ / blendDuration_));
        t.SetPosition(blendFrom_ + (goal - blendFrom_) * k);
        camera->orthographicSize = blendFromSize_ + (size - blendFromSize_) * k;
        return;
    }
    t.SetPosition(goal);
    camera->orthographicSize = size;
}
