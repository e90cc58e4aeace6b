#pragma once
// What a front end's sound does to keep up with the world's audio sources, written once for
// every front end. Each frame Follow() compares every source with what it saw last frame (its
// play count, paused and playing state, mute and volume) and tells an AudioOutput what changed:
// each source has a voice of its own for Play/Pause/Stop, one-shots go out on their own.
// Plays are matched to their clips by play number in the audio log (AudioSource::Log), so none
// is heard twice or dropped, however many a source makes in one frame. Each world numbers its
// own plays: the follower keeps its place in every world it followed, so a change of world
// (and a change back) neither drops the new world's plays nor repeats the old one's.
//
//     struct Mixer : AudioOutput { ... };   // the device's side
//     AudioFollower follower;               // made when the device opens: earlier plays stay unheard
//     follower.Follow(mixer);               // once per frame, after the world's frame

#include <cstdint>
#include <map>
#include <string>

#include "platform/Object.h"
#include "platform/Render.h"

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A voice for a source seen for the first time (it starts silent).
    virtual int NewVoice() { return 0; }
    // Volumes are 0 to 1, mute already applied.
    virtual void OneShot(const std::string& clip, float volume) = 0;
    // Starts the clip on the voice, in place of what it played; may change the voice's number.
    virtual void Start(int& voice, const std::string& clip, bool loop, float volume) = 0;
    virtual void Pause(int voice, bool paused) = 0;
    virtual void Stop(int& voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
};

class AudioFollower {
public:
    struct Followed {
        Ref<AudioSource> source;
        int voice = 0;
        int lastCount = 0;
        bool paused = false;
        bool sounding = false;  // playing or paused as of the last frame
    };

    AudioFollower();
    void Follow(AudioOutput& out);
    const std::map<const AudioSource*, Followed>& sources() const { return sources_; }

    static float Volume(const AudioSource& s);

private:
    // Moves to the current world's place in its log.
    void FollowCurrentWorld();

    std::map<const AudioSource*, Followed> sources_;
    std::uint64_t world_ = 0;  // the serial of the world followed; 0 for none
    // Number of the first play of that world not looked at yet (see AudioSource::LogEnd).
    std::uint64_t nextPlay_ = 0;
    // The places in the worlds followed before, by serial.
    std::map<std::uint64_t, std::uint64_t> placeIn_;
};
