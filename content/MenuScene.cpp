// The "Menu" scene: the game's title, the number of the level the player goes on with, and the
// play button. The level manager writes the "LV" label on start; play loads that level.

#include "content/MenuScreen.h"
#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/LvManager.h"
#include "platform/Registration.h"

TH_REGISTER_SCENE("Menu") {
    MenuScreen screen = MenuScreen::Build(true);
    Ref<LvManager> manager = screen.manager;
    GameObject* canvas = screen.canvas;

    Ui::Decoration(canvas, "Logo", {540, 1380}, {760, 420}, "logo");
    Ui::Label(canvas, "Title", {540, 1110}, "Tower Hero", 110);

    // "Level N": the level the play button starts.
    UIText* level = Ui::Label(canvas, "LV", {540, 860}, "Level 1", 80);
    level->gameObject()->tag = "LV";

    Ui::MakeButton(
        canvas, "PlayButton", {540, 560}, {520, 170}, "PLAY",
        [manager] {
            if (manager)
                manager->RestartLevel();
        },
        "button_yellow");
}
