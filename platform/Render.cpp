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

struct PlayLog {
    std::deque<AudioEvent> kept;
    std::uint64_t end = 0;
};

PlayLog& AudioLog() {
    static PlayLog log;
    return log;
}

void Record(AudioEvent event) {
    PlayLog& log = AudioLog();
    log.kept.push_back(std::move(event));
    ++log.end;
    if (log.kept.size() > AudioSource::kLogKept)
        log.kept.pop_front();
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
    Record({gameObject() ? gameObject()->name : "", clip.name, false});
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
    Record({gameObject() ? gameObject()->name : "", oneShot.name, true});
}

const std::deque<AudioEvent>& AudioSource::Log() {
    return AudioLog().kept;
}
std::uint64_t AudioSource::LogEnd() {
    return AudioLog().end;
}
void AudioSource::ClearLog() {
    AudioLog().kept.clear();
}
