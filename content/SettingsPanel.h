#pragma once
// The settings panel (music, sound effects, vibration, language) the menu and a paused level
// both open. Its switches carry the names the tools press: "Music", "Sound", "Vibration",
// "Language"; "Close" closes it.

#include <functional>

#include "platform/Object.h"

class SoundManager;

namespace SettingsPanel {

// Fills `panel` (a full-screen overlay) with the board, its rows and a close button that calls
// `close`.
void Build(GameObject* panel, SoundManager* sound, std::function<void()> close);

}  // namespace SettingsPanel
