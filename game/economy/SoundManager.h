#pragma once
// The settings screen's music and sound-effect switches. Each is kept as an integer in the
// settings store ("muted", "sfxmuted": 1 off, 0 on) and shown as "ON" or "OFF". This screen takes
// only 1 as off; the effects themselves play only on 0 (SFXController::IsSFXOn), so a value
// stored by something else reads "ON" here and still silences them.
//
// The vibration switch works the same way on "Vibmuted", which the match reads before it shakes
// the phone.

#include "platform/Object.h"
#include "platform/ui/UI.h"

class SoundManager : public Behaviour<SoundManager> {
public:
    static Ref<SoundManager> instance;

    bool muted = false;
    bool sfxMuted = false;
    Ref<UIText> textMusic;
    Ref<UIText> textSFX;
    bool vibMuted = false;
    Ref<UIText> textVib;

    void Load();
    void Save();
    void OnBMGButtonPress();
    void OnSFXButtonClick();
    void OnVibrationClick();

    void Start() override;
    const char* TypeName() const override { return "SoundManager"; }

private:
    void PlayMusic(bool play);
};
