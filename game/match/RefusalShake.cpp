#include "game/match/RefusalShake.h"

#include <cmath>

#include "game/battlefield/Player.h"
#include "game/match/PlayView.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/World.h"

void RefusalShake::Play(GameObject& hero) {
    RefusalShake* shake = hero.GetComponent<RefusalShake>();
    if (!shake)
        shake = hero.AddComponent<RefusalShake>();
    shake->left_ = kDuration;
}

float RefusalShake::AngleAt(float t) {
    if (t < 0.0f || t >= kDuration)
        return 0.0f;
    const float u = t / kDuration;
    return kDegrees * (1.0f - u) * std::sin(2.0f * 3.14159265f * kWiggles * u);
}

void RefusalShake::Update() {
    // A press on the hero while he cannot be picked up (a fight or a count under way): the
    // collider that takes presses is off then, so the press is seen here.
    if (Input::GetMouseButtonDown(0))
        if (Player* hero = GetComponent<Player>(); hero && !hero->isDragged && !PlayView::HeroFree()) {
            PlayerController* pc = hero->playerController.get();
            Camera* camera = Camera::main();
            if (pc && !pc->isDead && !pc->isWinning && camera) {
                Vector3 at = camera->ScreenToWorldPoint(Vector3(Vector2(Input::mousePosition()), 0.0f));
                if (PlayView::HeroBounds().Contains(Vector2(at)))
                    left_ = kDuration;
            }
        }
    if (left_ <= 0.0f)
        return;
    left_ -= Time::deltaTime();
    if (left_ <= 0.0f)
        left_ = 0.0f;
    transform().localEulerAngles.z = AngleAt(kDuration - left_);
}
