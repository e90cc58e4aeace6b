#pragma once
// Runs one level in the "Playing Scene": collects the level's towers, cameras, opponents,
// chests, goal and boss, lays the towers out, judges win and loss every frame, and loads "Win"
// or "Lose". It also directs the cameras and runs the boss sequence.

#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Object.h"

class Player;
class PlayerController;
class Princess;
class Chest;
class LevelController;
class VirtualCamera;
class AudioSource;

class BattleController : public Behaviour<BattleController> {
public:
    static Ref<BattleController> instance;

    Ref<Player> player;
    Ref<PlayerController> playerController;
    Ref<GameObject> normalLVChestOrPrincess;
    Ref<Princess> princessOrChest;
    Ref<GameObject> boss;
    std::vector<Ref<GameObject>> enemy;
    std::vector<Ref<GameObject>> e;
    std::vector<Ref<GameObject>> o;
    std::vector<Ref<GameObject>> tower;
    std::vector<Ref<Chest>> chests;
    std::vector<Ref<Chest>> c;
    Ref<GameObject> canvas;
    std::vector<Ref<GameObject>> tCam;
    Ref<GameObject> Level;
    Ref<GameObject> AdsPanel;
    Ref<VirtualCamera> bossCam;
    Ref<AudioSource> henshin;
    bool isFighting = false;
    Ref<GameObject> bossPos;
    Ref<VirtualCamera> cam;
    bool candestroy = false;
    bool isPlaying = false;
    bool start = false;
    bool camCanMove = true;
    int countDuration = 1;
    Ref<LevelController> lvController;
    bool muted = false;

    const char* TypeName() const override { return "BattleController"; }
};
