/*
 * Shows an occupant's number and plays out its end. Battle sets MaxHp to 0 once the hero has won;
 * Update sees the 0 and starts destroy(), which waits a time chosen by tag before the object goes.
 * Meanwhile isAttacking and isFall select the animation of an enemy or boss.
 */
#include "game/battlefield/Enemy.h"

#include "game/battlefield/CharacterAnimation.h"
#include "game/economy/SFXController.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"

// For an obstacle, 5 reads "+5", or "x5" as a multiplier; a trap's -3 reads "-3".
std::string Enemy::LabelText() const {
    if (CompareTag("Key"))
        return "";
    if (CompareTag("Obstacle") && MaxHp > 0) {
        std::string label(isMultiply ? "x" : "+");
        return label.append(std::to_string(MaxHp));
    }
    return std::to_string(MaxHp);
}

void Enemy::Start() {
    // Remembered at the start because MaxHp is already 0 when destroy() asks whether this was an
    // item, which shrinks away, or a trap.
    if (CompareTag("Obstacle"))
        item = MaxHp > 0;
    if (Hp)
        Hp->text = LabelText();
}

void Enemy::Update() {
    if (CompareTag("Enemy") || CompareTag("Boss")) {
        ChangeState();
        SetCharacterState(currentState);
    }
    // Checked every frame: while the object remains a new removal starts each frame; the first
    // one decides the timing and the object's removal ends the others.
    if (MaxHp == 0 && !CompareTag("Key"))
        StartCoroutine(destroy());
}

void Enemy::ChangeState() {
    currentState = isAttacking ? "Attack" : "Idle";
    // Checked last so that falling wins over an attack still flagged.
    if (isFall)
        currentState = "Fall";
}

void Enemy::SetCharacterState(const std::string& state) {
    if (state == "Idle")
        SetAnimation(idle, true, 1.0f);
    else if (state == "Attack")
        SetAnimation(attack, false, 1.0f);
    else if (state == "Fall")
        SetAnimation(fall, false, 1.0f);
}

void Enemy::SetAnimation(const AnimationReference& animation, bool loop, float timeScale) {
    CharacterAnimation::StartOnce(skeletonAnimation.get(), currentAnimation, animation, loop, timeScale);
}

IEnumerator Enemy::Delay() {
    co_await WaitForSeconds{0.7f};
    isFall = true;
}

// Delay() runs alongside: an enemy starts falling at 0.7 s and goes at 1.0 s, a boss at 1.5 s.
// Keys never come here; Battle::destroyA removes them.
IEnumerator Enemy::destroy() {
    StartCoroutine(Delay());
    if (CompareTag("Enemy")) {
        co_await WaitForSeconds{1.0f};
        ::Destroy(gameObject());
    } else if (CompareTag("Obstacle")) {
        if (item)
            Tweens::Scale(transform(), Vector3(0.0f), 0.5f);
        co_await WaitForSeconds{0.5f};
        ::Destroy(gameObject());
    } else if (CompareTag("Boss")) {
        co_await WaitForSeconds{1.5f};
        // The boss is deactivated, not destroyed, so its object still exists afterwards.
        gameObject()->SetActive(false);
    }
}

void Enemy::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->CompareTag("Weapon") || !SFXController::IsSFXOn())
        return;
    if (CompareTag("Key"))
        SFXController::Play(&SFXController::pickupItem);
    else if (CompareTag("Enemy") || CompareTag("Boss"))
        SFXController::Play(&SFXController::att);
    if (CompareTag("Obstacle") && !isMultiply)
        SFXController::Play(&SFXController::trapSfx);
}
