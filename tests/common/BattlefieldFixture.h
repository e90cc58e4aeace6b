#pragma once
// A level in play: the battlefield objects around a level written as JSON, and helpers that
// move the hero the way a finger would.

#include <string>

#include "content/Battlefield.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/PlayerController.h"
#include "tests/common/LevelFixture.h"
#include "tests/common/TestWorld.h"

class BattlefieldTest {
public:
    explicit BattlefieldTest(const std::string& levelJson, WorldOptions options = {})
        : w(std::move(options)) {
        field = Battlefield::Spawn(LevelFile::BuildLevel(LevelFile::Parse(levelJson, "Level test.json")));
        w->Step(2);
    }

    Player& hero() { return *field.hero->GetComponent<Player>(); }
    PlayerController& pc() { return *field.hero->GetComponent<PlayerController>(); }
    Tower* tower(int i) { return TowerAt(field.level, i); }
    GameObject* floor(int t, int f) { return tower(t)->floor.at(static_cast<size_t>(f)).get(); }
    GameObject* pointOf(int t, int f) { return floor(t, f)->GetComponent<Floor>()->point.get(); }
    Vector2 heroAt() { return Vector2(field.hero->transform.position()); }

    // Presses on the hero, carries him to `to` and lets go.
    void DragHeroTo(Vector2 to) {
        Vector2 from = heroAt() + Vector2(0.0f, 0.6f);  // on his body
        w.Drag(from, to + Vector2(0.0f, 0.6f));
    }
    void DropOn(int t, int f) { DragHeroTo(Vector2(pointOf(t, f)->transform.position())); }

    TestWorld w;
    Battlefield field;
};
