#include "game/match/LvManager.h"

#include <algorithm>
#include <functional>
#include <string>

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/SnapController.h"
#include "game/economy/DataManager.h"
#include "game/match/BattleController.h"
#include "game/match/BonusWheel.h"
#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/World.h"
#include "platform/ui/LocalText.h"

Ref<LvManager> LvManager::Instance;

namespace {

const char* const kPlayingScene = "Playing Scene";
const char* const kPlacement = "mainscene";

int StoredLevel() {
    return LevelIndex::Stored();
}

// Progress is written through at once: a player who quits from the ad that follows a win
// must find the next level waiting.
void StoreLevel(int index) {
    PlayerPrefs::SetInt(LevelIndex::kKey, index);
    PlayerPrefs::Save();
}

bool InScene(const char* scene) {
    return SceneManager::ActiveSceneName() == scene;
}

Tovren::KeyValues AdParameters() {
    return {"log", 1};
}

}  // namespace

void LvManager::Awake() {
    snap = GetComponent<SnapController>();
    dataManager = GetComponent<DataManager>();
    battle = GetComponent<BattleController>();
    player = FindObjectOfType<Player>();

    for (auto& level : Resources::LoadAll("Prefab/Level")) levelList.push_back(level);

    if (InScene(kPlayingScene)) {
        InstantiateLevel();
        if (player)
            player->canDrag = false;
        else
            Debug::LogError("LvManager on '" + name() + "': the Playing Scene has no hero");
        canMove = true;
    }

    if (dataManager)
        dataManager->Load();
    else
        Debug::LogError("LvManager on '" + name() +
                        "' has no DataManager beside it; the player data is not loaded");

    if (player) {
        playerController = player->GetComponent<PlayerController>();
        if (!playerController)
            playerController = player->gameObject()->GetComponentInChildren<PlayerController>(true);
    }
}

void LvManager::InstantiateLevel() {
    int index = StoredLevel();
    if (index < 0) {
        // Only a damaged settings file gets here; the player starts again from the first level
        // rather than reading before the list.
        Debug::LogWarning("LvManager: stored level " + std::to_string(index) +
                          " is negative; playing level 1");
        index = 0;
        StoreLevel(index);
    }
    const int playable = PlayableFrom(index);
    if (playable >= static_cast<int>(levelList.size())) {
        SceneManager::LoadScene("Update Scene");
        return;
    }
    if (playable != index) {
        // The stored place is empty (its file was rejected): play goes on with the next level,
        // under that level's own number, so winning it leads on rather than back here.
        Debug::LogWarning("LvManager: level " + std::to_string(LevelIndex::Number(index)) +
                          " has no level (its file was rejected); playing level " +
                          std::to_string(LevelIndex::Number(playable)));
        StoreLevel(playable);
    }
    Instantiate(levelList[static_cast<size_t>(playable)]);
}

int LvManager::PlayableFrom(int index) const {
    const int count = static_cast<int>(levelList.size());
    if (index < 0 || index >= count)
        return index;
    while (index < count && !levelList[static_cast<size_t>(index)]) ++index;
    return index;
}

void LvManager::Start() {
    const int level = StoredLevel();
    if (watchAdsToTakeWeapon) {
        // From the 11th level on every level offers a weapon for an ad, except the bonus levels
        // (every 5th), which are a reward of their own.
        const bool offer = level > 9 && level % 5 != 4;
        if (!offer) {
            watchAdsToTakeWeapon->SetActive(false);
            if (playerController)
                playerController->ChangeSkin("default");
        }
        if (InScene(kPlayingScene)) {
            SetLabel();
            watchAdsToTakeWeapon->transform.localPosition = Vector3(0.0f);
        }
    }
    if (InScene("Menu"))
        SetLabel();
}

void LvManager::SetLabel() {
    GameObject* label = GameObject::FindWithTag("LV");
    lv = label ? label->GetComponent<UIText>() : nullptr;
    if (!lv) {
        Debug::LogWarning("LvManager: no text label tagged \"LV\" in '" + SceneManager::ActiveSceneName() +
                          "'");
        return;
    }
    // The level play would start: past an empty place, the next level's own number. Past the
    // last level (the player has played them all) the last one, not a level that does not
    // exist; the play button then leads to "Update Scene".
    const int stored = StoredLevel();
    const int playable = PlayableFrom(stored);
    const bool inList = playable >= 0 && playable < static_cast<int>(levelList.size());
    int shown = inList ? playable : stored;
    if (!inList && !levelList.empty())
        shown = std::min(shown, static_cast<int>(levelList.size()) - 1);
    LocalText::Show(lv.get(), "level.number", {std::to_string(LevelIndex::Number(shown))});
}

