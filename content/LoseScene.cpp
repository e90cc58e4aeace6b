// The "Lose" scene: after a lost level the player tries again (after an interstitial), skips the
// level by watching a video, or goes back to the menu. A video that cannot be shown or was not
// watched to the end brings up the no-video notice.

#include <string>

#include "content/MenuScreen.h"
#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/match/LvManager.h"
#include "platform/LevelIndex.h"
#include "platform/Registration.h"
#include "platform/ui/LocalText.h"

TH_REGISTER_SCENE("Lose") {
    MenuScreen screen = MenuScreen::Build(false);
    Ref<LvManager> manager = screen.manager;
    GameObject* canvas = screen.canvas;
    Ui::Caption(canvas, "Title", {540, 1480}, "lose.title", 110);
    LocalText::Show(Ui::Label(canvas, "LevelText", {540, 1330}, "", 64), "level.number",
                    {std::to_string(LevelIndex::Number(LevelIndex::Stored()))});

    Ui::MakeButton(
        canvas, "RetryButton", {540, 900}, {560, 170}, "lose.retry",
        [manager] {
            if (manager)
                manager->Loadlevel();
        },
        "button_yellow");
    Button* skip = Ui::MakeButton(
        canvas, "SkipButton", {540, 680}, {560, 150}, "lose.skip",
        [manager] {
            if (manager)
                manager->SkipAds();
        },
        "button_blue");
    Ui::VideoBadge(skip->gameObject(), {540, 680}, {560, 150});
    Ui::Caption(canvas, "SkipHint", {540, 580}, "common.watch_video", 40);
    Ui::MakeButton(
        canvas, "MenuButton", {540, 330}, {360, 120}, "common.menu",
        [manager] {
            if (manager)
                manager->LoadMenu();
        },
        "button_grey");

    screen.AddNoVideoNotice();
}
