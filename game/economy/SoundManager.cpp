#include "game/economy/SoundManager.h"

#include "game/economy/BackgroundMusic.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/ui/LocalText.h"

Ref<SoundManager> SoundManager::instance;

namespace {

void SetLabel(const Ref<UIText>& label, bool off) {
    LocalText::Show(label.get(), off ? "settings.off" : "settings.on");
}

}  // namespace

void SoundManager::Start() {
    if (!PlayerPrefs::HasKey("muted"))
        PlayerPrefs::SetInt("muted", 0);
    Load();
    if (!PlayerPrefs::HasKey("sfxmuted"))
        PlayerPrefs::SetInt("sfxmuted", 0);
    Load();
}

void SoundManager::Load() {
    muted = PlayerPrefs::GetInt("muted", 0) == 1;
    sfxMuted = PlayerPrefs::GetInt("sfxmuted", 0) == 1;
    vibMuted = PlayerPrefs::GetInt("Vibmuted", 0) == 1;
    SetLabel(textMusic, muted);
    PlayMusic(!muted);
    SetLabel(textSFX, sfxMuted);
    SetLabel(textVib, vibMuted);
}

void SoundManager::Save() {
    PlayerPrefs::SetInt("muted", muted ? 1 : 0);
    PlayerPrefs::SetInt("sfxmuted", sfxMuted ? 1 : 0);
}

void SoundManager::OnBMGButtonPress() {
    muted = !muted;
    PlayMusic(!muted);
    SetLabel(textMusic, muted);
    Save();
}

void SoundManager::OnSFXButtonClick() {
    sfxMuted = !sfxMuted;
    SetLabel(textSFX, sfxMuted);
    Save();
}

void SoundManager::OnVibrationClick() {
    vibMuted = !vibMuted;
    SetLabel(textVib, vibMuted);
    PlayerPrefs::SetInt("Vibmuted", vibMuted ? 1 : 0);
}

void SoundManager::PlayMusic(bool play) {
    BackgroundMusic* holder = BackgroundMusic::backgroundMusic.get();
    AudioSource* bgm = holder ? holder->BGM.get() : nullptr;
    if (!bgm) {
        // The switch still works and is stored; there is just no music in this scene to apply it to.
        Debug::LogWarning("SoundManager: no background music source to " +
                          std::string(play ? "play" : "pause"));
        return;
    }
    // The music goes on from scene to scene: a settings screen that opens while it plays must
    // not start the song over.
    if (play) {
        if (!bgm->isPlaying())
            bgm->Play();
    } else {
        bgm->Pause();
    }
}
