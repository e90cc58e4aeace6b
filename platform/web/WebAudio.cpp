#include "platform/web/WebAudio.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "platform/Object.h"
#include "platform/Render.h"

extern "C" {
int th_js_audio_play(const char* clip, int loop, float volume);
void th_js_audio_stop(int voice);
void th_js_audio_pause(int voice, int paused);
void th_js_audio_volume(int voice, float volume);
}

namespace {

float Volume(const AudioSource& s) {
    return s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
}

bool SafeClip(const std::string& clip) {
    return !clip.empty() && clip.find('/') == std::string::npos && clip.find("..") == std::string::npos;
}

}  // namespace

struct WebAudio::Impl {
    struct SourceState {
        Ref<AudioSource> source;
        int voice = 0;  // the source's own playing clip, 0 when none
        int lastCount = 0;
        bool paused = false;
    };
    std::map<const AudioSource*, SourceState> sources;
    std::uint64_t nextPlay = AudioSource::LogEnd();

    static int Play(const std::string& clip, bool loop, float volume) {
        return SafeClip(clip) ? th_js_audio_play(clip.c_str(), loop ? 1 : 0, volume) : 0;
    }
    static void Stop(int& voice) {
        if (voice)
            th_js_audio_stop(voice);
        voice = 0;
    }

    void Sync() {
        const auto& log = AudioSource::Log();
        const std::uint64_t end = AudioSource::LogEnd();
        const std::uint64_t front = end - log.size();
        std::map<std::string, std::deque<const AudioEvent*>> fresh;
        for (std::uint64_t n = std::max(nextPlay, front); n < end; ++n) {
            const AudioEvent& e = log[static_cast<std::size_t>(n - front)];
            fresh[e.source].push_back(&e);
        }
        nextPlay = end;

        std::set<const AudioSource*> alive;
        for (AudioSource* s : FindObjectsOfType<AudioSource>(true)) {
            alive.insert(s);
            auto [it, isNew] = sources.try_emplace(s);
            SourceState& st = it->second;
            if (isNew || st.source.get() != s) {
                Stop(st.voice);
                st = {};
                st.source = s;
            }
            int delta = s->playCount() - st.lastCount;
            st.lastCount = s->playCount();
            auto& queue = fresh[s->gameObject()->name];
            bool restarted = false;
            for (int k = 0; k < delta; ++k) {
                const AudioEvent* e = queue.empty() ? nullptr : queue.front();
                if (!queue.empty())
                    queue.pop_front();
                if (e && e->oneShot) {
                    if (!s->mute)
                        Play(e->clip, false, Volume(*s));
                } else {
                    restarted = true;
                }
            }
            if (restarted && s->isPlaying()) {
                Stop(st.voice);
                st.voice = Play(s->clip.name, s->loop, Volume(*s));
            }
            if (st.voice && s->isPaused() != st.paused)
                th_js_audio_pause(st.voice, s->isPaused() ? 1 : 0);
            if (!s->isPlaying() && !s->isPaused())
                Stop(st.voice);
            st.paused = s->isPaused();
            if (st.voice)
                th_js_audio_volume(st.voice, Volume(*s));
        }
        for (auto it = sources.begin(); it != sources.end();) {
            if (alive.count(it->first) && it->second.source) {
                ++it;
                continue;
            }
            // A destroyed source falls silent with its object.
            Stop(it->second.voice);
            it = sources.erase(it);
        }
    }
};

WebAudio::WebAudio() : impl_(std::make_unique<Impl>()) {}
WebAudio::~WebAudio() = default;
void WebAudio::Sync() {
    impl_->Sync();
}
