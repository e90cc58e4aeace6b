/*
 * Each late update measures how far the screen's corners lie from the sprite and sets the sprite's
 * size to cover them. The result is always computed from the `size` field, never from the sprite's
 * last size, so growth does not build up from frame to frame.
 */
#include "platform/Scenery.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Render.h"
#include "platform/World.h"

void ScreenCover::LateUpdate() {
    auto* sprite = GetComponent<SpriteRenderer>();
    Camera* camera = Camera::main();
    // A zero size would be divided by below.
    if (!sprite || !camera || size.x <= 0 || size.y <= 0)
        return;
    World* world = gameObject()->world();
    const float w = world ? static_cast<float>(world->screenWidth()) : 1080.0f;
    const float h = world ? static_cast<float>(world->screenHeight()) : 1920.0f;
    const Vector3 at = transform().position();
    const Vector3 corners[2] = {camera->ScreenToWorldPoint({0.0f, 0.0f, 0.0f}),
                                camera->ScreenToWorldPoint({w, h, 0.0f})};
    // The half extents it must reach from where it stands, on each side.
    float reachX = 0.0f, reachY = 0.0f;
    for (const Vector3& c : corners) {
        reachX = std::max(reachX, std::abs(c.x - at.x));
        reachY = std::max(reachY, std::abs(c.y - at.y));
    }
    // Growth goes equally to both sides, so the farther corner on each axis decides, doubled. With
    // size 10 x 20 and reaches 5 and 12.5 the ratios are 1 and 1.25, giving 12.5 x 25. The 1 keeps
    // the sprite from shrinking below `size`.
    const float grow = std::max({1.0f, 2.0f * reachX / size.x, 2.0f * reachY / size.y});
    sprite->size = size * grow;
}
