/*
 * Measures the free part of the screen in pixels and converts between it and world units with one
 * linear rule: offsets from the view's centre times the units per pixel. WorldArea applies the
 * rule forwards, and Frame solves it backwards for the camera that fits a given box. NextTower
 * picks a child index under the level root, which TargetBounds turns into a box that Frame can
 * take. Nothing is cached, so each call reads the scene as it stands.
 */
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
    // A mirrored object has a negative scale; without fabs its left and right would swap and the
    // area would count as empty.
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
    // Climbs through the parents, so an object nested at any depth inside a tower is found, as is
    // the tower's own object.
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
        // The list need not be in tower order: objects in towers 4, none and 2 give 2.
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

}  // namespace

Area Area::Union(const Area& a) const {
    // Empty boxes are left out before the min and max, since their placeholder corners would
    // otherwise stretch the result.
    if (a.empty())
        return *this;
    if (empty())
        return a;
    return {std::min(left, a.left), std::min(bottom, a.bottom), std::max(right, a.right),
            std::max(top, a.top)};
}

Area ScreenArea(const ScreenFit& screen) {
    const ScreenFit::Box safe = screen.SafeArea();
    const float line = screen.Edge(1, kInterfaceBottom, 1.0f, false, kCanvasReference);
    const float top = screen.ToScreen({0.0f, line}, kCanvasReference).y;
    // The clamp holds the top between the safe area's bottom and top, so the free part never gets
    // a negative height or reaches past the safe area.
    return {safe.x, safe.y, safe.right(), std::clamp(top, safe.y, safe.top())};
}

namespace {

// The world under a box of screen pixels, through a camera at `centre` (ScreenFit's rule).
Area WorldUnder(const Area& pixels, Vector2 centre, float orthographicSize, const ScreenFit& screen) {
    // At 100 pixels per unit, for example, a pixel 150 to the right of the view's centre lies 1.5
    // units to the right of the camera.
    const float unitsPerPixel = 1.0f / screen.PixelsPerUnit(orthographicSize);
    const Vector2 middle = screen.ViewCentre();
    return {centre.x + (pixels.left - middle.x) * unitsPerPixel,
            centre.y + (pixels.bottom - middle.y) * unitsPerPixel,
            centre.x + (pixels.right - middle.x) * unitsPerPixel,
            centre.y + (pixels.top - middle.y) * unitsPerPixel};
}

}  // namespace

Area WorldArea(Vector2 centre, float orthographicSize, const ScreenFit& screen) {
    return WorldUnder(ScreenArea(screen), centre, orthographicSize, screen);
}

