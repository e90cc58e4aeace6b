#include "game/match/PlayView.h"

#include <algorithm>

#include "game/battlefield/Battle.h"
#include "game/battlefield/Player.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/World.h"
#include "platform/ui/UI.h"

namespace PlayView {

Area ScreenArea(int screenWidth, int screenHeight) {
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    const float scale = Canvas::ScaleFor(static_cast<int>(w), static_cast<int>(h), kCanvasReference);
    const float offsetY = (h - kCanvasReference.y * scale) * 0.5f;
    return {0.0f, 0.0f, w, std::clamp(offsetY + kInterfaceBottom * scale, 0.0f, h)};
}

Area WorldArea(Vector2 centre, float orthographicSize, int screenWidth, int screenHeight) {
    const Area screen = ScreenArea(screenWidth, screenHeight);
    const float h = static_cast<float>(std::max(1, screenHeight));
    const float unitsPerPixel = 2.0f * orthographicSize / h;
    const float halfWidth = static_cast<float>(std::max(1, screenWidth)) * 0.5f;
    const float halfHeight = h * 0.5f;
    return {centre.x + (screen.left - halfWidth) * unitsPerPixel,
            centre.y + (screen.bottom - halfHeight) * unitsPerPixel,
            centre.x + (screen.right - halfWidth) * unitsPerPixel,
            centre.y + (screen.top - halfHeight) * unitsPerPixel};
}

Area WorldAreaNow() {
    Camera* camera = Camera::main();
    World* world = World::current();
    if (!camera || !world)
        return {};
    return WorldArea(Vector2(camera->transform().position()), camera->orthographicSize, world->screenWidth(),
                     world->screenHeight());
}

bool Reachable(Vector3 world) {
    Camera* camera = Camera::main();
    World* w = World::current();
    if (!camera || !w)
        return false;
    return ScreenArea(w->screenWidth(), w->screenHeight())
        .Contains(Vector2(camera->WorldToScreenPoint(world)));
}

Vector3 Grip() {
    Player* hero = Player::Instance.get();
    auto* body = hero ? hero->GetComponent<BoxCollider2D>() : nullptr;
    if (!body)
        return Vector3(0.0f, 0.6f, 0.0f);
    Vector3 grip = Vector3(body->center(), 0.0f) - hero->transform().position();
    grip.z = 0.0f;
    return grip;
}

bool HeroFree() {
    Player* hero = Player::Instance.get();
    if (!hero || !hero->canDrag || hero->isDragged)
        return false;
    if (PlayerController* pc = hero->playerController.get())
        if (pc->isAttacking || pc->isPickup || pc->isWinning || pc->isDead || pc->isSlap)
            return false;
    World* world = World::current();
    for (Battle* battle : FindObjectsOfType<Battle>())
        if (world && world->RoutineCount(*battle) > 0)
            return false;
    return true;
}

}  // namespace PlayView
