#pragma once
// Where things are on screen, written by the window for whoever drives it from outside (the
// window tests): the hero's body and whether he can be picked up, every floor by tower and floor
// (the drop lists' numbering) at the spot where his body is when he stands there, so that letting
// him go there puts him on that floor, the tutorial hand's box while it shows, and every interface
// element with its text. Positions are
// game-view pixels with the origin top-left, which are window pixels when the window has the
// game's shape. The file is replaced whole after a frame that changed what it says (game time
// alone: every quarter second); only tests ask for it.

#include <cmath>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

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

namespace ScreenReport {

namespace detail {

inline long Pixel(float v) {
    return std::lround(v);
}

// A world point on screen, origin top-left; none without a main camera.
inline bool WorldPoint(World& world, Vector3 p, nlohmann::ordered_json& out) {
    Camera* camera = Camera::main();
    if (!camera)
        return false;
    Vector3 s = camera->WorldToScreenPoint(p);
    out["x"] = Pixel(s.x);
    out["y"] = Pixel(static_cast<float>(world.screenHeight()) - s.y);
    out["reachable"] = PlayView::Reachable(p);
    return true;
}

inline void Interface(World& world, nlohmann::ordered_json& list) {
    for (UIRect* rect : FindObjectsOfType<UIRect>()) {
        GameObject* o = rect->gameObject();
        Canvas* canvas = o->GetComponentInParent<Canvas>();
        if (!o->activeInHierarchy() || !canvas)
            continue;
        const int w = world.screenWidth(), h = world.screenHeight();
        const float scale = Canvas::ScaleFor(w, h, canvas->referenceResolution);
        const Vector2 offset{(static_cast<float>(w) - canvas->referenceResolution.x * scale) * 0.5f,
                             (static_cast<float>(h) - canvas->referenceResolution.y * scale) * 0.5f};
        Vector3 c = o->transform.position();
        Vector3 lossy = o->transform.lossyScale();
        nlohmann::ordered_json e;
        e["name"] = o->name;
        e["x"] = Pixel(offset.x + c.x * scale);
        e["y"] = Pixel(static_cast<float>(h) - (offset.y + c.y * scale));
        e["w"] = Pixel(rect->size.x * std::fabs(lossy.x) * scale);
        e["h"] = Pixel(rect->size.y * std::fabs(lossy.y) * scale);
        UIText* text = o->GetComponent<UIText>();
        if (auto* button = o->GetComponent<Button>()) {
            e["button"] = true;
            e["interactable"] = button->interactable;
            for (UIText* t : o->GetComponentsInChildren<UIText>())
                if (!text && t->gameObject()->activeInHierarchy())
                    text = t;
        }
        if (text)
            e["text"] = text->text;
        list.push_back(std::move(e));
    }
}

// The tutorial hand while it shows: its box on screen (left, top, width, height) as the front
// ends draw it, from its drawn size and its picture's pivot (the fingertip), and the fingertip.
inline void Hand(World& world, nlohmann::ordered_json& r) {
    Camera* camera = Camera::main();
    TutorialController* tutorial = FindObjectOfType<TutorialController>();
    if (!camera || !tutorial || !tutorial->hand || !tutorial->hand->activeInHierarchy())
        return;
    auto* sprite = tutorial->hand->GetComponent<SpriteRenderer>();
    if (!sprite || !sprite->enabled() || sprite->sprite.find_first_of("/\\.") != std::string::npos)
        return;
    static std::map<std::string, SpriteInfo> infos;
    auto found = infos.find(sprite->sprite);
    if (found == infos.end()) {
        auto text = FileUtil::ReadText(
            FileUtil::Join(FileUtil::Join(world.options().assetsDir, "sprites"), sprite->sprite + ".svg"));
        found = infos.emplace(sprite->sprite, text ? SpriteInfo::Parse(*text) : SpriteInfo{}).first;
    }
    const SpriteInfo& info = found->second;
    const Transform& t = tutorial->hand->transform;
    const Vector3 scale = t.lossyScale();
    const Vector2 size{sprite->size.x * std::fabs(scale.x), sprite->size.y * std::fabs(scale.y)};
    const Vector3 tip = t.position();
    const Vector3 topLeft = tip + Vector3(-info.pivot.x * size.x, (1.0f - info.pivot.y) * size.y, 0.0f);
    const Vector3 bottomRight = topLeft + Vector3(size.x, -size.y, 0.0f);
    const Vector3 a = camera->WorldToScreenPoint(topLeft), b = camera->WorldToScreenPoint(bottomRight);
    const float h = static_cast<float>(world.screenHeight());
    nlohmann::ordered_json e;
    e["x"] = Pixel(a.x);
    e["y"] = Pixel(h - a.y);
    e["w"] = Pixel(b.x - a.x);
    e["h"] = Pixel(a.y - b.y);
    nlohmann::ordered_json at;
    if (WorldPoint(world, tip, at))
        e["tip"] = {at["x"], at["y"]};
    r["tutorialHand"] = std::move(e);
}

}  // namespace detail

inline nlohmann::ordered_json Report(World& world) {
    nlohmann::ordered_json r;
    r["scene"] = world.activeSceneName();
    r["time"] = std::round(world.time() * 100.0) / 100.0;
    r["screen"] = {world.screenWidth(), world.screenHeight()};
    const PlayView::Area free = PlayView::ScreenArea(world.screenWidth(), world.screenHeight());
    r["freeTop"] = detail::Pixel(static_cast<float>(world.screenHeight()) - free.top);
    const Vector3 grip = PlayView::Grip();
    if (Player* hero = Player::Instance.get(); hero && hero->gameObject()->activeInHierarchy()) {
        nlohmann::ordered_json h;
        if (detail::WorldPoint(world, hero->transform().position() + grip, h)) {
            h["free"] = PlayView::HeroFree();
            r["hero"] = std::move(h);
        }
    }
    r["floors"] = nlohmann::ordered_json::array();
    if (GameObject* level = GameObject::FindWithTag("LevelPrefab")) {
        for (int t = 0; t < level->transform.childCount(); ++t) {
            Tower* tower = level->transform.GetChild(t)->gameObject()->GetComponent<Tower>();
            if (!tower)
                continue;
            for (size_t f = 0; f < tower->floor.size(); ++f) {
                GameObject* floor = tower->floor[f].get();
                if (!floor || floor->transform.childCount() == 0)
                    continue;
                GameObject* point = floor->transform.GetChild(0)->gameObject();
                nlohmann::ordered_json e;
                e["tower"] = t;
                e["floor"] = f;
                if (!detail::WorldPoint(world, point->transform.position() + grip, e))
                    continue;
                e["open"] = point->activeSelf() && floor->activeInHierarchy();
                r["floors"].push_back(std::move(e));
            }
        }
    }
    detail::Hand(world, r);
    r["interface"] = nlohmann::ordered_json::array();
    detail::Interface(world, r["interface"]);
    return r;
}

inline std::string Describe(World& world) {
    return Report(world).dump();
}

// Writes the report to `path` when it differs from the last one written.
class Writer {
public:
    explicit Writer(std::string path) : path_(std::move(path)) {}
    // Game time alone moving on rewrites the file only every quarter second: enough for a
    // reader waiting on it, without a write (and a flush to disk) in every frame.
    void Frame(World& world) {
        nlohmann::ordered_json now = Report(world);
        const double time = now["time"].get<double>();
        now.erase("time");
        std::string rest = now.dump();
        if (written_ && rest == last_ && time - lastTime_ < kTimeStep && time >= lastTime_)
            return;
        now["time"] = time;
        FileUtil::WriteAtomic(path_, now.dump());
        written_ = true;
        last_ = std::move(rest);
        lastTime_ = time;
    }
    static constexpr double kTimeStep = 0.25;

private:
    std::string path_, last_;
    double lastTime_ = 0;
    bool written_ = false;
};

}  // namespace ScreenReport
