/*
 * Plays a world's sounds through SDL_mixer. The constructor opens the device and creates an
 * AudioFollower; each Sync lets that follower drive Impl, which turns its requests into calls on
 * mixer channels. If the device cannot be opened, `open` stays false and Sync, StopAll and
 * IsSounding have no effect. Clips are loaded on first use and kept until destruction.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/AudioFollower.h"
#include "platform/Debug.h"

namespace {
constexpr int kSourceChannels = 32;  // channels 0..31 belong to sources, the rest play one-shots
constexpr int kChannels = 64;
}  // namespace

// The mixer as the follower's output: a source's voice is a channel of its own.
struct SdlAudio::Impl : AudioOutput {
    std::string dir;
    bool open = false;
    // A null entry records a clip that was not found or did not load.
    std::map<std::string, Mix_Chunk*> chunks;
    std::optional<AudioFollower> follower;  // from the moment the device opened
    int plays = 0;
    int nextChannel = 0;

    ~Impl() {
        if (open) {
            // Channels are halted before their chunks are freed, and the chunks are freed while
            // the mixer is still open.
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
        // Failures are stored too, so a bad clip is warned about once and not looked for again.
        chunks[name] = chunk;
        return chunk;
    }

    // MIX_MAX_VOLUME is 128, so a volume of 0.5 becomes 64.
    static int MixVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

    void Play(const std::string& clip, int channel, bool loop, float volume) {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk)
            return;
        // Channel -1 lets the mixer pick a free unreserved channel, and -1 loops repeat without
        // end. The volume is set afterwards because only the return value tells which channel was
        // taken.
        int ch = Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
        if (ch >= 0) {
            Mix_Volume(ch, MixVolume(volume));
            ++plays;
        }
    }

    // Hands out channels in turn and wraps round: the 33rd call gives channel 0 again.
    int NewVoice() override { return nextChannel++ % kSourceChannels; }
    void OneShot(const std::string& clip, float volume) override { Play(clip, -1, false, volume); }
    void Start(int& channel, const std::string& clip, bool loop, float volume) override {
        Play(clip, channel, loop, volume);
    }
    void Pause(int channel, bool paused) override {
        if (paused)
            Mix_Pause(channel);
        else
            Mix_Resume(channel);
    }
    void Stop(int& channel) override { Mix_HaltChannel(channel); }
    void SetVolume(int channel, float volume) override { Mix_Volume(channel, MixVolume(volume)); }
};

SdlAudio::SdlAudio(const std::string& soundsDir) : impl_(std::make_unique<Impl>()) {
    impl_->dir = soundsDir;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("No audio: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::LogWarning(std::string("No audio: ") + Mix_GetError());
        // The destructor cleans up only when `open` is set, so this path must shut the subsystem
        // down itself.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    // SDL_mixer marks a paused channel with the tick count, so a pause within the first
    // millisecond after SDL started would not hold.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_AllocateChannels(kChannels);
    // Keeps one-shots, played on channel -1, off the channels that NewVoice hands out.
    Mix_ReserveChannels(kSourceChannels);
    impl_->open = true;
    // Plays made before the front end started are not replayed.
    impl_->follower.emplace();
}

SdlAudio::~SdlAudio() = default;

void SdlAudio::Sync() {
    if (impl_->open)
        impl_->follower->Follow(*impl_);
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
    // Mix_Playing also reports paused channels as playing, hence the second test.
    for (auto& [_, f] : impl_->follower->sources())
        if (f.source && f.source->gameObject()->name == sourceName && Mix_Playing(f.voice) &&
            !Mix_Paused(f.voice))
            return true;
    return false;
}

std::string SdlAudio::ClipPath(const std::string& soundsDir, const std::string& clip) {
    // A name with a slash or two dots in a row gives an empty path, just like a clip with no file.
    if (clip.empty() || clip.find('/') != std::string::npos || clip.find("..") != std::string::npos)
        return {};
    // The .ogg file wins when both exist.
    for (const char* ext : {".ogg", ".wav"}) {
        std::filesystem::path p = std::filesystem::path(soundsDir) / (clip + ext);
        if (std::filesystem::exists(p))
            return p.string();
    }
    return {};
}
