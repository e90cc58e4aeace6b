// The "Playing Scene": the battlefield, the level manager that creates the current level, the
// wallet, the in-level interface (level number, coins, the weapon offer) and the tutorial hand.

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "content/Battlefield.h"
#include "content/CharacterTemplates.h"
#include "content/SettingsPanel.h"
#include "content/UiBuilder.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/Player.h"
#include "game/economy/AddWeaponAds.h"
#include "game/economy/BackgroundMusic.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/economy/SoundManager.h"
#include "game/match/BattleController.h"
#include "game/match/LvManager.h"
#include "game/match/PauseMenu.h"
#include "game/match/PlayerController.h"
#include "game/match/TutorialController.h"
#include "platform/Camera.h"
#include "platform/Registration.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/World.h"

namespace {

// One rewarded weapon offer card: its first child shows the weapon (the sprite is named after
// the skin it gives), its second holds the bonus the level controller writes there, out of
// sight; the card shows it as "+" and the number.
template <class Offer>
Offer* MakeOffer(GameObject* panel, const char* tag, Vector2 at, const std::string& skin,
                 GameObject* noVideo) {
    Button* button = Ui::MakeButton(panel, tag, at, {380, 470}, "", nullptr, "offer_card");
    GameObject* o = button->gameObject();
    o->tag = tag;
    GameObject* icon = Ui::Decoration(o, skin, at + Vector2(0, 60), {230, 230}, skin);
    UIText* value = Ui::Label(o, "Value", at, "0", 10);
    value->gameObject()->SetActive(false);
    UIText* bonus = Ui::Label(o, "Bonus", at + Vector2(0, -110), "+0", 76, {1.0f, 0.93f, 0.35f, 1.0f});
    Ui::VideoBadge(o, at, {380, 470});
    auto* offer = o->AddComponent<Offer>();
    offer->icon = icon->GetComponent<Image>();
    offer->text = bonus;
    offer->noVideo = noVideo;
    offer->panel = panel;
    button->onClick.AddListener([ref = Ref<Offer>(offer)] {
        if (ref)
            ref->ChangeSkin();
    });
    return offer;
}

// The backdrop behind the towers, far to near. Layers stand where placed while the camera is
// above the first towers; the farther a layer, the less of a sideways pan it shows.
void Scenery() {
    struct Layer {
        const char* sprite;
        Vector2 size;  // world units (the art's own size: 100 pixels a unit)
        float y;       // where its pivot stands
        float follow;  // share of the camera's motion
        int order;
    };
    // The ground's top edge lies just above the floors' foot (1.1 below a floor's middle), so
    // the towers stand in the grass; the town and the hills reach down behind it.
    const Layer layers[] = {
        {"Scenery_Clouds", {20.0f, 6.0f}, 5.5f, 0.15f, -40},
        {"Scenery_Skyline", {16.0f, 5.4f}, -0.8f, 0.3f, -30},
        {"Scenery_Hills", {12.0f, 4.2f}, -1.6f, 0.55f, -20},
        {"Scenery_Ground", {8.0f, 10.0f}, -0.95f, 1.0f, -10},
        {"Scenery_Grass", {8.0f, 0.3f}, -1.0f, 1.0f, -9},
    };
    GameObject* scenery = GameObject::Create("Scenery");
    for (const Layer& l : layers) {
        GameObject* o = GameObject::Create(l.sprite);
        o->transform.SetParent(&scenery->transform);
        o->transform.localPosition = {0.0f, l.y, 0.0f};
        auto* sprite = o->AddComponent<SpriteRenderer>();
        sprite->sprite = l.sprite;
        sprite->size = l.size;
        sprite->sortingOrder = l.order;
        auto* layer = o->AddComponent<ParallaxLayer>();
        layer->follow = l.follow;
        layer->tileWidth = l.size.x;
        layer->anchor = {2.4f, 0.0f, 0.0f};
    }
}

// The pause button at the top right of the level's interface and what it opens: resume, the
// settings and the menu, over a dim of the whole level. Built last, so it lies over the weapon
// offer and every notice.
void BuildPause(GameObject* canvas, GameObject* controller, LvManager* levels) {
    auto* pause = controller->AddComponent<PauseMenu>();
    auto* sound = controller->AddComponent<SoundManager>();
    Ref<PauseMenu> ref = pause;
    Button* button = Ui::MakeButton(
        canvas, "Pause", {990, 1800}, {120, 120}, "",
        [ref] {
            if (ref)
                ref->Pause();
        },
        "button_pause");
    Ui::Pin(button->gameObject(), Ui::kTopRight);

    GameObject* panel =
        Ui::Panel(canvas, "PausePanel", {540, 960}, {1080, 1920}, "", {0.05f, 0.04f, 0.12f, 0.78f});
    Ui::Decoration(panel, "Board", {540, 960}, {820, 860}, "panel_settings");
    Ui::Ribbon(panel, {540, 1330}, "pause.title");
    struct Choice {
        const char* name;
        const char* caption;
        const char* sprite;
        void (PauseMenu::*call)();
    };
    const Choice choices[] = {{"Resume", "pause.resume", "button_yellow", &PauseMenu::Resume},
                              {"PauseSettings", "pause.settings", "button_blue", &PauseMenu::OpenSettings},
                              {"Home", "common.menu", "button_grey", &PauseMenu::Home}};
    for (int i = 0; i < 3; ++i) {
        const Choice& c = choices[i];
        Ui::MakeButton(
            panel, c.name, {540, 1120.0f - 200.0f * static_cast<float>(i)}, {520, 150}, c.caption,
            [ref, call = c.call] {
                if (ref)
                    ((*ref).*call)();
            },
            c.sprite);
    }

    GameObject* settings = Ui::Panel(canvas, "SettingsPanel", {540, 960}, {1080, 1920}, "", {0, 0, 0, 0});
    SettingsPanel::Build(settings, sound, [ref] {
        if (ref)
            ref->CloseSettings();
    });

    pause->panel = panel;
    pause->settings = settings;
    pause->pauseButton = button->gameObject();
    pause->manager = levels;
}

}  // namespace

