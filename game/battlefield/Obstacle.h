#pragma once
// A numbered decoration that removes itself once its number is 0.

#include "platform/Object.h"
#include "platform/Render.h"

class Obstacle : public Behaviour<Obstacle> {
public:
    Ref<WorldText> Hp;
    int MaxHp = 0;
    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "Obstacle"; }
};
