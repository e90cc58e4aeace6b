#include "platform/Render.h"

#include "platform/World.h"

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

TrackEntry& SkeletonAnimation::SetAnimation(int track, const std::string& animation, bool loop) {
    TrackEntry& entry = tracks_[track];
    entry = TrackEntry{animation, loop, 1.0f, 0.0f};
    if (track == 0)
        history.push_back(animation);
    return entry;
}

const TrackEntry* SkeletonAnimation::Current(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? nullptr : &it->second;
}

void SkeletonAnimation::Update() {
    for (auto& [_, entry] : tracks_) entry.time += Time::deltaTime() * timeScale * entry.timeScale;
}

namespace {
std::vector<AudioEvent>& AudioLog() {
    static std::vector<AudioEvent> log;
    return log;
}
}  // namespace

void AudioSource::Awake() {
    if (playOnAwake && clip.valid())
        Play();
}

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    ++playCount_;
    AudioLog().push_back({gameObject() ? gameObject()->name : "", clip.name, false});
}

void AudioSource::Pause() {
    if (playing_)
        paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot) {
    ++playCount_;
    AudioLog().push_back({gameObject() ? gameObject()->name : "", oneShot.name, true});
}

const std::vector<AudioEvent>& AudioSource::Log() {
    return AudioLog();
}
void AudioSource::ClearLog() {
    AudioLog().clear();
}
