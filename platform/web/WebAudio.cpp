/*
 * Plays the world's sounds through functions the page provides. Sync() hands Impl to the follower
 * as its output, and each request that comes back becomes a th_js_audio_ call; voice 0 stands for
 * silence, so pausing, stopping or setting its volume never reaches the page.
 */
#include "platform/web/WebAudio.h"

#include <string>

#include "platform/AudioFollower.h"

extern "C" {
int th_js_audio_play(const char* clip, int loop, float volume);
void th_js_audio_stop(int voice);
void th_js_audio_pause(int voice, int paused);
void th_js_audio_volume(int voice, float volume);
}

namespace {

// Only a bare name passes: "hit" does, while "", "a/b" and "a..b" do not, and Play() then returns
// 0 without asking the page.
bool SafeClip(const std::string& clip) {
    return !clip.empty() && clip.find('/') == std::string::npos && clip.find("..") == std::string::npos;
}

}  // namespace

// The page's Web Audio as the follower's output: a source's voice is the page's number for the
// clip it plays, 0 when none.
struct WebAudio::Impl : AudioOutput {
    AudioFollower follower;

    static int Play(const std::string& clip, bool loop, float volume) {
        return SafeClip(clip) ? th_js_audio_play(clip.c_str(), loop ? 1 : 0, volume) : 0;
    }

    void OneShot(const std::string& clip, float volume) override { Play(clip, false, volume); }
    void Start(int& voice, const std::string& clip, bool loop, float volume) override {
        // The old voice stops first: once its number is overwritten, nothing could stop it.
        Stop(voice);
        voice = Play(clip, loop, volume);
    }
    void Pause(int voice, bool paused) override {
        if (voice)
            th_js_audio_pause(voice, paused ? 1 : 0);
    }
    void Stop(int& voice) override {
        if (voice)
            th_js_audio_stop(voice);
        voice = 0;
    }
    void SetVolume(int voice, float volume) override {
        if (voice)
            th_js_audio_volume(voice, volume);
    }
};

WebAudio::WebAudio() : impl_(std::make_unique<Impl>()) {}
WebAudio::~WebAudio() = default;
void WebAudio::Sync() {
    impl_->follower.Follow(*impl_);
}
