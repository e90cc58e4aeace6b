/*
 * Reads the running scene into plain values for a caller that works in screen pixels with the
 * origin at the top left and y going down. The camera and the interface boxes measure y upwards,
 * so each reading is flipped against the screen's height. OnScreen does this for single points and
 * adds whether they are reachable; the hero, the floors and the tutorial hand's tip go through it.
 * The results are snapshots and do not follow later changes in the scene.
 */
#include "game/match/ScreenReading.h"

#include <cmath>
#include <map>

#include "game/battlefield/Enemy.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/PlayView.h"
#include "game/match/TutorialController.h"
#include "platform/Camera.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/SpriteInfo.h"
#include "platform/World.h"
#include "platform/ui/UI.h"

namespace ScreenReading {

std::optional<Point> OnScreen(World& world, Vector3 at) {
    Camera* camera = Camera::main();
    if (!camera)
        return std::nullopt;
    const Vector3 s = camera->WorldToScreenPoint(at);
    // On a screen 1920 high, a camera y of 1500 becomes 420. Reachable gets the world point and
    // does its own projection, so the flip does not affect it.
    return Point{s.x, static_cast<float>(world.screenHeight()) - s.y, PlayView::Reachable(at)};
}

std::optional<Hero> FindHero(World& world) {
    Player* hero = Player::Instance.get();
    if (!hero || !hero->gameObject()->activeInHierarchy())
        return std::nullopt;
    auto at = OnScreen(world, hero->transform().position() + PlayView::Grip());
    if (!at)
        return std::nullopt;
    return Hero{*at, PlayView::HeroFree(), hero->maxHp};
}

std::vector<Floor> Floors(World& world) {
    std::vector<Floor> out;
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    if (!level)
        return out;
    // The points reported are where the finger must let go, not where the feet land, so the same
    // grip is added to each drop point.
    const Vector3 grip = PlayView::Grip();
    for (int t = 0; t < level->transform.childCount(); ++t) {
        Tower* tower = level->transform.GetChild(t)->gameObject()->GetComponent<Tower>();
        if (!tower)
            continue;
        for (size_t f = 0; f < tower->floor.size(); ++f) {
            GameObject* floor = tower->floor[f].get();
            if (!floor || floor->transform.childCount() == 0)
                continue;
            // The floor's first child is taken as its drop point, so the order of its children
            // matters.
            GameObject* point = floor->transform.GetChild(0)->gameObject();
            auto at = OnScreen(world, point->transform.position() + grip);
            if (!at)
                continue;
            // The index t counts all children of the level root, towers or not, which makes it
            // comparable with PlayView::NextTower. A floor that is not open is still listed, with
            // its flag false.
            Floor found{t, static_cast<int>(f), *at, point->activeSelf() && floor->activeInHierarchy(), {}};
            for (Enemy* occupant : floor->GetComponentsInChildren<Enemy>())
                if (occupant->Hp && occupant->Hp->gameObject()->activeInHierarchy() &&
                    !occupant->Hp->text.empty())
                    found.labels.push_back(occupant->Hp->text);
            out.push_back(std::move(found));
        }
    }
    return out;
}

std::optional<Floor> FindFloor(World& world, int tower, int floor) {
    // The list is built anew for each search, so the answer reflects the scene at the time of the
    // call.
    for (const Floor& f : Floors(world))
        if (f.tower == tower && f.floor == floor)
            return f;
    return std::nullopt;
}

float FreeTop(World& world) {
    const PlayView::Area free = PlayView::ScreenArea(world.screen());
    // The distance from the screen's top edge down to the free part: a height of 1920 with the
    // free part ending at 1640 gives 280.
    return static_cast<float>(world.screenHeight()) - free.top;
}

std::optional<Hand> TutorialHand(World& world) {
    Camera* camera = Camera::main();
    TutorialController* tutorial = FindObjectOfType<TutorialController>();
    if (!camera || !tutorial || !tutorial->hand || !tutorial->hand->activeInHierarchy())
        return std::nullopt;
    auto* sprite = tutorial->hand->GetComponent<SpriteRenderer>();
    // A sprite is named, never a path.
    if (!sprite || !sprite->enabled() || sprite->sprite.find_first_of("/\\.") != std::string::npos)
        return std::nullopt;
    // Kept for the life of the program, by sprite name. A picture that cannot be read is stored
    // with default values, so its file is not tried again on later calls.
    static std::map<std::string, SpriteInfo> infos;
    auto found = infos.find(sprite->sprite);
    if (found == infos.end()) {
        auto text = FileUtil::ReadText(
            FileUtil::Join(FileUtil::Join(world.options().assetsDir, "sprites"), sprite->sprite + ".svg"));
        found = infos.emplace(sprite->sprite, text ? SpriteInfo::Parse(*text) : SpriteInfo{}).first;
    }
    // The box from the drawn size and the picture's pivot (the fingertip).
    const SpriteInfo& info = found->second;
    const Transform& t = tutorial->hand->transform;
    const Vector3 scale = t.lossyScale();
    const Vector2 size{sprite->size.x * std::fabs(scale.x), sprite->size.y * std::fabs(scale.y)};
    const Vector3 tip = t.position();
    // The pivot is a share of the size, measured from the bottom left. With a pivot of (0.25,
    // 0.75) and a size of 2 x 4, the left edge is 0.5 to the left of the tip and the top edge 1
    // above it.
    const Vector3 topLeft = tip + Vector3(-info.pivot.x * size.x, (1.0f - info.pivot.y) * size.y, 0.0f);
    const Vector3 bottomRight = topLeft + Vector3(size.x, -size.y, 0.0f);
    const Vector3 a = camera->WorldToScreenPoint(topLeft), b = camera->WorldToScreenPoint(bottomRight);
    const float h = static_cast<float>(world.screenHeight());
    // Before the flip the top corner has the larger y, so a.y - b.y is the positive height. The
    // position given is the top left corner.
    return Hand{a.x, h - a.y, b.x - a.x, a.y - b.y, OnScreen(world, tip)};
}

std::vector<Element> Interface(World& world) {
    std::vector<Element> out;
    for (UIRect* rect : FindObjectsOfType<UIRect>()) {
        GameObject* o = rect->gameObject();
        if (!o->activeInHierarchy() || !o->GetComponentInParent<Canvas>())
            continue;
        // Where the front ends draw it and a press hits it: its anchored box.
        const ScreenFit::Box box = rect->OnScreen(world.screen());
        Element e;
        e.name = o->name;
        // Unlike the hand's box, an element is given by its centre, the spot to press.
        e.x = box.x + box.w * 0.5f;
        e.y = static_cast<float>(world.screenHeight()) - (box.y + box.h * 0.5f);
        e.w = box.w;
        e.h = box.h;
        // The object's own text comes first, even when it is an empty string. Only a button
        // without one takes the first active text found beneath it.
        UIText* text = o->GetComponent<UIText>();
        if (auto* button = o->GetComponent<Button>()) {
            e.button = true;
            e.interactable = button->interactable;
            e.enabled = button->enabled();
            for (UIText* t : o->GetComponentsInChildren<UIText>())
                if (!text && t->gameObject()->activeInHierarchy())
                    text = t;
        }
        if (text)
            e.text = text->text;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace ScreenReading
