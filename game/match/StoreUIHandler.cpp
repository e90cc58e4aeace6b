#include "game/match/StoreUIHandler.h"

#include "platform/Tween.h"

void StoreUIHandler::Update() {
    if (moved)
        return;
    if (player) {
        playerRest_ = player->transform.position().y;
        Tweens::MoveY(player->transform, playerRest_ + lift, 0.5f);
    }
    if (line) {
        lineRest_ = line->transform.position().y;
        Tweens::MoveY(line->transform, lineRest_ + lift, 0.5f);
    }
    moved = true;
}

void StoreUIHandler::OnDisable() {
    if (!moved)
        return;
    // A lift still running is stopped where it rests: left to finish it would carry the preview
    // higher at every reopening.
    auto settle = [](GameObject* o, float y) {
        Tweens::Kill(o);
        Vector3 p = o->transform.position();
        p.y = y;
        o->transform.SetPosition(p);
    };
    if (player)
        settle(player.get(), playerRest_);
    if (line)
        settle(line.get(), lineRest_);
    moved = false;
}
