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

    void Start() override;
    void Update() override;

    // Camera direction.
    void CameraSetup();
    void CameraReviewMap();
    void CamNoDestroy();
    void FitScreenSize();
    // The boss sequence.
    void bossFight();
    void CompareBattle(float x, int y);
    IEnumerator CountTo(float x, int y);

    // Once the loss test has fired the level is lost: no win branch fires any more and a "Win"
    // still pending does not load.
    bool lost() const { return lost_; }
    // The opening look over the level is under way: the view is the review's, not the play's.
    bool reviewing() const { return reviewing_; }

    const char* TypeName() const override { return "BattleController"; }

private:
    void CheckParameters();
    void Sort();
    void CheckWin();
    // The steps of CheckWin, in order.
    void SweepOpponents();
    void TestWin();
    bool HeroAtGoal() const;
    void WinAtGoal();
    void TestChests();
    void TestLoss();
    void ReviewSideBySide();
    void ReviewStack();
    void EndReview(bool releaseHero);
    void ShowBoss(bool shown);
    void ApproachBoss();
    static void GrowHero(Ref<Player> hero, Ref<BattleController> self);
    void Win(float delay);
    IEnumerator Delay(float time, std::string a);
    bool lost_ = false;
    bool reviewing_ = false;
    bool winLogged_ = false;        // the win is logged once, however often its test fires
    bool collected_ = false;        // the first frame's opponent collection is taken
    bool chestsCollected_ = false;  // the first frame's chest collection is taken
};
