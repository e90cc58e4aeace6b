/*
 * Keeps the hero's number on his label and turns pointer input into carrying him. Each frame the
 * death check and label refresh run first, then the presentation flags decide whether he can be
 * grabbed. A grab records where pointer and hero were, dragging adds the pointer's movement, and
 * release hands him to dragEndedCallback. CountBy runs across frames and calls CountStep once in
 * each.
 */
#include "game/battlefield/Player.h"

#include <cmath>

#include "game/battlefield/NumberText.h"
#include "game/economy/SFXController.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/World.h"

Ref<Player> Player::Instance;

void Player::Awake() {
    if (!Instance)
        Instance = this;
}

void Player::Start() {
    collider = GetComponent<Collider2D>();
    playerController = GetComponent<PlayerController>();
}

void Player::Update() {
    CheckDead();
    bool busy = playerController && (playerController->isAttacking || playerController->isPickup ||
                                     playerController->isWinning || playerController->isDead);
    // Rewritten every frame, so the false that CountStep sets holds only until the next Update.
    canDrag = !busy;
    if (collider)
        collider->SetEnabled(!busy);
}

// The death sound plays once per hero; with effects off it waits, and a later unmute plays it
// if he is still at 0 or below.
void Player::CheckDead() {
    if (maxHp <= 0.0f && canPlaySound && SFXController::IsSFXOn()) {
        if (die)
            die->Play();
        canPlaySound = false;
    }
    if (HP)
        HP->text = NumberText::Float(maxHp);
}

float Player::CountStep(float shown, float target, float step) {
    const float goal = target > 0 ? target : 0.0f;
    shown = NumberText::CountTowards(shown, goal, step);
    // The final number is stored from the first step on; only the label counts, so a reader of
    // maxHp mid-count already gets the result.
    maxHp = goal;
    if (HP)
        HP->text = NumberText::Truncated(shown);
    canDrag = false;
    return shown;
}

IEnumerator Player::CountBy(Ref<Player> hero, Ref<PlayerController> pc, float x, int y, int countDuration,
                            std::function<void()> done) {
    // From x = 10 with y = 5 and countDuration = 2, z is 15 and the rate 5 per second, so counting
    // takes 1 s. With y = 0 the loop is skipped and done still runs after the pause.
    const float z = x + static_cast<float>(y);
    const float rate = std::fabs(z - x) / (static_cast<float>(countDuration) * 0.5f);
    co_await WaitForSeconds{1.0f};
    while (x != z) {
        // Leaving here skips done.
        if (!hero || (pc && pc->isDead))
            co_return;
        x = hero->CountStep(x, z, rate * Time::deltaTime());
        co_await NextFrame{};
    }
    if (done)
        done();
}

Vector3 Player::PointerWorld() {
    Camera* camera = Camera::main();
    Vector3 screen(Vector2(Input::mousePosition()), 0.0f);
    return camera ? camera->ScreenToWorldPoint(screen) : screen;
}

void Player::OnMouseDown() {
    if (!canDrag)
        return;
    isDragged = true;
    mouseDragStartPos = PointerWorld();
    sprite = transform().position();
    // Off his floor while carried: a floor moving over must not take him along.
    transform().SetParent(nullptr);
}

void Player::OnMouseDrag() {
    if (!isDragged)
        return;
    // Adding the movement since the grab keeps him from jumping to the pointer: grabbed at 3 while
    // he stands at 2, a pointer at 5 puts him at 4.
    transform().SetPosition(sprite + (PointerWorld() - mouseDragStartPos));
}

void Player::OnMouseUp() {
    isDragged = false;
    if (playerController) {
        if (collider)
            collider->SetEnabled(true);
        if (dragEndedCallback)
            dragEndedCallback(this);
    }
}
