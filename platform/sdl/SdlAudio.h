#pragma once
// Plays the world's audio sources through SDL_mixer, as platform/AudioFollower.h follows them:
// each source keeps a channel of its own for Play/Pause/Stop, one-shots go to the shared
// channels. Clips are files in the sounds folder named after the clip
// (<name>.ogg or <name>.wav). Without an audio device it stays silent and says so once.

#include <memory>
#include <string>

class SdlAudio {
public:
    explicit SdlAudio(const std::string& soundsDir);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Mirrors the current world's sources.
    void Sync();
    // Stops everything (the window lost its world, or the game is quitting).
    void StopAll();
    bool available() const;

    // For tests: how many plays were started on the mixer, and whether the channel of the source
    // on the object `sourceName` is sounding now.
    int playsStarted() const;
    bool IsSounding(const std::string& sourceName) const;
    // The file a clip plays from; empty when there is none.
    static std::string ClipPath(const std::string& soundsDir, const std::string& clip);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
