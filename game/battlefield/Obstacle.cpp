/*
 * Writes MaxHp on the label once, with a plus when positive, and removes the object when MaxHp is
 * 0.
 */
#include "game/battlefield/Obstacle.h"

#include <string>

void Obstacle::Start() {
    if (!Hp)
        return;
    std::string label = MaxHp > 0 ? "+" : "";
    Hp->text = label.append(std::to_string(MaxHp));
}

void Obstacle::Update() {
    if (MaxHp == 0)
        Destroy(gameObject());
}
