// The "Menu" scene: the hero on his podium in front of the castle, the coin and gem counters,
// the level the play button starts, and the round side buttons that slide in, each opening its
// panel over the menu (the rows of MenuPanel::All below); the level list's opener shows once
// three taps on the title have revealed it. Every panel has a "Close" button.
//
// Buttons carry stable names, which `towerhero --tap` and the window tests press; the README
// lists them, and the menu's tests hold that list to what this scene builds.

#include <cmath>
#include <string>
#include <vector>

#include "content/MenuPanels.h"
#include "content/MenuScreen.h"
#include "content/SettingsPanel.h"
#include "content/UiBuilder.h"
#include "game/economy/BackgroundMusic.h"
#include "game/economy/GameManager.h"
#include "game/economy/SFXController.h"
#include "game/economy/ShopCatalogue.h"
#include "game/economy/ShopController.h"
#include "game/economy/SoundManager.h"
#include "game/economy/SpinController.h"
#include "game/match/CheatSelectLV.h"
#include "game/match/DontDestroy.h"
#include "game/match/LvManager.h"
#include "game/match/MainMenuButtonEffect.h"
#include "game/match/PlayerController.h"
#include "game/match/StoreUIHandler.h"
#include "game/match/TabsUIVertical.h"
#include "game/match/levelSelector.h"
#include "platform/Camera.h"
#include "platform/Registration.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/World.h"
#include "platform/ui/LocalText.h"
#include "platform/ui/PickerWheel.h"
#include "platform/ui/ScrollRect.h"

namespace {

const Color kDim{0.05f, 0.04f, 0.12f, 0.78f};
const Color kGold{1.0f, 0.86f, 0.3f, 1.0f};

// A panel over the menu. While it shows, the menu's own widgets give way: the shop shows the
// hero through its open top, with nothing of the menu around him.
struct Cover {
    Ref<GameObject> panel;
    Ref<GameObject> home;