TH_REGISTER_SCENE("Playing Scene") {
    Scenery();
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
    stack->orthographicSize = Layout::kStackCamSize;
    match->cam = stack;

    GameObject* canvas = Ui::MakeCanvas("Canvas");
    match->canvas = canvas;
    // The counters along the top of the screen, whatever its shape.
    UIText* lv = Ui::Label(canvas, "LV", {540, 1800}, "Level 1", 72);
    lv->gameObject()->tag = "LV";
    levels->lv = lv;
    Ui::Pin(lv->gameObject(), Ui::kTop);
    Ui::Pin(Ui::Decoration(canvas, "CoinIcon", {90, 1800}, {80, 80}, "coin"), Ui::kTopLeft);
    gm->coinUI = Ui::Label(canvas, "Coins", {200, 1800}, "0", 56);
    Ui::Pin(gm->coinUI->gameObject(), Ui::kTopLeft);
    Ui::Pin(Ui::Decoration(canvas, "GemIcon", {90, 1700}, {80, 80}, "diamond"), Ui::kTopLeft);
    gm->GemUI = Ui::Label(canvas, "Gems", {200, 1700}, "0", 56);
    Ui::Pin(gm->GemUI->gameObject(), Ui::kTopLeft);
    // White on the sky: outlined, they read over the clouds the boss camera brings up behind them.
    for (UIText* hud : {lv, gm->coinUI.get(), gm->GemUI.get()}) hud->outline = true;

    // The weapon offer: play starts once it is closed, by taking a weapon for a video or by
    // "No thanks". The level manager centres the panel by putting it at its parent's origin, so
    // its parent sits at the middle of the screen.
    GameObject* middle = GameObject::Create("Middle");
    middle->transform.SetParent(&canvas->transform, false);
    middle->transform.SetPosition({540.0f, 960.0f, 0.0f});
    GameObject* offers = Ui::Panel(middle, "AdsWeapon", {540, 960}, {1080, 1920}, "", {0, 0, 0, 0});
    offers->tag = "AdsWeapon";
    levels->watchAdsToTakeWeapon = offers;
    // The level dims under the offer, to the screen's edges; the counters along the top stay
    // readable, so its top holds on under them.
    GameObject* dim =
        Ui::Decoration(offers, "Dim", {540, 820}, {1080, 1640}, "", {0.05f, 0.04f, 0.12f, 0.7f});
    dim->GetComponent<UIRect>()->Anchor({0.0f, 0.0f}, {1.0f, 1.0f},
                                        UIRect::Left | UIRect::Right | UIRect::Bottom);
    Ui::Decoration(offers, "Board", {540, 1010}, {960, 900}, "panel_offer");
    Ui::Caption(offers, "Title", {540, 1370}, "offer.title", 80);
    Ui::Caption(offers, "Hint", {540, 1280}, "offer.hint", 44, {0.85f, 0.85f, 1.0f, 1.0f});
    GameObject* noVideo = Ui::Panel(canvas, "NoVideo", {540, 560}, {760, 170}, "panel_dark");
    Ui::Caption(noVideo, "Text", {540, 560}, "offer.no_video", 52);
    // The notice goes when tapped.
    noVideo->AddComponent<Button>()->onClick.AddListener([ref = Ref<GameObject>(noVideo)] {
        if (ref)
            ref->SetActive(false);
    });
    noVideo->SetActive(false);
    levels->NoAdsRp = noVideo;
    const auto& skins = OfferWeaponSprites();
    // The first card draws from the list (never its last, rarest entry); the second shows the
    // rarest weapon.
    auto* first = MakeOffer<AddWeaponAds>(offers, "WP1", {320, 960}, skins.front(), noVideo);
    first->img = skins;
    MakeOffer<AddWeaponAds2>(offers, "WP2", {760, 960}, skins.back(), noVideo);
    Ref<GameObject> offersRef = offers;
    Ui::MakeButton(
        offers, "Close", {540, 640}, {400, 130}, "offer.no_thanks",
        [offersRef] {
            if (offersRef)
                offersRef->SetActive(false);
        },
        "button_grey");

    // The guiding hand of the first levels.
    GameObject* tutorial = GameObject::Create("Tutorial");
    GameObject* hand = GameObject::Create("Hand");
    hand->transform.SetParent(&tutorial->transform);
    auto* handSprite = hand->AddComponent<SpriteRenderer>();
    handSprite->sprite = "tutorial_hand";
    handSprite->size = TutorialController::kHandSize;
    // Over the figures, under the numbers, which stay readable while it passes.
    handSprite->sortingOrder = 25;
    auto* tutor = tutorial->AddComponent<TutorialController>();
    tutor->hand = hand;
    tutor->anim = hand->AddComponent<Animator>();
    tutor->bt = match;
    tutor->pc = b.hero->GetComponent<PlayerController>();
    levels->hand = hand;

    BuildPause(canvas, b.controller, levels);
}
