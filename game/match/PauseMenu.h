#pragma once
// The way out of a level: the pause button of the level's interface, or the back key, stops the
// game (time stands still, no fight goes on) and shows the pause panel, which offers resume,
// the settings and the menu. The back key steps back one layer: from the settings to the pause
// panel, from there back into the level. A level left for the menu counts as not finished: the
// stored level stays where it was, and what the wallet holds stays as it is.
//
// Its buttons carry the names the tools press: "Pause", "Resume", "PauseSettings" and "Home".

#include "platform/Object.h"

class LvManager;

class PauseMenu : public Behaviour<PauseMenu> {
public:
    Ref<GameObject> panel;        // resume, settings, menu
    Ref<GameObject> settings;     // the settings panel opened from it
    Ref<GameObject> pauseButton;  // hidden while paused
    Ref<LvManager> manager;

    bool paused() const { return paused_; }
    void Pause();
    void Resume();
    void OpenSettings();
    void CloseSettings();
    // Back to the menu; the level is not counted.
    void Home();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "PauseMenu"; }

private:
    void Show();
    bool paused_ = false;
    float scaleBefore_ = 1.0f;
};
