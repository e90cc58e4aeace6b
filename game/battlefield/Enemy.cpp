#include "game/battlefield/Enemy.h"

std::string Enemy::LabelText() const {
    if (CompareTag("Key")) return "";
    if (CompareTag("Obstacle") && MaxHp > 0) {
        std::string label(isMultiply ? "x" : "+");
        return label.append(std::to_string(MaxHp));
    }
    return std::to_string(MaxHp);
}

void Enemy::Start() {
    if (CompareTag("Obstacle")) item = MaxHp > 0;
    if (Hp) Hp->text = LabelText();
}
