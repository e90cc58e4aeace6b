/*
 * Resolves a screen point to the interface element or the world object under it. Interface maps
 * the point onto each element's own canvas, while Shape maps it once through the main camera. Both
 * walk the world's ordered components and let a later match replace an earlier one, so they rely
 * on that order.
 */
#include "platform/ui/PointerHit.h"

#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/World.h"

namespace PointerHit {

Vector2 CanvasPoint(const Component& ui, Vector2 screen, int screenWidth, int screenHeight) {
    auto* canvas = ui.GetComponentInParent<Canvas>();
    // The fallback equals Canvas's default reference resolution; the two have to change together.
    Vector2 reference = canvas ? canvas->referenceResolution : Vector2(1080, 1920);
    return Canvas::ScreenToCanvas(screen, screenWidth, screenHeight, reference);
}

bool Hits(const UIRect& rect, Vector2 screen, int screenWidth, int screenHeight) {
    return rect.HitTest(CanvasPoint(rect, screen, screenWidth, screenHeight));
}

InterfaceHit Interface(World& world, Vector2 screen) {
    InterfaceHit hit;
    for (Component* c : world.OrderedComponents()) {
        auto* rect = dynamic_cast<UIRect*>(c);
        if (!rect || !rect->isActiveAndEnabled())
            continue;
        if (!Hits(*rect, screen, world.screenWidth(), world.screenHeight()))
            continue;
        auto* button = rect->GetComponent<Button>();
        auto* image = rect->GetComponent<Image>();
        // A picture drawn over a button hides it from the press, as it hides it from the eye.
        if (button || (image && image->raycastTarget)) {
            // The loop goes on after a hit, so the last one decides. An image over a button
            // overwrites `button` with null while `blocked` stays true; an element with neither a
            // button nor a ray-catching image leaves the result alone.
            hit.blocked = true;
            hit.button = button;
        }
    }
    return hit;
}

GameObject* Shape(World& world, Vector2 screen) {
    Camera* camera = Camera::main();
    if (!camera)
        return nullptr;
    Vector2 at(camera->ScreenToWorldPoint(Vector3(screen, 0.0f)));
    Collider2D* best = nullptr;
    // Has no meaning until `best` is set; `!best` is tested first, so a first shape with z above 0
    // is still taken.
    float bestZ = 0;
    for (Component* c : world.OrderedComponents()) {
        auto* shape = dynamic_cast<Collider2D*>(c);
        if (!shape || shape->destroyed() || !shape->isActiveAndEnabled() || !shape->OverlapPoint(at))
            continue;
        // Shapes at z 2, 1, 1 and 3 in scene order give the third: it ties with the second and
        // comes later, and the fourth is farther away.
        float z = shape->transform().position().z;
        // Nearer the camera wins; among equals, the one later in the scene (drawn on top).
        if (!best || z <= bestZ) {
            best = shape;
            bestZ = z;
        }
    }
    return best ? best->gameObject() : nullptr;
}

}  // namespace PointerHit
