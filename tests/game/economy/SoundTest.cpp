/*
 * Checks how the sound settings behave from stored value to label and audio source. The switches
 * live in PlayerPrefs, where 0 or no key means on and 1 means off; SoundManager shows and flips
 * them, BackgroundMusic holds the playing source, and SFXController answers whether effects may
 * sound. A test first opens a TestWorld, stores any values it needs, builds the objects and then
 * steps the world, because the start-up work happens in that step. Button handlers are called
 * directly, and their effect is expected at once, without another step.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/economy/BackgroundMusic.h"
#include "game/economy/SFXController.h"
#include "game/economy/SoundManager.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "tests/common/TestWorld.h"

namespace {

// Plain pointers into objects that the world made; nothing here frees them, so use them only while
// the test's TestWorld is alive.
struct SettingsScreen {
    AudioSource* music = nullptr;
    SoundManager* sound = nullptr;
    UIText* musicLabel = nullptr;
    UIText* sfxLabel = nullptr;
};

// The music holder and the settings screen as a menu scene has them: the screen comes first in
// scene order, so only the holder's early start gives it the music source in time.
SettingsScreen MakeSettingsScreen() {
    SettingsScreen s;
    GameObject* screen = GameObject::Create("Settings");
    // The screen stays inactive while its labels are set and the music object is built, so
    // SoundManager does not come to life with null fields.
    screen->SetActive(false);
    s.sound = screen->AddComponent<SoundManager>();
    s.musicLabel = GameObject::Create("Music label")->AddComponent<UIText>();
    s.sfxLabel = GameObject::Create("SFX label")->AddComponent<UIText>();
    s.sound->textMusic = s.musicLabel;
    s.sound->textSFX = s.sfxLabel;
    GameObject* music = GameObject::Create("Music");
    s.music = music->AddComponent<AudioSource>();
    s.music->clip = AudioClip{"bgm"};
    // The source and its clip are in place before this is added, since the holder wakes inside
    // AddComponent. It takes the AudioSource of its own object as BGM, though nothing here assigns
    // that field.
    music->AddComponent<BackgroundMusic>();
    screen->SetActive(true);
    return s;
}

}  // namespace

TEST(Sound, FirstStartStoresBothSwitchesOnAndPlaysTheMusic) {
    TestWorld w;
    SettingsScreen s = MakeSettingsScreen();
    // Taken after the screen is active but before the first step: building the screen alone must
    // not store the defaults.
    EXPECT_FALSE(PlayerPrefs::HasKey("muted"));
    w->Step();
    EXPECT_EQ(BackgroundMusic::backgroundMusic->BGM, s.music);
    ASSERT_TRUE(PlayerPrefs::HasKey("muted") && PlayerPrefs::HasKey("sfxmuted"));
    // The fallback of -1 keeps a missing key apart from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("muted", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("sfxmuted", -1), 0);
    EXPECT_EQ(s.musicLabel->text, "ON");
    EXPECT_EQ(s.sfxLabel->text, "ON");
    EXPECT_TRUE(s.music->isPlaying());
    // No warning means the holder had its source ready before the settings screen looked for it.
    EXPECT_FALSE(w.log().Contains(LogType::Warning, "no background music"));
}

TEST(Sound, StoredSettingsAreShownAndOnlyOneMeansOff) {
    // An empty optional leaves the key out. The two effects columns can disagree: the label treats
    // any value but 1 as on, while IsSFXOn is true just for 0 or a missing key. With 2 stored, the
    // label says ON and effects stay silent, but music, which follows the label's rule, plays.
    struct Case {
        std::optional<int> muted, sfxmuted;
        const char* musicLabel;
        const char* sfxLabel;
        bool musicPlays;
        bool effectsPlay;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "ON", "ON", true, true},
        {1, 0, "OFF", "ON", false, true},
        {0, 1, "ON", "OFF", true, false},
        {2, 2, "ON", "ON", true, false},  // stored by something else: shown as on, effects silent
        {-1, -1, "ON", "ON", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.muted.value_or(99)) + "/" + std::to_string(c.sfxmuted.value_or(99)));
        TestWorld w;
        if (c.muted)
            PlayerPrefs::SetInt("muted", *c.muted);
        if (c.sfxmuted)
            PlayerPrefs::SetInt("sfxmuted", *c.sfxmuted);
        // Asked before any screen or holder exists, so the answer has to come from the stored
        // value alone.
        EXPECT_EQ(SFXController::IsSFXOn(), c.effectsPlay);
        SettingsScreen s = MakeSettingsScreen();
        w->Step();
        EXPECT_EQ(s.musicLabel->text, c.musicLabel);
        EXPECT_EQ(s.sfxLabel->text, c.sfxLabel);
        EXPECT_EQ(s.music->isPlaying(), c.musicPlays);
        EXPECT_EQ(SFXController::IsSFXOn(), c.effectsPlay)
            << "starting the screen does not rewrite a stored value";
        if (c.sfxmuted) {
            EXPECT_EQ(PlayerPrefs::GetInt("sfxmuted", 99), *c.sfxmuted);
        }
    }
}

TEST(Sound, TogglesFlipTheLabelTheMusicAndTheStoredValue) {
    TestWorld w;
    SettingsScreen s = MakeSettingsScreen();
    w->Step();

    s.sound->OnBMGButtonPress();
    EXPECT_EQ(s.musicLabel->text, "OFF");
    // Paused rather than stopped, so the next press can take the song up again.
    EXPECT_TRUE(s.music->isPaused());
    EXPECT_EQ(PlayerPrefs::GetInt("muted", -1), 1);
    s.sound->OnBMGButtonPress();
    EXPECT_EQ(s.musicLabel->text, "ON");
    EXPECT_TRUE(s.music->isPlaying());
    EXPECT_EQ(PlayerPrefs::GetInt("muted", -1), 0);

    s.sound->OnSFXButtonClick();
    EXPECT_EQ(s.sfxLabel->text, "OFF");
    EXPECT_EQ(PlayerPrefs::GetInt("sfxmuted", -1), 1);
    EXPECT_FALSE(SFXController::IsSFXOn());
    EXPECT_TRUE(s.music->isPlaying()) << "the effects switch leaves the music alone";
    s.sound->OnSFXButtonClick();
    EXPECT_EQ(s.sfxLabel->text, "ON");
    EXPECT_EQ(PlayerPrefs::GetInt("sfxmuted", -1), 0);
    EXPECT_TRUE(SFXController::IsSFXOn());

    // A value of 2 reads as on here; the first click turns it off as 1.
    PlayerPrefs::SetInt("sfxmuted", 2);
    // Makes the manager read the 2 that was stored behind its back, before the click flips it.
    s.sound->Load();
    s.sound->OnSFXButtonClick();
    EXPECT_EQ(PlayerPrefs::GetInt("sfxmuted", -1), 1);
}

TEST(Sound, SettingsScreenWithoutMusicStillStoresItsSwitches) {
    TestWorld w;
    GameObject* screen = GameObject::Create("Settings");
    // No labels and no music holder are given, so start and press must both cope with null fields.
    auto* sound = screen->AddComponent<SoundManager>();
    w->Step();
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "SoundManager: no background music source to play"));
    sound->OnBMGButtonPress();
    EXPECT_EQ(PlayerPrefs::GetInt("muted", -1), 1);
}

TEST(Sound, OnlyTheFirstLiveHolderStaysAndALaterOneTakesOverWhenItIsGone) {
    TestWorld w;
    GameObject* first = GameObject::Create("SFX 1");
    auto* sfx1 = first->AddComponent<SFXController>();
    GameObject* firstMusic = GameObject::Create("Music 1");
    auto* music1 = firstMusic->AddComponent<BackgroundMusic>();
    GameObject::Create("SFX 2")->AddComponent<SFXController>();
    GameObject::Create("Music 2")->AddComponent<BackgroundMusic>();
    // Checked before any step: a holder claims the static pointer while it is being added, and the
    // later two leave it alone.
    EXPECT_EQ(SFXController::sfxController, sfx1);
    EXPECT_EQ(BackgroundMusic::backgroundMusic, music1);
    w->Step();
    // The surplus objects are gone after one step, not at the moment they were added.
    EXPECT_EQ(GameObject::Find("SFX 2"), nullptr) << "the second holder removed its object";
    EXPECT_EQ(GameObject::Find("Music 2"), nullptr);
    EXPECT_NE(GameObject::Find("SFX 1"), nullptr);

    Destroy(first);
    Destroy(firstMusic);
    w->Step();
    // The static is not reset by this test; a pointer to a destroyed object reads as empty, which
    // is what lets the next holder claim it.
    EXPECT_FALSE(SFXController::sfxController);
    auto* sfx3 = GameObject::Create("SFX 3")->AddComponent<SFXController>();
    auto* music3 = GameObject::Create("Music 3")->AddComponent<BackgroundMusic>();
    w->Step();
    EXPECT_EQ(SFXController::sfxController, sfx3);
    EXPECT_EQ(BackgroundMusic::backgroundMusic, music3);
    EXPECT_NE(GameObject::Find("SFX 3"), nullptr);
}

TEST(Sound, TheMusicPlaysFromTheFirstSceneOnAcrossScenesAndObeysMuted) {
    for (int muted : {0, 1}) {
        SCOPED_TRACE(muted);
        TestWorld w;
        // The pass with 0 stores nothing, so it also covers a missing key, which counts as music
        // on.
        if (muted)
            PlayerPrefs::SetInt("muted", 1);
        // The levels have no settings screen: the holder plays on its own.
        w->LoadSceneNow("Playing Scene");
        w->Step();
        ASSERT_TRUE(BackgroundMusic::backgroundMusic);
        AudioSource* bgm = BackgroundMusic::backgroundMusic->BGM.get();
        ASSERT_NE(bgm, nullptr);
        EXPECT_EQ(bgm->isPlaying(), muted == 0);
        // Taken after the first scene has settled. Later scenes must leave this count as it is,
        // muted or not; a second holder or a restarted song would show up here or in the pointer
        // comparison below.
        const int plays = bgm->playCount();
        w->LoadSceneNow("Win");
        w->Step();
        w->LoadSceneNow("Playing Scene");
        w->Step();
        EXPECT_EQ(BackgroundMusic::backgroundMusic->BGM.get(), bgm)
            << "one music goes on from scene to scene";
        EXPECT_EQ(bgm->playCount(), plays) << "the song does not start over";
        EXPECT_EQ(bgm->isPlaying(), muted == 0);
    }
}

TEST(Sound, TheVibrationSwitchWritesWhatTheMatchReads) {
    TestWorld w;
    SettingsScreen s = MakeSettingsScreen();
    auto* label = GameObject::Create("Vibration label")->AddComponent<UIText>();
    // Set after the screen became active but before the step, which is early enough for the label
    // to be filled in.
    s.sound->textVib = label;
    w->Step();
    EXPECT_EQ(label->text, "ON");
    // The switch starts as on, so the first click stores 1 and shows OFF, and the second goes back
    // to 0 and ON.
    for (int expected : {1, 0}) {
        s.sound->OnVibrationClick();
        EXPECT_EQ(PlayerPrefs::GetInt("Vibmuted", -1), expected);
        EXPECT_EQ(label->text, expected ? "OFF" : "ON");
    }
}
