#pragma once
// The world's audio sources through the page's Web Audio, followed as the desktop mixer follows
// them (platform/AudioFollower.h): each source's plays, loops, pauses, mute and volume;
// one-shots on voices of their own. Browsers let a page sound only after a touch, so
// nothing is heard before the first one (the page unlocks the audio on it).

#include <memory>

class WebAudio {
public:
    WebAudio();
    ~WebAudio();
    // Once per frame, after the world's frame.
    void Sync();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
