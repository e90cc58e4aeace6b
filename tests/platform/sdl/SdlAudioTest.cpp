/*
 * Checks that what audio sources ask for in a world becomes sound on the mixer, and that the log
 * between them loses nothing. Sources change state or add plays to their world's log, and SdlAudio
 * acts on both when Sync is called, so the tests change something, call Sync and then look at the
 * channel or the count of plays started. The fixture supplies a folder with one generated clip and
 * SDL's dummy driver, so no sound card is needed. The log tests use no mixer at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/sdl/SdlAudio.h"
#include "tests/common/TestWorld.h"

namespace {

// A second of a 440 Hz tone as 16-bit mono PCM.
void WriteTone(const std::string& path) {
    const int rate = 22050, n = rate;
    // Numbers are written as they lie in memory, which matches the WAV format on a little-endian
    // machine.
    auto u32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data header, then two bytes a sample, 36 + 44100 = 44136.
    u32(f, 36 + n * 2);
    f.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes: PCM, one channel, the rate, bytes a second, bytes a frame and
    // bits a sample. The rate, frame size and bit depth must agree with each other.
    u32(f, 16);
    u16(f, 1);
    u16(f, 1);
    u32(f, rate);
    u32(f, rate * 2);
    u16(f, 2);
    u16(f, 16);
    f.write("data", 4);
    u32(f, n * 2);
    // A step of 0.125 radians at 22050 samples a second gives about 439 Hz. The peak of 8000 is
    // well inside the 16-bit range.
    for (int i = 0; i < n; ++i)
        u16(f, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.125))));
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before a test builds its SdlAudio, because SDL picks the driver when audio
        // is opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = FileUtil::MakeTempDir("th-sounds");
        WriteTone(FileUtil::Join(dir_, "tone.wav"));
    }
    // Runs after the test body has ended, so the SdlAudio reading from the folder is already gone.
    void TearDown() override { FileUtil::RemoveAll(dir_); }
    std::string dir_;
};

}  // namespace

TEST_F(SdlAudioTest, SourcesPlayPauseAndStopOnTheirOwnChannel) {
    TestWorld w;
    SdlAudio audio(dir_);
    // An SDL without this driver skips the test instead of failing it.
    if (!audio.available())
        GTEST_SKIP() << "the dummy audio driver is not available";
    GameObject* o = GameObject::Create("Music");
    auto* source = o->AddComponent<AudioSource>();
    source->clip = {"tone"};
    source->loop = true;
    w->Step();
    audio.Sync();
    // Having a clip and being set to loop is not enough to sound; Play has not been called.
    EXPECT_FALSE(audio.IsSounding("Music"));

    source->Play();
    audio.Sync();
    EXPECT_TRUE(audio.IsSounding("Music"));
    EXPECT_EQ(audio.playsStarted(), 1);
    // Unchanged state starts nothing new.
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 1);

    source->Pause();
    audio.Sync();
    EXPECT_FALSE(audio.IsSounding("Music"));
    source->UnPause();
    audio.Sync();
    EXPECT_TRUE(audio.IsSounding("Music"));
    source->Stop();
    audio.Sync();
    EXPECT_FALSE(audio.IsSounding("Music"));

    source->Play();
    audio.Sync();
    EXPECT_TRUE(audio.IsSounding("Music"));
    // The source goes while it is sounding, with no Stop first; Sync must still silence its
    // channel.
    Destroy(o);
    w->Step();
    audio.Sync();
    EXPECT_FALSE(audio.IsSounding("Music"));
}

TEST_F(SdlAudioTest, OneShotsUseSharedChannelsAndMutedSourcesStaySilent) {
    TestWorld w;
    SdlAudio audio(dir_);
    if (!audio.available())
        GTEST_SKIP() << "the dummy audio driver is not available";
    auto* source = GameObject::Create("Sfx")->AddComponent<AudioSource>();
    w->Step();
    // Both are asked for before one Sync and must both start, even with the same clip.
    source->PlayOneShot({"tone"});
    source->PlayOneShot({"tone"});
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 2);
    EXPECT_FALSE(audio.IsSounding("Sfx"));  // its own channel is not used by one-shots

    source->mute = true;
    source->PlayOneShot({"tone"});
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 2);

    // A clip without a file is reported, not fatal.
    source->mute = false;
    // The source is unmuted first, so that the missing file is what keeps the count at 2.
    source->clip = {"missing"};
    source->Play();
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 2);
    EXPECT_TRUE(w.log().Contains("Sound clip \"missing\" has no file"));
}

TEST(AudioLog, ALongSessionKeepsOnlyTheLatestPlaysInOrder) {
    TestWorld w;
    auto* source = GameObject::Create("Sfx")->AddComponent<AudioSource>();
    const std::uint64_t first = AudioSource::LogEnd();
    // Enough plays to fill the log three times over. If 100 were kept, 307 plays would leave p207
    // to p306.
    const int plays = static_cast<int>(AudioSource::kLogKept) * 3 + 7;
    for (int i = 0; i < plays; ++i) source->PlayOneShot({"p" + std::to_string(i)});

    const auto& log = AudioSource::Log();
    // LogEnd counts plays made, including those the log has dropped, so it keeps rising when the
    // log's size no longer does.
    EXPECT_EQ(AudioSource::LogEnd() - first, static_cast<std::uint64_t>(plays));
    ASSERT_EQ(log.size(), AudioSource::kLogKept);
    EXPECT_EQ(log.front().clip, "p" + std::to_string(plays - static_cast<int>(AudioSource::kLogKept)));
    EXPECT_EQ(log.back().clip, "p" + std::to_string(plays - 1));
}

TEST_F(SdlAudioTest, EveryPlayIsHeardLongAfterTheLogHasStartedToForget) {
    TestWorld w;
    SdlAudio audio(dir_);
    if (!audio.available())
        GTEST_SKIP() << "the dummy audio driver is not available";
    auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
    source->clip = {"tone"};
    w->Step();
    // Sync follows each Play, so none is dropped before it is heard. Once the log is full its size
    // stands still, and a follower must go by the running number to notice new plays.
    const int plays = static_cast<int>(AudioSource::kLogKept) * 2 + 3;
    for (int i = 0; i < plays; ++i) {
        source->Play();
        audio.Sync();
    }
    source->PlayOneShot({"tone"});
    audio.Sync();
    // Playing again while still sounding counts as a new start; the extra one is the one-shot.
    EXPECT_EQ(audio.playsStarted(), plays + 1);
    EXPECT_TRUE(audio.IsSounding("Music"));
}

TEST(AudioLog, EachWorldKeepsItsOwnPlays) {
    TestWorld outer;
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->PlayOneShot({"a"});
    music->PlayOneShot({"b"});
    {
        TestWorld inner;
        EXPECT_EQ(AudioSource::LogEnd(), 0u) << "a new world has heard nothing";
        EXPECT_TRUE(AudioSource::Log().empty());
        GameObject::Create("Sfx")->AddComponent<AudioSource>()->PlayOneShot({"c"});
        // A source plays into its own world's log, whichever world is current.
        music->PlayOneShot({"d"});
        ASSERT_EQ(AudioSource::Log().size(), 1u);
        EXPECT_EQ(AudioSource::Log().back().clip, "c");
    }
    // The inner world has ended and the outer is current again, with a, b and d in its log.
    ASSERT_EQ(AudioSource::LogEnd(), 3u);
    EXPECT_EQ(AudioSource::Log().back().clip, "d");
}

// Each world numbers its plays from nought: a player following one world after another keeps
// its place in each, so it neither misses the new world's first plays nor repeats the old
// world's when it comes back.
TEST_F(SdlAudioTest, AChangeOfWorldLosesNoPlayAndRepeatsNone) {
    TestWorld first;
    SdlAudio audio(dir_);
    if (!audio.available())
        GTEST_SKIP() << "the dummy audio driver is not available";
    auto* a = GameObject::Create("A")->AddComponent<AudioSource>();
    for (int i = 0; i < 3; ++i) a->PlayOneShot({"tone"});
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 3);
    {
        TestWorld second;
        auto* b = GameObject::Create("B")->AddComponent<AudioSource>();
        b->PlayOneShot({"tone"});
        b->PlayOneShot({"tone"});
        // This world's numbers end at 2, below the 3 already reached in the first. One shared
        // position would take both plays for old ones.
        audio.Sync();
        EXPECT_EQ(audio.playsStarted(), 5) << "the second world's plays, numbered below the first's";
    }
    // The first world resumes at 3, so just this fourth play is new.
    a->PlayOneShot({"tone"});
    audio.Sync();
    EXPECT_EQ(audio.playsStarted(), 6) << "back in the first world: only its new play";
}
