#include "game/match/BossFight.h"

#include "game/battlefield/Enemy.h"
#include "game/battlefield/Player.h"
#include "platform/Camera.h"
#include "platform/Tween.h"

void BossFight::Start() {
    player = FindObjectOfType<Player>();
}

// The simpler boss sequence for a scene object that carries its own references: the same
// approach started anew every frame while the boss camera is on, then one comparison with no
// count-up.
void BossFight::Update() {
    if (!boss)
        return;
    if (bossCam && bossCam->gameObject()->activeSelf() && player) {
        Ref<Player> hero = player;
        Ref<BossFight> self = this;
        Tweens::Move(player->transform(), boss->transform().position() + Vector3(0.0f, 1.0f, 0.0f), 1.0f)
            .OnStart([hero, self] {
                if (!hero)
                    return;
                hero->transform().SetParent(nullptr, true);
                hero->canDrag = false;
                Tweens::Scale(hero->transform(), Vector3(0.1f), 2.0f).OnStart([hero, self] {
                    if (!hero || !hero->HP)
                        return;
                    Tweens::Scale(hero->HP->transform(), Vector3(0.8f, 0.8f, 0.0f), 2.0f).OnComplete([self] {
                        if (self)
                            self->isFighting = true;
                    });
                });
            });
    }
    if (isFighting && boss->gameObject()->activeSelf() && player)
        CompareBattle(player->maxHp, boss->MaxHp);
}

void BossFight::CompareBattle(float x, int y) {
    if (Player::Beats(x, y)) {
        player->maxHp = x + static_cast<float>(y);
        boss->MaxHp = 0;
    } else {
        player->maxHp = 0.0f;
    }
}
