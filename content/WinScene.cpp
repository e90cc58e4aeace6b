// The "Win" scene: the bonus bar whose marker sweeps over multiplier segments, the collect
// button that pays the segment under the marker (x 100 coins) for a video and goes on to the
// next level, and the free next-level button that shows after a moment.

#include <string>
#include <vector>

#include "content/MenuScreen.h"
#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/BonusItem.h"
#include "game/match/BonusWheel.h"
#include "game/match/LvManager.h"
#include "game/match/WinController.h"
#include "platform/LevelIndex.h"
#include "platform/Physics2D.h"
#include "platform/Registration.h"
#include "platform/Tween.h"
#include "platform/ui/LocalText.h"

namespace {

// The bar's segments from left to right; the middle pays most.
const std::vector<int> kMultipliers = {2, 3, 5, 3, 2};
constexpr float kBarY = 1080.0f;
constexpr float kSegmentWidth = 180.0f;
constexpr float kBarHeight = 120.0f;
// One pass from end to end, in seconds.
constexpr float kSweepSeconds = 1.2f;

}  // namespace

TH_REGISTER_SCENE("Win") {
    MenuScreen screen = MenuScreen::Build(true);
    Ref<LvManager> manager = screen.manager;
    GameObject* canvas = screen.canvas;

    Ui::Caption(canvas, "Title", {540, 1560}, "win.title", 110);
    // The level just won: the index moves on only when a button leaves this scene.
    LocalText::Show(Ui::Label(canvas, "LevelText", {540, 1410}, "", 64), "level.number",
                    {std::to_string(LevelIndex::Number(LevelIndex::Stored()))});
    Ui::Decoration(canvas, "Star", {540, 1250}, {200, 200}, "star");

    // The bonus bar: segments edge to edge, so the marker is always inside one of them or
    // entering the next.
    const float barWidth = kSegmentWidth * static_cast<float>(kMultipliers.size());
    const float left = 540.0f - barWidth / 2.0f;
    GameObject* bar = Ui::Panel(canvas, "BonusBar", {540, kBarY}, {barWidth, kBarHeight}, "panel");
    bar->GetComponent<Image>()->raycastTarget = false;
    for (size_t i = 0; i < kMultipliers.size(); ++i) {
        const Vector2 at{left + kSegmentWidth * (static_cast<float>(i) + 0.5f), kBarY};
        GameObject* segment =
            Ui::Panel(bar, "Piece" + std::to_string(i + 1), at, {kSegmentWidth - 8.0f, kBarHeight - 12.0f},
                      kMultipliers[i] >= 5 ? "button_yellow" : "button_blue");
        segment->tag = "Piece";
        segment->GetComponent<Image>()->raycastTarget = false;
        auto* shape = segment->AddComponent<BoxCollider2D>();
        shape->size = {kSegmentWidth, kBarHeight};
        shape->isTrigger = true;
        auto* item = segment->AddComponent<BonusItem>();
        item->value = kMultipliers[i];
        item->text = Ui::Label(segment, "Value", at, "", 56);
    }

    // The collect button: a video pays the multiplier under the marker and goes to the next level.
    Button* collect = Ui::MakeButton(
        canvas, "CollectButton", {540, 760}, {640, 170}, "win.collect",
        [manager] {
            if (manager)
                manager->LoadNextAds();
        },
        "button_yellow");
    Ui::VideoBadge(collect->gameObject(), {540, 760}, {640, 170});
    Ui::Caption(canvas, "CollectHint", {540, 650}, "common.watch_video", 40);

    GameObject* marker = Ui::Panel(bar, "Marker", {left + kSegmentWidth * 0.5f, kBarY + 10.0f},
                                   {24.0f, kBarHeight + 60.0f}, "button_red");
    marker->GetComponent<Image>()->raycastTarget = false;
    auto* markerShape = marker->AddComponent<BoxCollider2D>();
    markerShape->size = {4.0f, kBarHeight + 60.0f};
    markerShape->isTrigger = true;
    auto* wheel = marker->AddComponent<BonusWheel>();
    wheel->bonusBtn = collect;
    if (Transform* caption = collect->transform().Find("Text")) {
        wheel->btnText = caption->gameObject()->GetComponent<UIText>();
        LocalText::Show(wheel->btnText.get(), "win.collect", {"0"});
    }
    // The sweep belongs to the scene: back and forth across the bar until the player chooses.
    wheel->sweep = Tweens::MoveX(marker->transform, left + barWidth - kSegmentWidth * 0.5f, kSweepSeconds)
                       .SetEase(Ease::Linear)
                       .SetLoops(-1, LoopType::Yoyo);

    GameObject* next = Ui::MakeButton(
                           canvas, "NoThanksButton", {540, 470}, {420, 120}, "win.no_thanks",
                           [manager] {
                               if (manager)
                                   manager->LoadNext();
                           },
                           "button_grey")
                           ->gameObject();

    // The way home once the level is won: counted like NO, THANKS, then the menu.
    GameObject* home = Ui::MakeButton(
                           canvas, "Home", {540, 320}, {300, 110}, "common.menu",
                           [manager] {
                               if (manager)
                                   manager->LoadMenuNext();
                           },
                           "button_grey")
                           ->gameObject();

    screen.AddNoVideoNotice();

    auto* win = GameObject::Create("WinController")->AddComponent<WinController>();
    win->adsBtnReaward = collect->gameObject();
    win->freeBtnReward = next;
    win->menuBtn = home;
}
