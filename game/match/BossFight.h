#pragma once
// A self-contained boss duel for a scene object that carries its own references: once the boss
// camera is live the hero walks to the boss, shrinks, and the numbers are compared at once.

#include "platform/Object.h"

class AudioSource;
class Enemy;
class Player;
class VirtualCamera;

class BossFight : public Behaviour<BossFight> {
public:
    Ref<VirtualCamera> bossCam;
    Ref<Enemy> boss;
    Ref<Player> player;
    Ref<AudioSource> henshin;
    Ref<Transform> pos;
    bool isFighting = false;

    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "BossFight"; }

private:
    void CompareBattle(float x, int y);
};
