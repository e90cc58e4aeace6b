// The "Update Scene": shown once the player has passed the last level. It thanks the player,
// promises more levels and leads back to the menu.

#include "content/MenuScreen.h"
#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/match/LvManager.h"
#include "platform/Registration.h"

TH_REGISTER_SCENE("Update Scene") {
    MenuScreen screen = MenuScreen::Build(false);
    Ref<LvManager> manager = screen.manager;
    GameObject* canvas = screen.canvas;
    GameObject* panel = Ui::Decoration(canvas, "Panel", {540, 1050}, {1000, 900}, "panel");
    panel->GetComponent<Image>()->raycastTarget = false;
    Ui::Panel(panel, "Star", {540, 1320}, {200, 200}, "star");
    // Sized to stay inside the panel's inner frame (about 900 wide), clear of its border.
    Ui::Caption(panel, "Title", {540, 1120}, "update.title", 62);
    Ui::Caption(panel, "Message", {540, 960}, "update.message", 40);
    Ui::Caption(panel, "Message2", {540, 880}, "update.message2", 40);

    Ui::MakeButton(
        canvas, "MenuButton", {540, 420}, {520, 170}, "common.menu",
        [manager] {
            if (manager)
                manager->LoadMenu();
        },
        "button_blue");
}
