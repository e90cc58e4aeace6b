/*
 * Moves buttons sideways by a fixed distance: out at once, and back in over half a second, except
 * the back button, which jumps both ways. Disable and Enable apply relative offsets, so they must
 * alternate; Disable twice in a row would leave the side buttons 800 away.
 */
#include "game/match/MainMenuButtonEffect.h"

#include "platform/Tween.h"
#include "platform/World.h"

Ref<MainMenuButtonEffect> MainMenuButtonEffect::Instance;

namespace {
constexpr float kSlide = 400.0f;

void Shift(GameObject* o, float dx) {
    if (!o)
        return;
    Vector3 p = o->transform.position();
    p.x += dx;
    o->transform.SetPosition(p);
}
}  // namespace

void MainMenuButtonEffect::Awake() {
    if (!Instance)
        Instance = this;
}

void MainMenuButtonEffect::Start() {
    // The back button rests 400 left of its scene position; Disable's +400 and Enable's -400
    // cancel out around that.
    Shift(backButton.get(), -kSlide);
    // The menu opens with its buttons sliding in; in a level they slide in after the review.
    if (SceneManager::ActiveSceneName() == "Menu") {
        Disable();
        Enable();
    }
}

void MainMenuButtonEffect::Disable() {
    for (auto& b : leftButton) Shift(b.get(), -kSlide);
    Shift(backButton.get(), kSlide);
    for (auto& b : rightButton) Shift(b.get(), kSlide);
}

void MainMenuButtonEffect::Enable() {
    for (auto& b : leftButton)
        if (b)
            Tweens::MoveX(b->transform, b->transform.position().x + kSlide, 0.5f).SetEase(Ease::OutQuint);
    Shift(backButton.get(), -kSlide);
    for (auto& b : rightButton)
        if (b)
            Tweens::MoveX(b->transform, b->transform.position().x - kSlide, 0.5f).SetEase(Ease::OutQuint);
}
