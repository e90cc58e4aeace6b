#pragma once
// What every screen between levels has: the object carrying the level manager and the player
// data (and, where coins show, the wallet), a canvas over a dark background, and the notice the
// level manager shows when no video could be watched.

#include "platform/Object.h"

class GameManager;
class LvManager;

struct MenuScreen {
    GameObject* controller = nullptr;
    LvManager* manager = nullptr;
    GameManager* wallet = nullptr;  // only with coins shown
    GameObject* canvas = nullptr;

    static MenuScreen Build(bool showCoins);
    // The no-video notice, hidden until the level manager shows it; the player closes it.
    void AddNoVideoNotice();
};
