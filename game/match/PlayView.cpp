#include "game/match/PlayView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "game/battlefield/Battle.h"
#include "game/battlefield/Chest.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/Tower.h"
#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/World.h"
#include "platform/ui/UI.h"

namespace PlayView {

namespace {

// A room's size when its sprite does not say.
constexpr Vector2 kRoom{Layout::kRoomW, Layout::kRoomH};

Area Around(Vector3 centre, Vector2 half) {
    return {centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y};
}

// What an object's sprite covers, drawn about its centre.
Area SpriteBounds(const GameObject& o, Vector2 fallback) {
    Vector2 size = fallback;
    if (auto* sprite = o.GetComponent<SpriteRenderer>(); sprite && sprite->size.x > 0 && sprite->size.y > 0)
        size = sprite->size;
    Vector3 scale = o.transform.lossyScale();
    return Around(o.transform.position(),
                  {size.x * std::fabs(scale.x) * 0.5f, size.y * std::fabs(scale.y) * 0.5f});
}

// The towers of the level in child order, with their indices among the root's children.
std::vector<std::pair<int, Tower*>> Towers() {
    std::vector<std::pair<int, Tower*>> towers;
    if (GameObject* level = GameObject::FindWithTag("LevelPrefab"))
        for (int i = 0; i < level->transform.childCount(); ++i)
            if (auto* t = level->transform.GetChild(i)->gameObject()->GetComponent<Tower>())
                towers.emplace_back(i, t);
    return towers;
}

// The index of the tower an object stands in, or -1.
int TowerOf(const GameObject* o, const std::vector<std::pair<int, Tower*>>& towers) {
    for (const Transform* t = o ? &o->transform : nullptr; t; t = t->parent())
        for (auto& [index, tower] : towers)
            if (&tower->transform() == t)
                return index;
    return -1;
}

// The first tower (in order) holding one of `objects`, or -1.
template <class List>
int FirstTowerHolding(const List& objects, const std::vector<std::pair<int, Tower*>>& towers,
                      const std::function<bool(const GameObject&)>& counts) {
    int best = -1;
    for (auto& ref : objects) {
        GameObject* o = ref ? ref->gameObject() : nullptr;
        if (!o || !o->activeInHierarchy() || !counts(*o))
            continue;
        int at = TowerOf(o, towers);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

}  // namespace

Area Area::Union(const Area& a) const {
    if (a.empty())
        return *this;
    if (empty())
        return a;
    return {std::min(left, a.left), std::min(bottom, a.bottom), std::max(right, a.right),
            std::max(top, a.top)};
}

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

int NextTower() {
    auto towers = Towers();
    if (towers.empty())
        return -1;
    for (auto& [index, tower] : towers)
        if (tower->GetComponent<Battle>())
            for (auto& e : tower->enemy)
                if (e && e->activeInHierarchy())
                    return index;
    auto* match = FindObjectOfType<BattleController>();
    if (!match)
        return -1;
    auto any = [](const GameObject&) { return true; };
    if (match->princessOrChest && match->princessOrChest->gameObject()->activeInHierarchy())
        return TowerOf(match->princessOrChest->gameObject(), towers);
    if (match->boss && !match->boss->activeSelf())
        return -1;
    if (!match->boss && !match->chests.empty()) {
        std::vector<Ref<Chest>> closed;
        for (auto& chest : match->chests)
            if (chest && !chest->opened)
                closed.push_back(chest);
        return FirstTowerHolding(closed, towers, any);
    }
    int needed = -1;
    for (auto& o : match->enemy)
        if (o && o->activeInHierarchy())
            if (int at = TowerOf(o.get(), towers); at >= 0 && (needed < 0 || at < needed))
                needed = at;
    if (needed >= 0)
        return needed;
    return match->boss ? kBoss : -1;
}

Area TargetBounds(int tower) {
    Area box{0, 0, -1, -1};
    if (tower == kBoss) {
        auto* match = FindObjectOfType<BattleController>();
        GameObject* boss = match && match->boss ? match->boss.get() : nullptr;
        if (boss && boss->activeInHierarchy()) {
            if (auto* body = boss->GetComponent<BoxCollider2D>()) {
                Vector3 scale = boss->transform.lossyScale();
                box = Around(Vector3(body->center(), 0.0f), {body->size.x * std::fabs(scale.x) * 0.5f,
                                                             body->size.y * std::fabs(scale.y) * 0.5f});
            } else {
                box = SpriteBounds(*boss, {2.0f, 3.0f});
            }
        }
        return box;
    }
    for (auto& [index, t] : Towers())
        if (index == tower)
            for (auto& f : t->floor)
                if (f && f->activeInHierarchy())
                    box = box.Union(SpriteBounds(*f, kRoom));
    return box;
}

Area HeroBounds() {
    Player* hero = Player::Instance.get();
    if (!hero || !hero->gameObject()->activeInHierarchy())
        return {0, 0, -1, -1};
    if (auto* body = hero->GetComponent<BoxCollider2D>()) {
        Vector3 scale = hero->transform().lossyScale();
        return Around(Vector3(body->center(), 0.0f),
                      {body->size.x * std::fabs(scale.x) * 0.5f, body->size.y * std::fabs(scale.y) * 0.5f});
    }
    return Around(hero->transform().position() + Vector3(0.0f, 0.8f, 0.0f), {0.5f, 0.8f});
}

Framing Frame(const Area& box, float minSize, int screenWidth, int screenHeight) {
    const float w = static_cast<float>(std::max(1, screenWidth)),
                h = static_cast<float>(std::max(1, screenHeight));
    const Area screen = ScreenArea(screenWidth, screenHeight);
    const float free =
        std::max(0.05f, screen.top / h);  // the free part's share of the height, from the bottom
    const float aspect = w / h;
    float size = std::max({minSize, box.width() / (2.0f * aspect), box.height() / (2.0f * free)});
    // The free part spans [y - size, y - size + 2 size free]: put its middle on the box's.
    float cx = (box.left + box.right) * 0.5f, cy = (box.bottom + box.top) * 0.5f;
    return {{cx, cy + size - size * free}, size};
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
