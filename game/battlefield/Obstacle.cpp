#include "game/battlefield/Obstacle.h"


void Obstacle::Start() {
    if (Hp) Hp->text = (MaxHp > 0 ? "+" : "") + std::to_string(MaxHp);
}

void Obstacle::Update() {
    if (MaxHp == 0) Destroy(gameObject());
}
