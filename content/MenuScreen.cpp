/*
 * Assembles the shared base of a screen in a fixed order: controller components, then the caller's
 * scenery, then the canvas and its default widgets. The scenery callback therefore finds the
 * controller and manager set, but the canvas still null.
 */
#include "content/MenuScreen.h"

#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/LvManager.h"

MenuScreen MenuScreen::Build(const Options& options) {
    MenuScreen s;
    s.controller = GameObject::Create("GameController");
    auto* data = s.controller->AddComponent<DataManager>();
    // Without this option the wallet stays null, so callers must check it.
    if (options.wallet) {
        s.wallet = s.controller->AddComponent<GameManager>();
        s.wallet->dataManager = data;
    }
    s.manager = s.controller->AddComponent<LvManager>();
    if (options.scenery)
        options.scenery(s);

    s.canvas = Ui::MakeCanvas("Canvas");
    if (!options.scenery) {
        Ui::Decoration(s.canvas, "Background", {540, 960}, {1080, 1920}, "panel_dark");
        if (s.wallet) {
            Ui::Pin(Ui::Decoration(s.canvas, "CoinIcon", {780, 1820}, {72, 72}, "coin"), Ui::kTopRight);
            s.wallet->coinUI = Ui::Label(s.canvas, "Coins", {900, 1820}, "0", 56);
            Ui::Pin(s.wallet->coinUI->gameObject(), Ui::kTopRight);
        }
    }
    return s;
}

// Needs a screen from Build, since it dereferences manager; a second call makes the manager point
// to the newer notice.
GameObject* MenuScreen::AddNoVideoNotice(const Ui::NoticeLayout& layout) {
    GameObject* notice = Ui::Notice(canvas, "NoAdsPopup", layout, "notice.no_video", "notice.try_later");
    manager->NoAdsRp = notice;
    return notice;
}
