#pragma once
// Plays the start of a level before a screenshot, so that shots can show a level mid-play: the
// weapon offer declined, then each drop ("tower:floor", 0 = the hero's tower / the bottom floor)
// made as a finger would, pressing on the hero, carrying him and letting go on the floor's drop
// point, waiting each time until he may be carried again (PlayView::HeroFree).

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/DropList.h"
#include "game/match/PlayView.h"
#include "platform/Camera.h"
#include "platform/World.h"

namespace ScreenshotPlay {

using Drop = DropList::Drop;

// "1:0,1:1"; throws std::invalid_argument naming the bad item.
inline std::vector<Drop> Parse(const std::string& text) {
    std::vector<Drop> drops = DropList::Parse(text);
    if (drops.size() > 200)
        throw std::invalid_argument("more than 200 drops");
    return drops;
}

// Runs frames until `ready` or `limit` seconds of game time have passed.
template <typename Ready>
void Until(World& world, Ready ready, double limit) {
    double until = world.time() + limit;
    while (world.time() < until && !ready() && !world.pendingScene()) world.Step();
}

// Makes the drops; stops early when the level ends or a drop names nothing there.
inline void Play(World& world, const std::vector<Drop>& drops) {
    if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
        offer->SetActive(false);
    // The opening camera review.
    world.RunFor(3.0);
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    for (const Drop& d : drops) {
        Until(world, PlayView::HeroFree, 15.0);
        if (!level || d.tower >= level->transform.childCount() || world.pendingScene())
            return;
        auto* tower = level->transform.GetChild(d.tower)->gameObject()->GetComponent<Tower>();
        if (!tower || d.floor >= static_cast<int>(tower->floor.size()) || !tower->floor[d.floor])
            return;
        Transform& floor = tower->floor[static_cast<size_t>(d.floor)]->transform;
        if (floor.childCount() == 0 || !Player::Instance)
            return;
        Camera* camera = Camera::main();
        auto screen = [camera](Vector3 p) { return Vector2(camera->WorldToScreenPoint(p)); };
        const Vector3 grip = PlayView::Grip();
        Vector3 from = Player::Instance->transform().position() + grip;
        Vector3 to = floor.GetChild(0)->position() + grip;
        world.PointerDown(screen(from));
        world.Step();
        for (int i = 1; i <= 18; ++i) {
            world.PointerMove(screen(from + (to - from) * (static_cast<float>(i) / 18.0f)));
            world.Step();
        }
        world.PointerUp(screen(to));
        world.Step();
        world.RunFor(0.3);
    }
}

}  // namespace ScreenshotPlay