    void Show(bool open) const {
        if (panel)
            panel->SetActive(open);
        if (home)
            home->SetActive(!open);
    }
};

// A panel that covers the menu while open.
GameObject* Overlay(GameObject* canvas, const std::string& name) {
    GameObject* o = Ui::Panel(canvas, name, {540, 960}, {1080, 1920}, "", {0, 0, 0, 0});
    o->SetActive(false);
    return o;
}

void CloseButton(const MenuPanel::Parts& parts, Vector2 at) {
    Ui::MakeButton(parts.panel, "Close", at, {120, 120}, "", parts.close, "button_close");
}

// The openers stand in a column at each side of the menu, inset from that side of the screen's
// safe area (on a wide screen too, not in the 9:16 column), from the top row down in the table's
// order.
constexpr float kSideInset = 125.0f;
constexpr float kSideTop = 1080.0f;
constexpr float kSideStep = 260.0f;

// A round button at the side of the menu with its icon and a caption under it.
GameObject* SideButton(GameObject* home, const MenuPanel& row, Vector2 at, const Cover& cover) {
    Button* b = Ui::MakeButton(
        home, row.name, at, {170, 170}, "", [cover] { cover.Show(true); }, row.sprite);
    Ui::Pin(b->gameObject(), row.side == MenuPanel::Side::Left ? Ui::kLeft : Ui::kRight);
    Ui::Decoration(b->gameObject(), "Icon", at + Vector2(0, 6), {100, 100}, row.icon);
    // The caption has a room of its own, wider than the button: every side caption fits it on
    // one line at the same size ("SETTINGS" is the longest).
    GameObject* room = GameObject::Create("CaptionRoom");
    room->transform.SetParent(&b->transform(), false);
    room->transform.SetPosition(Vector3(at + Vector2(0, -112), 0.0f));
    room->AddComponent<UIRect>()->size = {250, 60};
    Ui::Caption(room, "Caption", at + Vector2(0, -112), row.caption, 36);
    return b->gameObject();
}

void Counter(GameObject* canvas, const std::string& name, Vector2 at, const std::string& icon,
             Ref<UIText>& label) {
    // Along the top of the screen, whatever its shape.
    Ui::Pin(Ui::Decoration(canvas, name + "Back", at, {280, 90}, "counter_bg"), Ui::kTopLeft);
    Ui::Pin(Ui::Decoration(canvas, name + "Icon", at - Vector2(110, 0), {84, 84}, icon), Ui::kTopLeft);
    UIText* text = Ui::Label(canvas, name, at + Vector2(20, 0), "0", 56);
    Ui::Pin(text->gameObject(), Ui::kTopLeft);
    label = text;
}

// The music, the sound effects, the interface root that keeps the bottom banner up, the camera
// and the castle behind everything.
void BuildScenery() {
    GameObject* music = GameObject::Create("Music");
    auto* bgm = music->AddComponent<AudioSource>();
    bgm->clip = {"music"};
    bgm->loop = true;
    music->AddComponent<BackgroundMusic>();
    GameObject* sfx = GameObject::Create("SFX");
    auto* effects = sfx->AddComponent<SFXController>();
    GameObject* pickup = GameObject::Create("getWeaponSFX");
    pickup->transform.SetParent(&sfx->transform);
    auto* pickupSource = pickup->AddComponent<AudioSource>();
    pickupSource->clip = {"get_weapon"};
    effects->getWeaponSFX = pickupSource;

    GameObject* ui = GameObject::Create("UIRoot");
    ui->tag = "UI";
    ui->AddComponent<DontDestroy>();

    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform.localPosition = {0.0f, 0.0f, -10.0f};
    cam->AddComponent<Camera>()->orthographicSize = 9.6f;
    GameObject* backdrop = GameObject::Create("Backdrop");
    auto* back = backdrop->AddComponent<SpriteRenderer>();
    back->sprite = "menu_backdrop";
    back->size = {10.8f, 19.2f};
    back->sortingOrder = -100;
    backdrop->AddComponent<ScreenCover>()->size = back->size;
}

// The hero as the shop shows him: his presentation over a skeleton, no gameplay.
PlayerController* HeroPreview(GameManager* wallet) {
    GameObject* podium = GameObject::Create("Podium");
    podium->transform.localPosition = {0.0f, -1.15f, 0.0f};
    auto* stand = podium->AddComponent<SpriteRenderer>();
    stand->sprite = "podium";
    stand->size = {4.2f, 1.4f};
    stand->sortingOrder = -10;

    GameObject* hero = GameObject::Create("HeroPreview");
    hero->transform.localPosition = {0.0f, -1.1f, 0.0f};
    hero->transform.localScale = Vector3(3.0f);
    auto* skeleton = hero->AddComponent<SkeletonAnimation>();
    auto* pc = hero->AddComponent<PlayerController>();
    pc->skeletonAnimation = skeleton;
    pc->gameManager = wallet;
    pc->win = {"win"};
    for (const char* family : {"hand", "axe", "hammer", "knife", "pistol", "sword"}) {
        pc->idle.push_back({std::string("idle_") + family});
        pc->attack.push_back({std::string("attack_") + family});
    }
    return pc;
}

// ---------------------------------------------------------------- shop

// A bought entry's buy button has no price any more: it says the skin is owned instead. (The
// free entry keeps its "0$" on a fresh install, and then says nothing more.)
class OwnedLook : public Behaviour<OwnedLook> {
public:
    void LateUpdate() override {
        auto* buy = GetComponent<Button>();
        Transform* mark = transform().Find("Owned");
        Transform* price = transform().Find("Price");
        auto* label = price ? price->gameObject()->GetComponent<UIText>() : nullptr;
        if (buy && mark)
            mark->gameObject()->SetActive(!buy->interactable && label && label->text.empty());
    }
    const char* TypeName() const override { return "OwnedLook"; }
};

void BuildShop(const MenuPanel::Parts& parts) {
    GameObject* panel = parts.panel;
    // The top of the panel is open: the lifted hero stands there in his new look.
    // Above the bottom strip, where the banner shows.
    Ui::Decoration(panel, "Board", {540, 590}, {1040, 860}, "panel_shop");
    Ui::Ribbon(panel, {540, 1660}, "shop.title");
    CloseButton(parts, {970, 1680});
    Ui::Caption(panel, "Hint", {540, 1530}, "shop.hint", 42, {1.0f, 1.0f, 1.0f, 0.85f});

    // The list of skins: a viewport the entries scroll in, beside the tabs.
    GameObject* view = Ui::Panel(panel, "WeaponList", {620, 600}, {820, 740}, "", {0, 0, 0, 0.18f});
    GameObject* content = GameObject::Create("Content");
    content->transform.SetParent(&view->transform, false);
    content->transform.SetPosition({620.0f, 970.0f, 0.0f});
    auto* layout = content->AddComponent<ScrollLayout>();
    layout->spacing = 196.0f;
    layout->padding = 104.0f;
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = layout;

    // The entry template: picture (equip) on the left, name in the middle, buy button right.
    const Vector2 at{620.0f, 970.0f};
    GameObject* entry = Ui::Decoration(content, "Entry", at, {800, 180}, "shop_item");
    Button* equip = Ui::MakeButton(entry, "Equip", at + Vector2(-297, 0), {160, 150}, "", nullptr, "");
    equip->GetComponent<Image>()->color = {1, 1, 1, 1};
    Button* buy = Ui::MakeButton(entry, "Buy", at + Vector2(245, 0), {250, 110}, "", nullptr, "button");
    Ui::Label(buy->gameObject(), "Price", at + Vector2(245, 4), "", 50);
    UIText* owned = Ui::Caption(buy->gameObject(), "Owned", at + Vector2(245, 4), "shop.owned", 44);
    owned->gameObject()->GetComponent<UIRect>()->size = {230, 60};
    owned->gameObject()->SetActive(false);
    buy->gameObject()->AddComponent<OwnedLook>();
    UIText* name = Ui::Label(entry, "Name", at + Vector2(-30, 0), "", 46, {0.35f, 0.2f, 0.1f, 1.0f});
    name->gameObject()->GetComponent<UIRect>()->size = {300, 70};
    GameObject* mark = Ui::Decoration(entry, "Equipped", at + Vector2(-215, 55), {64, 64}, "tick");
    mark->SetActive(false);

    auto* shop = panel->AddComponent<ShopController>();
    shop->weaponItem = ShopCatalogue::LoadWeapons();
    shop->weaponScrollView = content;
    shop->playerController = parts.preview;
    shop->gameManager = parts.wallet;
    // The answer to a price that cannot be paid, over the list for a moment.
    UIText* notEnough = Ui::Label(panel, "NotEnough", {540, 1060}, "", 56, {1.0f, 0.55f, 0.5f, 1.0f});
    notEnough->gameObject()->GetComponent<UIRect>()->size = {640, 120};
    auto* notEnoughBack = notEnough->gameObject()->AddComponent<Image>();
    notEnoughBack->sprite = "panel_dark";
    notEnoughBack->raycastTarget = false;
    notEnough->gameObject()->SetActive(false);
    shop->notEnough = notEnough;

    auto* lift = panel->AddComponent<StoreUIHandler>();
    lift->player = parts.preview->gameObject();
    lift->line = parts.podium;

    // Tabs: every skin, those for coins, those for gems.
    auto* tabs = panel->AddComponent<TabsUIVertical>();
    const char* tabNames[] = {"TabAll", "TabCoins", "TabGems"};
    for (int i = 0; i < 3; ++i) {
        const Vector2 t{110.0f, 880.0f - 150.0f * static_cast<float>(i)};
        Button* tab = Ui::MakeButton(panel, tabNames[i], t, {170, 120}, "", nullptr, "tab");
        if (i == 0)
            Ui::Caption(tab->gameObject(), "Text", t, "shop.all", 44, {0.35f, 0.2f, 0.1f, 1.0f});
        else
            Ui::Decoration(tab->gameObject(), "Icon", t, {76, 76}, i == 1 ? "coin" : "diamond");
        tabs->tabs.emplace_back(tab);
    }
    tabs->themeColor = {0.7f, 0.6f, 0.5f, 1.0f};
    tabs->onSelect.AddListener([shop = Ref<ShopController>(shop), scroll = Ref<ScrollRect>(scroll)](int tab) {
        if (!shop)
            return;
        for (size_t i = 0; i < shop->weaponItem.size(); ++i)
            if (GameObject* e = shop->Entry(static_cast<int>(i)))
                e->SetActive(tab == 0 || (tab == 2) == shop->weaponItem[i].gem);
        if (scroll)
            scroll->ScrollTo(0.0f);
    });
}

// ---------------------------------------------------------------- spin wheel

// The spin for a video shows only as a spin again, once the free spin has been taken.
class SpinAgainLook : public Behaviour<SpinAgainLook> {
public:
    Ref<SpinController> spin;
    void LateUpdate() override {
        if (spin && spin->adsSpinBtn)
            spin->adsSpinBtn->gameObject()->SetActive(spin->videoSpinOffered());
    }
    const char* TypeName() const override { return "SpinAgainLook"; }
};

void BuildSpin(const MenuPanel::Parts& parts) {
    GameObject* panel = parts.panel;
    Ui::Decoration(panel, "Dim", {540, 960}, {1080, 1920}, "", kDim);
    Ui::Decoration(panel, "Board", {540, 960}, {1000, 1400}, "panel_spin");
    Ui::Ribbon(panel, {540, 1640}, "spin.title");
    CloseButton(parts, {980, 1660});

    const Vector2 centre{540.0f, 1110.0f};
    Ui::Decoration(panel, "Stand", centre + Vector2(0, -360), {420, 140}, "wheel_stand");
    GameObject* disc = Ui::Decoration(panel, "Wheel", centre, {640, 640}, "spin_wheel");
    auto* wheel = disc->AddComponent<PickerWheel>();
    // Piece i is centred i * 45 degrees anticlockwise from the top, as the art is drawn.
    wheel->wheelPieces = {{"coin", 50, 3.0f},   {"diamond", 2, 1.5f}, {"coin", 100, 2.0f},
                          {"coin", 25, 3.0f},   {"diamond", 5, 0.5f}, {"coin", 200, 1.0f},
                          {"diamond", 1, 2.0f}, {"coin", 500, 0.3f}};
    // The amounts are drawn upright, so each stands out where its slice is wide enough for an
    // upright box of its text, and the icon further out still.
    for (size_t i = 0; i < wheel->wheelPieces.size(); ++i) {
        const WheelPiece& piece = wheel->wheelPieces[i];
        const float a = 3.14159265f / 180.0f * (90.0f + 45.0f * static_cast<float>(i));
        const Vector2 dir{std::cos(a), std::sin(a)};
        GameObject* icon =
            Ui::Decoration(disc, "Piece" + std::to_string(i), centre + dir * 245.0f, {72, 72}, piece.icon);
        icon->transform.localEulerAngles.z = 45.0f * static_cast<float>(i);
        UIText* amount = Ui::Label(disc, "Amount" + std::to_string(i), centre + dir * 175.0f,
                                   std::to_string(piece.amount), 46);
        // The box of three digits at this size, one line high in the tallest face.
        amount->gameObject()->GetComponent<UIRect>()->size = {100, 68};
    }
    Ui::Decoration(panel, "Pointer", centre + Vector2(0, 330), {100, 126}, "wheel_pointer");

    Button* free =
        Ui::MakeButton(panel, "FreeSpin", {540, 560}, {560, 160}, "spin.free", nullptr, "button_yellow");
    Button* ad =
        Ui::MakeButton(panel, "AdSpin", {540, 380}, {520, 140}, "spin.again", nullptr, "button_blue");
    Ui::VideoBadge(ad->gameObject(), {540, 380}, {520, 140});
    // What the spin paid, over the middle of the wheel once it stops.
    UIText* won = Ui::Label(panel, "WonText", centre, "", 60, kGold);
    won->gameObject()->GetComponent<UIRect>()->size = {760, 130};
    auto* wonBack = won->gameObject()->AddComponent<Image>();
    wonBack->sprite = "panel_dark";
    wonBack->raycastTarget = false;

    auto* spin = panel->AddComponent<SpinController>();
    spin->uiSpinBtn = free;
    spin->adsSpinBtn = ad;
    spin->uiSpinBtnText = free->transform().Find("Text")->gameObject()->GetComponent<UIText>();
    spin->pickerWheel = wheel;
    spin->gameManager = parts.wallet;
    spin->duration = 30 * 60;
    spin->noVideo = parts.noVideo;
    spin->wonText = won;
    panel->AddComponent<SpinAgainLook>()->spin = spin;
}

// ---------------------------------------------------------------- saved data

// Tells the player, once a run, that stored progress could not be used as it was. Without it a
// level or coins gone, or a game that is quietly not being saved, would look like the game's
// own fault, and the player might play on (and lose more) instead of looking at the data folder.
class SavedDataNotice : public Behaviour<SavedDataNotice> {
public:
    Ref<GameObject> panel;
    Ref<UIText> detail;

