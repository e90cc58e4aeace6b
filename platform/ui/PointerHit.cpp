#include "platform/ui/PointerHit.h"

#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/World.h"

namespace PointerHit {

Vector2 CanvasPoint(const Component& ui, Vector2 screen, const ScreenFit& fit) {
    return fit.ToCanvas(screen, Canvas::ReferenceOf(ui));
}

bool Hits(const UIRect& rect, Vector2 screen, const ScreenFit& fit) {
    return rect.HitTest(CanvasPoint(rect, screen, fit), fit);
}

InterfaceHit Interface(World& world, Vector2 screen) {
    InterfaceHit hit;
    for (Component* c : world.OrderedComponents()) {
        auto* rect = dynamic_cast<UIRect*>(c);
        if (!rect || !rect->isActiveAndEnabled())
            continue;
        if (!Hits(*rect, screen, world.screen()))
            continue;
        auto* button = rect->GetComponent<Button>();
        auto* image = rect->GetComponent<Image>();
        // A picture drawn over a button hides it from the press, as it hides it from the eye.
        if (button || (image && image->raycastTarget)) {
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
