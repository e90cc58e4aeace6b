#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/Debug.h"
#include "platform/Render.h"
#include "platform/World.h"

namespace {
constexpr int kSourceChannels = 32;  // channels 0..31 belong to sources, the rest play one-shots
constexpr int kChannels = 64;
}  // namespace

struct SdlAudio::Impl {
    std::string dir;
    bool open = false;
    std::map<std::string, Mix_Chunk*> chunks;
    struct SourceState {
        Ref<AudioSource> source;
        int channel = -1;
        int lastCount = 0;
        bool paused = false;
        bool playing = false;
    };
    std::map<const AudioSource*, SourceState> sources;
    // Number of the first play not looked at yet (see AudioSource::LogEnd).
    std::uint64_t nextPlay = 0;
    int plays = 0;
    int nextChannel = 0;

    ~Impl() {
        if (open) {
            Mix_HaltChannel(-1);
            for (auto& [_, c] : chunks)
                if (c)
                    Mix_FreeChunk(c);
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    Mix_Chunk* Chunk(const std::string& name) {
        if (name.empty())
            return nullptr;
        auto it = chunks.find(name);
        if (it != chunks.end())
            return it->second;
        Mix_Chunk* chunk = nullptr;
        std::string path = ClipPath(dir, name);
        if (path.empty())
            Debug::LogWarning("Sound clip \"" + name + "\" has no file in " + dir);
        else if (!(chunk = Mix_LoadWAV(path.c_str())))
            Debug::LogWarning("Sound clip " + path + " could not be loaded: " + Mix_GetError());
        chunks[name] = chunk;
        return chunk;
    }

    static int Volume(const AudioSource& s) {
        return s.mute ? 0 : static_cast<int>(std::lround(std::clamp(s.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    int Start(const std::string& clip, int channel, bool loop, int volume) {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk)
            return -1;
        int ch = Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
        if (ch >= 0) {
            Mix_Volume(ch, volume);
            ++plays;
        }
        return ch;
    }

    void Sync() {
        if (!open)
            return;
        // The plays recorded since the last frame, per source object name, oldest first.
        // Plays that have left the log already (more than it keeps in one frame) are missed.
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
                // New, or a new source where a destroyed one lived.
                if (!isNew && st.playing)
                    Mix_HaltChannel(st.channel);
                st = {};
                st.source = s;
                st.channel = nextChannel++ % kSourceChannels;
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
                        Start(e->clip, -1, false, Volume(*s));
                } else {
                    restarted = true;
                }
            }
            if (restarted && s->isPlaying())
                Start(s->clip.name, st.channel, s->loop, Volume(*s));
            if (s->isPaused() && !st.paused)
                Mix_Pause(st.channel);
            if (!s->isPaused() && st.paused && s->isPlaying())
                Mix_Resume(st.channel);
            if (!s->isPlaying() && !s->isPaused() && st.playing)
                Mix_HaltChannel(st.channel);
            st.paused = s->isPaused();
            st.playing = s->isPlaying() || s->isPaused();
            Mix_Volume(st.channel, Volume(*s));
        }
        for (auto it = sources.begin(); it != sources.end();) {
            if (alive.count(it->first) && it->second.source) {
                ++it;
                continue;
            }
            // A destroyed source falls silent with its object.
            if (it->second.playing)
                Mix_HaltChannel(it->second.channel);
            it = sources.erase(it);
        }
    }
};

SdlAudio::SdlAudio(const std::string& soundsDir) : impl_(std::make_unique<Impl>()) {
    impl_->dir = soundsDir;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("No audio: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::LogWarning(std::string("No audio: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    // SDL_mixer marks a paused channel with the tick count, so a pause within the first
    // millisecond after SDL started would not hold.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kSourceChannels);
    impl_->open = true;
    // Plays made before the front end started are not replayed.
    impl_->nextPlay = AudioSource::LogEnd();
}

SdlAudio::~SdlAudio() = default;

void SdlAudio::Sync() {
    impl_->Sync();
}
void SdlAudio::StopAll() {
    if (impl_->open)
        Mix_HaltChannel(-1);
}
bool SdlAudio::available() const {
    return impl_->open;
}
int SdlAudio::playsStarted() const {
    return impl_->plays;
}

bool SdlAudio::IsSounding(const std::string& sourceName) const {
    if (!impl_->open)
        return false;
    for (auto& [_, st] : impl_->sources)
        if (st.source && st.source->gameObject()->name == sourceName && Mix_Playing(st.channel) &&
            !Mix_Paused(st.channel))
            return true;
    return false;
}

std::string SdlAudio::ClipPath(const std::string& soundsDir, const std::string& clip) {
    if (clip.empty() || clip.find('/') != std::string::npos || clip.find("..") != std::string::npos)
        return {};
    for (const char* ext : {".ogg", ".wav"}) {
        std::filesystem::path p = std::filesystem::path(soundsDir) / (clip + ext);
        if (std::filesystem::exists(p))
            return p.string();
    }
    return {};
}