    void Start() override {
        World* world = World::current();
        if (!panel || !world || world->dataProblemsShown || world->dataProblems().empty())
            return;
        bool notSaved = false;
        for (const auto& problem : world->dataProblems()) notSaved = notSaved || problem.notSaved;
        if (detail)
            LocalText::Show(detail.get(), notSaved ? "saved.not_saved" : "saved.copy_kept");
        world->dataProblemsShown = true;
        panel->SetActive(true);
        panel->transform.SetAsLastSibling();
    }
    const char* TypeName() const override { return "SavedDataNotice"; }
};

void BuildSavedDataNotice(GameObject* canvas) {
    GameObject* panel =
        Ui::Notice(canvas, "SavedDataNotice", {{960, 460}, 1030, 50, 950, 40, 820}, "saved.unreadable", "");
    auto* notice = canvas->AddComponent<SavedDataNotice>();
    notice->panel = panel;
    notice->detail = panel->transform.Find("Message2")->gameObject()->GetComponent<UIText>();
}

// ---------------------------------------------------------------- level list

void BuildLevels(const MenuPanel::Parts& parts) {
    GameObject* panel = parts.panel;
    Ui::Decoration(panel, "Dim", {540, 960}, {1080, 1920}, "", kDim);
    Ui::Decoration(panel, "Board", {540, 900}, {1000, 1400}, "panel_spin");
    Ui::Ribbon(panel, {540, 1580}, "levels.title");
    CloseButton(parts, {980, 1600});
    GameObject* view = Ui::Panel(panel, "LevelView", {540, 860}, {900, 1180}, "", {0, 0, 0, 0.15f});
    GameObject* content = GameObject::Create("Content");
    content->transform.SetParent(&view->transform, false);
    content->transform.SetPosition({540.0f, 1450.0f, 0.0f});
    auto* layout = content->AddComponent<ScrollLayout>();
    layout->columns = 4;
    layout->columnSpacing = 210.0f;
    layout->spacing = 200.0f;
    layout->padding = 110.0f;
    view->AddComponent<ScrollRect>()->content = layout;
    // The item: a holder whose first child is the button, whose first child is the number.
    GameObject* item = GameObject::Create("Item");
    item->transform.SetParent(&content->transform, false);
    Button* tile = Ui::MakeButton(item, "Tile", {0, 0}, {170, 170}, "", nullptr, "level_tile");
    tile->transform().localPosition = Vector3(0.0f);
    UIText* number = Ui::Label(tile->gameObject(), "Number", {0, 0}, "", 64);
    number->transform().localPosition = {0.0f, 6.0f, 0.0f};
    GameObject* done = Ui::Decoration(tile->gameObject(), "Done", {0, 0}, {56, 56}, "tick");
    done->transform.localPosition = {58.0f, 58.0f, 0.0f};
    auto* selector = panel->AddComponent<levelSelector>();
    selector->list = parts.manager;
    selector->itemScrollView = view;
    selector->doneSprite = "side_green";
    selector->currentSprite = "side_orange";
}

void BuildSettings(const MenuPanel::Parts& parts) {
    SettingsPanel::Build(parts.panel, parts.sound, parts.close);
}

}  // namespace

