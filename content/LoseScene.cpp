// The "Lose" scene: after a lost level the player tries again (after an interstitial), skips the
// level by watching a video, or goes back to the menu. A video that cannot be shown or was not
// watched to the end brings up the no-video notice.

#include <string>

#include "content/UiBuilder.h"
#include "game/economy/DataManager.h"
#include "game/match/LvManager.h"
#include "platform/PlayerPrefs.h"
#include "platform/Registration.h"

TH_REGISTER_SCENE("Lose") {
    GameObject* controller = GameObject::Create("GameController");
    controller->AddComponent<DataManager>();
    Ref<LvManager> manager = controller->AddComponent<LvManager>();

    GameObject* canvas = Ui::MakeCanvas("Canvas");
    Ui::Decoration(canvas, "Background", {540, 960}, {1080, 1920}, "panel_dark");
    Ui::Label(canvas, "Title", {540, 1480}, "Level failed", 110);
    Ui::Label(canvas, "LevelText", {540, 1330},
              "Level " + std::to_string(PlayerPrefs::GetInt("Level", 0) + 1), 64);

    Ui::MakeButton(
        canvas, "RetryButton", {540, 900}, {560, 170}, "TRY AGAIN",
        [manager] {
            if (manager)
                manager->Loadlevel();
        },
        "button_yellow");
    Ui::MakeButton(
        canvas, "SkipButton", {540, 680}, {560, 150}, "SKIP LEVEL",
        [manager] {
            if (manager)
                manager->SkipAds();
        },
        "button_blue");
    Ui::Label(canvas, "SkipHint", {540, 580}, "Watch a video", 40);
    Ui::MakeButton(
        canvas, "MenuButton", {540, 330}, {360, 120}, "MENU",
        [manager] {
            if (manager)
                manager->LoadMenu();
        },
        "button_grey");

    // Shown by the level manager when no video could be watched; the player closes it.
    GameObject* noVideo = Ui::Panel(canvas, "NoAdsPopup", {540, 960}, {900, 560}, "panel");
    Ui::Label(noVideo, "Message", {540, 1060}, "No video available right now.", 52);
    Ui::Label(noVideo, "Message2", {540, 980}, "Please try again later.", 52);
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
