/*
 * Assembles the objects that the scenes between levels share and hands them back as plain pointers
 * for the scene to extend. Build has to run first, since AddNoVideoNotice uses the canvas and
 * manager it fills in. Without coins the wallet stays null, so callers must not touch it then.
 */
#include "content/MenuScreen.h"

#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/LvManager.h"

MenuScreen MenuScreen::Build(bool showCoins) {
    MenuScreen s;
    s.controller = GameObject::Create("GameController");
    auto* data = s.controller->AddComponent<DataManager>();
    if (showCoins) {
        s.wallet = s.controller->AddComponent<GameManager>();
        s.wallet->dataManager = data;
    }
    s.manager = s.controller->AddComponent<LvManager>();

    s.canvas = Ui::MakeCanvas("Canvas");
    Ui::Decoration(s.canvas, "Background", {540, 960}, {1080, 1920}, "panel_dark");
    if (showCoins) {
        Ui::Decoration(s.canvas, "CoinIcon", {780, 1820}, {72, 72}, "coin");
        s.wallet->coinUI = Ui::Label(s.canvas, "Coins", {900, 1820}, "0", 56);
    }
    return s;
}

void MenuScreen::AddNoVideoNotice() {
    GameObject* noVideo = Ui::Panel(canvas, "NoAdsPopup", {540, 960}, {900, 560}, "panel");
    Ui::Label(noVideo, "Message", {540, 1060}, "No video available right now.", 52);
    Ui::Label(noVideo, "Message2", {540, 980}, "Please try again later.", 52);
    // The click handler outlives this call, so it holds a Ref it can test instead of a raw
    // pointer.
    Ref<GameObject> popup = noVideo;
    Ui::MakeButton(
        noVideo, "OkButton", {540, 800}, {300, 120}, "OK",
        [popup] {
            if (popup)
                popup->SetActive(false);
        },
        "button");
    noVideo->SetActive(false);
    manager->NoAdsRp = noVideo;
}
