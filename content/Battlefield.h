#pragma once
// The objects a level is played with: the camera and its brain, the sound effects, the hero,
// his start point, the object carrying the drop resolver and the match controller, and the
// level itself. The playing scene builds these; tests and tools use them alone.

#include "game/battlefield/Layout.h"
#include "platform/Object.h"

class SnapController;
class BattleController;
class Player;

struct Battlefield {
    GameObject* camera = nullptr;
    GameObject* sounds = nullptr;
    GameObject* hero = nullptr;
    GameObject* startPoint = nullptr;
    GameObject* controller = nullptr;  // SnapController, BattleController (and the level manager)
    GameObject* level = nullptr;

    // Everything but the level; `level`, when given, is instantiated last.
    static Battlefield Spawn(const Prefab& level = nullptr);
};

// The start point is the drop point of the hero's own tower: he begins standing on it.
inline constexpr float kStartPointX = Layout::kStartPointX;