Area WorldOnScreen(Vector2 centre, float orthographicSize, const ScreenFit& screen) {
    const Area whole{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    return WorldUnder(whole, centre, orthographicSize, screen);
}

Area WorldAreaNow() {
    Camera* camera = Camera::main();
    World* world = World::current();
    if (!camera || !world)
        return {};
    return WorldArea(Vector2(camera->transform().position()), camera->orthographicSize, world->screen());
}

bool Reachable(Vector3 world) {
    Camera* camera = Camera::main();
    World* w = World::current();
    if (!camera || !w)
        return false;
    // Both sides are in screen pixels with the origin at the bottom left; a point exactly on the
    // border counts as reachable.
    return ScreenArea(w->screen()).Contains(Vector2(camera->WorldToScreenPoint(world)));
}

int NextTower() {
    auto towers = Towers();
    if (towers.empty())
        return -1;
    // Towers come in child order, so the first hit is the lowest index. A tower without a Battle
    // is passed over here even if it lists active enemies.
    for (auto& [index, tower] : towers)
        if (tower->GetComponent<Battle>())
            for (auto& e : tower->enemy)
                if (e && e->activeInHierarchy())
                    return index;
    auto* match = FindObjectOfType<BattleController>();
    if (!match)
        return -1;
    auto any = [](const GameObject&) { return true; };
    // A goal that is still active settles the answer alone, even when it stands in no tower and
    // the result is -1.
    if (match->princessOrChest && match->princessOrChest->gameObject()->activeInHierarchy())
        return TowerOf(match->princessOrChest->gameObject(), towers);
    if (match->boss && !match->boss->activeSelf())
        return -1;
    // Chests count only in a level without a boss. Once the list has entries this branch returns,
    // so with every chest opened the answer is -1 and the match's enemy list is not looked at.
    if (!match->boss && !match->chests.empty()) {
        std::vector<Ref<Chest>> closed;
        for (auto& chest : match->chests)
            if (chest && !chest->opened)
                closed.push_back(chest);
        return FirstTowerHolding(closed, towers, any);
    }
    // What remains in the match's own list goes before the boss: entries in towers 3 and 1 give 1,
    // and entries outside the towers are ignored.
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
    // Starts out empty, so the first Union returns the floor's box as it is; a box of zeros would
    // pull the world's origin into the view.
    Area box{0, 0, -1, -1};
    if (tower == kBoss) {
        auto* match = FindObjectOfType<BattleController>();
        GameObject* boss = match && match->boss ? match->boss.get() : nullptr;
        if (boss && boss->activeInHierarchy()) {
            // The collider is preferred to the sprite. Its centre is used as a world position,
            // while its size still needs the object's scale.
            if (auto* body = boss->GetComponent<BoxCollider2D>()) {
                Vector3 scale = boss->transform.lossyScale();
                box = Around(Vector3(body->center(), 0.0f), {body->size.x * std::fabs(scale.x) * 0.5f,
                                                             body->size.y * std::fabs(scale.y) * 0.5f});
            } else {
                // The 2 by 3 units apply only when the sprite gives no positive size; the scale is
                // applied either way.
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
    // Without a collider the box is 1 unit wide and 1.6 tall, and its bottom edge lies at the
    // hero's feet.
    return Around(hero->transform().position() + Vector3(0.0f, 0.8f, 0.0f), {0.5f, 0.8f});
}

Framing Frame(const Area& box, float minSize, const ScreenFit& screen) {
    const Area free = ScreenArea(screen);
    // Pixels per unit are the view's height over twice the size: the size at which the free
    // part is as wide and as tall as the box.
    const float view = screen.ReferenceBox().h;
    // The larger demand wins. With a view 1920 high, a free part of 1080 x 1600 and a box of 5.4 x
    // 4 units, the width asks for 5.4 * 1920 / 2160 = 4.8 and the height for 4 * 1920 / 3200 =
    // 2.4, so the size is 4.8 unless minSize is greater. The inner max keeps a free part of no
    // width or height from dividing by zero.
    const float size = std::max({minSize, box.width() * view / (2.0f * std::max(1.0f, free.width())),
                                 box.height() * view / (2.0f * std::max(1.0f, free.height()))});
    // The camera sits at the view's centre: put the free part's middle on the box's.
    const float unitsPerPixel = 2.0f * size / view;
    const Vector2 middle = screen.ViewCentre();
    // Going on with those numbers, a pixel is 2 * 4.8 / 1920 = 0.005 units. If the free part's
    // middle lies 160 pixels below the view's centre, the camera goes 0.8 units above the box's
    // middle, which brings the box down into the free part.
    const float cx =
        (box.left + box.right) * 0.5f - ((free.left + free.right) * 0.5f - middle.x) * unitsPerPixel;
    const float cy =
        (box.bottom + box.top) * 0.5f - ((free.bottom + free.top) * 0.5f - middle.y) * unitsPerPixel;
    return {{cx, cy}, size};
}

Vector3 Grip() {
    Player* hero = Player::Instance.get();
    auto* body = hero ? hero->GetComponent<BoxCollider2D>() : nullptr;
    if (!body)
        return Vector3(0.0f, 0.6f, 0.0f);
    // Taken from the collider as it is now, so adding the result to a drop point gives the
    // finger's position for the hero's present body.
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
    // Looks at the battles of the whole scene, not just the one in the hero's tower: a single
    // routine still running on any of them keeps him from being picked up.
    for (Battle* battle : FindObjectsOfType<Battle>())
        if (world && world->RoutineCount(*battle) > 0)
            return false;
    return true;
}

}  // namespace PlayView
