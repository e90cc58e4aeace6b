/*
 * Plays out one floor occupant's state: each frame the flags isAttacking and isFall pick its
 * animation, and a MaxHp of 0 starts its removal. Battle drives it from outside, setting MaxHp to
 * 0 when the hero wins and isAttacking when he loses. The entry looked up by kind settles the
 * label, the way of removal and the sound.
 */
#include "game/battlefield/Enemy.h"

#include "game/battlefield/CharacterAnimation.h"
#include "game/battlefield/OccupantKind.h"
#include "game/economy/SFXController.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"

const OccupantKind& Enemy::Kind() const {
    return OccupantKinds::Get(kind);
}

std::string Enemy::LabelText() const {
    return Kind().LabelText(MaxHp);
}

void Enemy::Start() {
    // Noted before any fight, because MaxHp is already 0 by the time destroy() needs to know
    // whether there was a value to shrink away.
    if (Kind().removal == OccupantKind::Shrinks)
        item = MaxHp > 0;
    if (Hp)
        Hp->text = LabelText();
}

void Enemy::Update() {
    const OccupantKind& k = Kind();
    if (k.animated) {
        ChangeState();
        SetCharacterState(currentState);
    }
    // A figure tumbling away takes its number with it: left standing, the boss's stayed in mid-air
    // after he had dropped out of the picture.
    if (isFall && Hp && Hp->gameObject()->activeSelf())
        Hp->gameObject()->SetActive(false);
    // Checked every frame: while the object remains a new removal starts each frame; the first
    // one decides the timing and the object's removal ends the others.
    if (MaxHp == 0 && k.removal != OccupantKind::Stays)
        StartCoroutine(destroy());
}

void Enemy::ChangeState() {
    currentState = isAttacking ? "Attack" : "Idle";
    // Falling overrides an attack still flagged.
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
    // currentAnimation remembers what is playing, so the call made every frame does not restart a
    // one-shot.
    CharacterAnimation::StartOnce(skeletonAnimation.get(), currentAnimation, animation, loop, timeScale);
}

IEnumerator Enemy::Delay() {
    co_await WaitForSeconds{0.7f};
    isFall = true;
}

IEnumerator Enemy::destroy() {
    // Runs alongside the removal: a figure that falls tumbles from 0.7 s until it goes at 1.0 s,
    // while one that shrinks is gone at 0.5 s, before isFall is set.
    StartCoroutine(Delay());
    switch (Kind().removal) {
        case OccupantKind::Falls:
            co_await WaitForSeconds{1.0f};
            ::Destroy(gameObject());
            break;
        case OccupantKind::Shrinks:
            if (item)
                Tweens::Scale(transform(), Vector3(0.0f), 0.5f);
            co_await WaitForSeconds{0.5f};
            ::Destroy(gameObject());
            break;
        case OccupantKind::SwitchesOff:
            co_await WaitForSeconds{1.5f};
            // The object stays in existence; Battle::HandOver passes over it because it tests
            // activeInHierarchy.
            gameObject()->SetActive(false);
            break;
        case OccupantKind::Stays:
            break;
    }
}

void Enemy::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->CompareTag("Weapon") || !SFXController::IsSFXOn())
        return;
    // Only the sound is chosen here; the contact changes neither MaxHp nor the flags.
    switch (Kind().sound) {
        case OccupantKind::Attack:
            SFXController::Play(&SFXController::att);
            break;
        case OccupantKind::TrapTouch:
            SFXController::Play(&SFXController::trapSfx);
            break;
        case OccupantKind::PickUp:
            SFXController::Play(&SFXController::pickupItem);
            break;
        case OccupantKind::Silent:
            break;
    }
}
