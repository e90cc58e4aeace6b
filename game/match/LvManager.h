#pragma once
// The level manager: keeps the list of level templates, creates the current level when the
// "Playing Scene" loads, holds the start of play back while the weapon offer is open, and owns
// every move between scenes (restart, next level with or without an ad, skip by an ad, menu, and
// "Update Scene" once the player has passed the last level). The current level is the settings
// key "Level", a zero-based index into the level list. A level file that was rejected leaves its
// place in the list empty, so every other level keeps its number; play passes over the place.
//
// One sits in each game scene; its operations are what the scenes' buttons call.

#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class SnapController;
class BattleController;
class DataManager;
class Player;
class PlayerController;

class LvManager : public Behaviour<LvManager> {
public:
    // Declared for scene data that looks for it; nothing assigns it.
    static Ref<LvManager> Instance;

    Ref<UIText> lv;
    std::vector<Prefab> levelList;
    Ref<GameObject> watchAdsToTakeWeapon;
    Ref<SnapController> snap;
    Ref<BattleController> battle;
    Ref<DataManager> dataManager;
    Ref<GameObject> hand;
    Ref<Player> player;
    Ref<PlayerController> playerController;
    Ref<GameObject> NoAdsRp;
    bool canMove = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RestartLevel();
    void Loadlevel();
    void RestartLevelAds();
    void LoadNext();
    void LoadNextAds();
    void SkipAds();
    void LoadMenu();
    // From "Win": the level won is counted (as by LoadNext), then the menu instead of the next
    // level.
    void LoadMenuNext();
    void LoadUpdate();
    void LoadIndex(int index);

    const char* TypeName() const override { return "LvManager"; }

private:
    void InstantiateLevel();
    // The first place from `index` on that holds a level: a rejected level file leaves its place
    // empty, and play passes over it. An index outside the list is returned as it is.
    int PlayableFrom(int index) const;
    void SetLabel();
    // False (and logged) when a scene move has already been asked for.
    bool BeginLeaving(const char* operation);
    // A rewarded ad that did not pay: the notice shows and the buttons work again.
    void ShowNoVideo();
    // Shows the ad, then does `then` unless this manager is gone by the time it answers; a
    // rewarded ad that did not pay shows the no-video notice instead.
    void AfterInterstitial(std::function<void()> then);
    void AfterRewarded(std::function<void()> then);

    bool leaving_ = false;
};
