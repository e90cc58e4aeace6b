/*
 * Plays a chosen source through the one registered controller, reading the mute setting on each
 * call so that a change takes effect at the next sound.
 */
#include "game/economy/SFXController.h"

#include "platform/PlayerPrefs.h"

Ref<SFXController> SFXController::sfxController;

bool SFXController::IsSFXOn() {
    return PlayerPrefs::GetInt("sfxmuted", 0) == 0;
}

void SFXController::Play(Ref<AudioSource> SFXController::*source) {
    SFXController* sounds = sfxController.get();
    if (IsSFXOn() && sounds && (sounds->*source))
        (sounds->*source)->Play();
}

void SFXController::Awake() {
    if (sfxController && sfxController.get() != this) {
        Destroy(gameObject());
        return;
    }
    sfxController = this;
}
