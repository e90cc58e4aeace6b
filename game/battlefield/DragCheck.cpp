/*
 * Copies the hero's drag state to the collider every frame; without a hero nothing changes.
 */
#include "game/battlefield/DragCheck.h"

#include "game/battlefield/Player.h"
#include "platform/Physics2D.h"

void DragCheck::Start() {
    coll = GetComponent<Collider2D>();
}

void DragCheck::Update() {
    if (coll && Player::Instance)
        coll->SetEnabled(!Player::Instance->isDragged);
}
