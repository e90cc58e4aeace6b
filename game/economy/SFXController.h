#pragma once
// Holds the sound-effect sources the gameplay plays. Only one lives at a time: a second one,
// woken while the first is still there, removes its object.
//
// Whoever plays one of these first asks IsSFXOn(): effects play only while "sfxmuted" reads 0,
// so any other value stored there silences them.

#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"

class SFXController : public Behaviour<SFXController> {
public:
    static Ref<SFXController> sfxController;

    Ref<AudioSource> dragSFX;
    Ref<AudioSource> dropSFX;
    Ref<AudioSource> dieSFX;
    Ref<AudioSource> att;
    Ref<AudioSource> getWeaponSFX;
    Ref<AudioSource> henshin;
    Ref<AudioSource> winning;
    Ref<AudioSource> pickupItem;
    Ref<AudioSource> trapSfx;
    Ref<AudioSource> lvBonus;
    std::vector<Ref<AudioSource>> sfx;

    // True only when the setting "sfxmuted" reads 0 (an absent key reads 0).
    static bool IsSFXOn();
    // Plays one of the live controller's sources, e.g. Play(&SFXController::henshin), when
    // effects are on; without a controller or that source, nothing plays.
    static void Play(Ref<AudioSource> SFXController::*source);

    void Awake() override;
    const char* TypeName() const override { return "SFXController"; }
};
