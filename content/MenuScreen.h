#pragma once
// What every screen outside a level has: the object carrying the level manager and the player
// data (and, where coins are earned or spent, the wallet), a canvas, and the notice the level
// manager shows when no video could be watched.

#include <functional>

#include "content/UiBuilder.h"
#include "platform/Object.h"

class GameManager;
class LvManager;

struct MenuScreen {
    GameObject* controller = nullptr;
    LvManager* manager = nullptr;
    GameManager* wallet = nullptr;  // only with a wallet
    GameObject* canvas = nullptr;

    struct Options {
        // The wallet on the controller, for a screen where coins are earned or spent.
        bool wallet = false;
        // What shows behind the canvas. Without it the canvas has a dark background and, with a
        // wallet, the coin count in its top corner; a screen with scenery of its own places its
        // balances itself. Made between the controller and the canvas, so that the world's
        // objects start before the canvas' widgets.
        std::function<void(MenuScreen&)> scenery;
    };

    static MenuScreen Build(const Options& options);
    static MenuScreen Build(bool showCoins) { return Build(Options{.wallet = showCoins}); }

    // The screens between levels have room for a tall notice; the menu's matches its other
    // notices.
    static constexpr Ui::NoticeLayout kTallNotice{{900, 560}, 1060, 52, 980, 52, 800};
    static constexpr Ui::NoticeLayout kMenuNotice{{900, 460}, 1030, 52, 950, 46, 820};
    // The no-video notice on the canvas, hidden until the level manager shows it; the player
    // closes it.
    GameObject* AddNoVideoNotice(const Ui::NoticeLayout& layout = kTallNotice);
};
