#pragma once
// A bonus chest or bonus princess: opened by the hero's weapon, pays 20 coins once.

#include "platform/Object.h"
#include "platform/Render.h"

class GameManager;

class Chest : public Behaviour<Chest> {
public:
    Ref<Animator> anim;
    Ref<GameManager> gameManager;
    bool opened = false;
    Prefab hitprefab;
    AudioClip chest;
    AudioClip princess;

    void Start() override;
    void OnTriggerEnter2D(Collider2D* other) override;
    const char* TypeName() const override { return "Chest"; }
};
