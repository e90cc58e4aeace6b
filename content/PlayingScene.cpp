// The "Playing Scene": the battlefield, the level manager that creates the current level, the
// wallet, the in-level interface (level number, coins, the weapon offer) and the tutorial hand.

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "content/Battlefield.h"
#include "content/CharacterTemplates.h"
#include "content/UiBuilder.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/Player.h"
#include "game/economy/BackgroundMusic.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/BattleController.h"
#include "game/match/LvManager.h"
#include "game/match/PlayerController.h"
#include "game/match/TutorialController.h"
#include "platform/Camera.h"
#include "platform/Registration.h"
#include "platform/Render.h"
#include "platform/World.h"

namespace {

// One rewarded weapon offer: its first child shows the weapon (named after the skin it gives),
// its second the bonus the level controller writes there.
Button* Offer(GameObject* panel, const char* tag, Vector2 at, const std::string& skin, GameObject* noVideo) {
    Button* button = Ui::MakeButton(panel, tag, at, {360, 420}, "", nullptr, "panel");
    GameObject* o = button->gameObject();
    o->tag = tag;
    Ui::Decoration(o, skin, at + Vector2(0, 40), {220, 220}, skin);
    Ui::Label(o, "Value", at + Vector2(0, -140), "0", 64);
    Ref<GameObject> panelRef = panel;
    Ref<GameObject> noVideoRef = noVideo;
    button->onClick.AddListener([panelRef, noVideoRef, skin] {
        Tovren::TovrenAdsSdk::ShowRewarded(
            [panelRef, noVideoRef, skin](bool rewarded) {
                if (!rewarded) {
                    if (noVideoRef)
                        noVideoRef->SetActive(true);
                    return;
                }
                if (PlayerController::Instance)
                    PlayerController::Instance->ChangeSkin(skin);
                auto* level = FindObjectOfType<LevelController>();
                if (Player::Instance && level)
                    Player::Instance->maxHp += static_cast<float>(level->adsWeaponValue);
                if (panelRef)
                    panelRef->SetActive(false);
            },
            "mainscene", {"log", 1});
    });
    return button;
}

}  // namespace

TH_REGISTER_SCENE("Playing Scene") {
    Battlefield b = Battlefield::Spawn();
    auto* data = b.controller->AddComponent<DataManager>();
    auto* levels = b.controller->AddComponent<LvManager>();
    auto* match = b.controller->GetComponent<BattleController>();

    GameObject* wallet = GameObject::Create("GameManager");
    auto* gm = wallet->AddComponent<GameManager>();
    gm->dataManager = data;
    b.hero->GetComponent<PlayerController>()->gameManager = gm;

    GameObject* music = GameObject::Create("Music");
    auto* bgm = music->AddComponent<AudioSource>();
    bgm->clip = {"music"};
    bgm->loop = true;
    music->AddComponent<BackgroundMusic>()->BGM = bgm;

    // A stacked level is framed by one camera that rises as the rows are cleared.
    GameObject* stackCam = GameObject::Create("StackCam");
    stackCam->transform.localPosition = {0.5f, 3.5f, -10.0f};
    auto* stack = stackCam->AddComponent<VirtualCamera>();
    stack->Priority = 20;
    stack->orthographicSize = 8.5f;
    match->cam = stack;

    GameObject* canvas = Ui::MakeCanvas("Canvas");
    match->canvas = canvas;
    UIText* lv = Ui::Label(canvas, "LV", {540, 1800}, "Level 1", 72);
    lv->gameObject()->tag = "LV";
    levels->lv = lv;
    Ui::Decoration(canvas, "CoinIcon", {90, 1800}, {80, 80}, "coin");
    gm->coinUI = Ui::Label(canvas, "Coins", {200, 1800}, "0", 56);
    Ui::Decoration(canvas, "GemIcon", {90, 1700}, {80, 80}, "diamond");
    gm->GemUI = Ui::Label(canvas, "Gems", {200, 1700}, "0", 56);

    // The weapon offer: play starts once it is closed. The level manager centres the panel by
    // putting it at its parent's origin, so its parent sits at the middle of the screen.
    GameObject* middle = GameObject::Create("Middle");
    middle->transform.SetParent(&canvas->transform, false);
    middle->transform.SetPosition({540.0f, 960.0f, 0.0f});
    GameObject* offers = Ui::Panel(middle, "AdsWeapon", {540, 960}, {1080, 1920}, "", {0, 0, 0, 0.6f});
    offers->tag = "AdsWeapon";
    levels->watchAdsToTakeWeapon = offers;
    Ui::Label(offers, "Title", {540, 1420}, "Take a weapon?", 80);
    GameObject* noVideo = Ui::Panel(canvas, "NoVideo", {540, 560}, {700, 160}, "panel_dark");
    Ui::Label(noVideo, "Text", {540, 560}, "No video right now", 52);
    noVideo->SetActive(false);
    levels->NoAdsRp = noVideo;
    const auto& skins = OfferWeaponSprites();
    const int first = Random::Range(0, static_cast<int>(skins.size()));
    const int second =
        (first + 1 + Random::Range(0, static_cast<int>(skins.size()) - 1)) % static_cast<int>(skins.size());
    Offer(offers, "WP1", {320, 1000}, skins[static_cast<size_t>(first)], noVideo);
    Offer(offers, "WP2", {760, 1000}, skins[static_cast<size_t>(second)], noVideo);
    Ref<GameObject> offersRef = offers;
    Ui::MakeButton(offers, "Close", {540, 640}, {360, 130}, "No thanks", [offersRef] {
        if (offersRef)
            offersRef->SetActive(false);
    });

    // The guiding hand of the first levels.
    GameObject* tutorial = GameObject::Create("Tutorial");
    GameObject* hand = GameObject::Create("Hand");
    hand->transform.SetParent(&tutorial->transform);
    auto* handSprite = hand->AddComponent<SpriteRenderer>();
    handSprite->sprite = "star";
    handSprite->size = {1.0f, 1.0f};
    handSprite->sortingOrder = 40;
    auto* tutor = tutorial->AddComponent<TutorialController>();
    tutor->hand = hand;
    tutor->anim = hand->AddComponent<Animator>();
    tutor->bt = match;
    tutor->pc = b.hero->GetComponent<PlayerController>();
    levels->hand = hand;
}
