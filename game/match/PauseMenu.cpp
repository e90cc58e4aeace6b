/*
 * Keeps the pause flag, the world's time scale and the interface objects in step. Pausing,
 * resuming and the settings calls change paused_ or the settings panel first and then call Show,
 * which works out what is visible from those two, so Show has to come last. Pause saves the
 * running time scale, and Resume or OnDestroy puts it back.
 */
#include "game/match/PauseMenu.h"

#include "game/match/LvManager.h"
#include "platform/Debug.h"
#include "platform/World.h"

void PauseMenu::Awake() {
    paused_ = false;
    Show();
}

void PauseMenu::Show() {
    // An open settings panel takes the place of the pause panel.
    if (panel)
        panel->SetActive(paused_ && !(settings && settings->activeSelf()));
    if (pauseButton)
        pauseButton->SetActive(!paused_);
    if (!paused_ && settings)
        settings->SetActive(false);
}

void PauseMenu::Pause() {
    World* world = World::current();
    if (paused_ || !world)
        return;
    paused_ = true;
    // The paused_ check above keeps a second call from saving the 0 set below, which Resume would
    // then restore as a standing world.
    scaleBefore_ = world->timeScale();
    world->SetTimeScale(0.0f);
    Show();
}

void PauseMenu::Resume() {
    World* world = World::current();
    if (!paused_ || !world)
        return;
    paused_ = false;
    world->SetTimeScale(scaleBefore_);
    Show();
}

void PauseMenu::OpenSettings() {
    if (!paused_)
        return;
    if (settings)
        settings->SetActive(true);
    Show();
}

void PauseMenu::CloseSettings() {
    if (settings)
        settings->SetActive(false);
    Show();
}

void PauseMenu::Home() {
    // The menu runs at normal speed; the level's own state goes with its scene.
    Resume();
    if (manager)
        manager->LoadMenu();
    else
        Debug::LogError("PauseMenu: no level manager; cannot go to the menu");
}

void PauseMenu::Update() {
    World* world = World::current();
    if (!world || !world->backPressedThisFrame())
        return;
    if (settings && settings->activeSelf())
        CloseSettings();
    else if (paused_)
        Resume();
    else
        Pause();
}

void PauseMenu::OnDestroy() {
    // A scene that goes while paused must not leave the next one standing still.
    if (paused_)
        if (World* world = World::current())
            world->SetTimeScale(scaleBefore_);
    paused_ = false;
}