std::span<const MenuPanel> MenuPanel::All() {
    using enum Side;
    static const MenuPanel rows[] = {
        {"Shop", "side_orange", "icon_shop", "menu.shop", Left, false, BuildShop},
        {"Spin", "side_purple", "icon_spin", "menu.spin", Left, false, BuildSpin},
        {"Settings", "side_blue", "icon_settings", "menu.settings", Right, false, BuildSettings},
        {"Levels", "side_green", "icon_levels", "menu.levels", Right, true, BuildLevels},
    };
    return rows;
}

TH_REGISTER_SCENE("Menu") {
    MenuPanel::Parts parts;
    auto scenery = [&parts](MenuScreen& s) {
        parts.sound = s.controller->AddComponent<SoundManager>();
        BuildScenery();
        parts.preview = HeroPreview(s.wallet);
        parts.podium = GameObject::Find("Podium");
    };
    MenuScreen screen = MenuScreen::Build({.wallet = true, .scenery = scenery});
    parts.wallet = screen.wallet;
    parts.manager = screen.manager;
    GameObject* canvas = screen.canvas;

    GameObject* home = GameObject::Create("Home");
    home->transform.SetParent(&canvas->transform, false);
    Ui::Decoration(home, "Logo", {540, 1560}, {640, 350}, "logo");
    Ui::Caption(home, "Title", {540, 1340}, "game.title", 104, kGold);
    // Three taps on the title reveal the hidden openers.
    Button* reveal = Ui::MakeButton(home, "LevelsReveal", {540, 1340}, {600, 130}, "", nullptr, "");
    reveal->GetComponent<Image>()->color = {0, 0, 0, 0};

    UIText* level = Ui::Label(home, "LV", {540, 560}, "Level 1", 76);
    level->gameObject()->tag = "LV";
    Ui::MakeButton(
        home, "Play", {540, 380}, {560, 180}, "menu.play",
        [ref = Ref<LvManager>(screen.manager)] {
            if (ref)
                ref->RestartLevel();
        },
        "button_yellow");

    parts.noVideo = screen.AddNoVideoNotice(MenuScreen::kMenuNotice);

    // Each panel over the menu in the table's order, and its opener down its side of the menu;
    // the openers slide in from the edges as the menu opens.
    auto* effect = canvas->AddComponent<MainMenuButtonEffect>();
    const float width = canvas->GetComponent<Canvas>()->referenceResolution.x;
    int filled[2] = {0, 0};
    for (const MenuPanel& row : MenuPanel::All()) {
        parts.panel = Overlay(canvas, row.PanelName());
        const Cover cover{parts.panel, home};
        parts.close = [cover] { cover.Show(false); };
        row.build(parts);

        const bool left = row.side == MenuPanel::Side::Left;
        const Vector2 at{left ? kSideInset : width - kSideInset,
                         kSideTop - kSideStep * static_cast<float>(filled[left ? 0 : 1]++)};
        GameObject* opener = SideButton(home, row, at, cover);
        (left ? effect->leftButton : effect->rightButton).emplace_back(opener);
        if (row.hidden) {
            auto* cheat = canvas->AddComponent<CheatSelectLV>();
            cheat->cheatBtn = reveal;
            cheat->target = opener->GetComponent<Button>();
        }
    }

    // The balances show over every panel: a player buying or spinning sees them change.
    Counter(canvas, "Coins", {200, 1830}, "coin", screen.wallet->coinUI);
    Counter(canvas, "Gems", {520, 1830}, "diamond", screen.wallet->GemUI);
    // The notices over everything else.
    parts.noVideo->transform.SetAsLastSibling();
    BuildSavedDataNotice(canvas);
}