void LvManager::Update() {
    if (!canMove || !InScene(kPlayingScene))
        return;
    if (watchAdsToTakeWeapon && watchAdsToTakeWeapon->activeInHierarchy())
        return;
    if (battle)
        battle->start = true;
    else
        Debug::LogError("LvManager on '" + name() +
                        "' has no BattleController beside it; the level cannot start");
    canMove = false;
}

// ---------------------------------------------------------------- scene moves

bool LvManager::BeginLeaving(const char* operation) {
    // A second tap, or a second button, while a move is already on its way would load twice
    // and count the level twice (and pay the bonus twice): the first move wins.
    if (leaving_) {
        Debug::LogWarning(std::string("LvManager: ") + operation + " ignored, the scene is already changing");
        return false;
    }
    leaving_ = true;
    return true;
}

void LvManager::ShowNoVideo() {
    leaving_ = false;
    if (NoAdsRp)
        NoAdsRp->SetActive(true);
    // The collect button stopped the bonus bar for a reward that did not come.
    if (BonusWheel::Instance && InScene("Win"))
        BonusWheel::Instance->Resume();
}

void LvManager::RestartLevel() {
    if (!BeginLeaving("RestartLevel"))
        return;
    SceneManager::LoadScene(kPlayingScene);
}

void LvManager::AfterInterstitial(std::function<void()> then) {
    Ref<LvManager> self(this);
    Tovren::TovrenAdsSdk::ShowInterstitial(
        [self, then] {
            if (self)
                then();
        },
        kPlacement, AdParameters());
}

void LvManager::AfterRewarded(std::function<void()> then) {
    Ref<LvManager> self(this);
    Tovren::TovrenAdsSdk::ShowRewarded(
        [self, then](bool rewarded) {
            if (!self)
                return;
            if (!rewarded) {
                self->ShowNoVideo();
                return;
            }
            then();
        },
        kPlacement, AdParameters());
}

namespace {
void PlayNextLevel() {
    SceneManager::LoadScene(kPlayingScene);
    StoreLevel(LevelIndex::Next(StoredLevel()));
}
}  // namespace

void LvManager::Loadlevel() {
    if (!BeginLeaving("Loadlevel"))
        return;
    AfterInterstitial([] { SceneManager::LoadScene(kPlayingScene); });
}

void LvManager::RestartLevelAds() {
    if (!BeginLeaving("RestartLevelAds"))
        return;
    AfterRewarded([] { SceneManager::LoadScene(kPlayingScene); });
}

void LvManager::LoadNext() {
    if (!BeginLeaving("LoadNext"))
        return;
    AfterInterstitial(PlayNextLevel);
}

void LvManager::LoadNextAds() {
    if (!BeginLeaving("LoadNextAds"))
        return;
    // The reward pays what the collect button said when it was pressed, so the marker holds
    // while the video plays; a video that does not pay lets it go again (ShowNoVideo), also
    // when the answer comes before this call returns.
    if (InScene("Win") && BonusWheel::Instance)
        BonusWheel::Instance->Stop();
    AfterRewarded([] {
        // The load completes at the start of the next frame, so the scene asked about below is
        // still the one the button was pressed in.
        PlayNextLevel();
        if (InScene("Win")) {
            if (BonusWheel::Instance)
                BonusWheel::Instance->AddCoinBonus();
            else
                Debug::LogError("LvManager: the Win scene has no bonus bar; no bonus paid");
        }
    });
}

void LvManager::SkipAds() {
    if (!BeginLeaving("SkipAds"))
        return;
    AfterRewarded(PlayNextLevel);
}

void LvManager::LoadMenu() {
    if (!BeginLeaving("LoadMenu"))
        return;
    SceneManager::LoadScene("Menu");
}

void LvManager::LoadMenuNext() {
    if (!BeginLeaving("LoadMenuNext"))
        return;
    AfterInterstitial([] {
        SceneManager::LoadScene("Menu");
        StoreLevel(LevelIndex::Next(StoredLevel()));
    });
}

void LvManager::LoadUpdate() {
    if (!BeginLeaving("LoadUpdate"))
        return;
    SceneManager::LoadScene("Update Scene");
}

void LvManager::LoadIndex(int index) {
    if (index < 0) {
        Debug::LogError("LvManager.LoadIndex: no level " + std::to_string(index) + "; indices start at 0");
        return;
    }
    if (!BeginLeaving("LoadIndex"))
        return;
    SceneManager::LoadScene(kPlayingScene);
    StoreLevel(index);
}
