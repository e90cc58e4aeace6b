/*
 * Advances animation tracks by scaled frame time and turns audio calls into recorded events. Each
 * play raises its source's own counter and passes through the file-local Record into the log of
 * the world holding the source. The static readers use the current world's log instead, so a
 * source in another world does not show up there.
 */
#include "platform/Render.h"

#include "platform/World.h"

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// Replaces the whole entry, so setting the same animation again restarts it at time 0 with time
// scale 1.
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

// end_ counts past the trimmed entries: after 1030 plays kept_ holds 1024 and its front is play 6,
// counting from 0.
void AudioPlayLog::Record(AudioEvent event) {
    kept_.push_back(std::move(event));
    ++end_;
    if (kept_.size() > kKept)
        kept_.pop_front();
}

namespace {

// A play goes to its source's own world, which need not be the current one.
void Record(const AudioSource& source, std::string clip, bool oneShot) {
    GameObject* object = source.gameObject();
    World* world = object && object->world() ? object->world() : World::current();
    if (world)
        world->audioLog().Record({object ? object->name : "", std::move(clip), oneShot});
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
    Record(*this, clip.name, false);
}

void AudioSource::Pause() {
    // Pausing an idle source does nothing, so paused_ is true only while playing_ is.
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
    Record(*this, oneShot.name, true);
}

const std::deque<AudioEvent>& AudioSource::Log() {
    // Static, so the reference handed out without a world stays valid.
    static const std::deque<AudioEvent> none;
    World* world = World::current();
    return world ? world->audioLog().kept() : none;
}
std::uint64_t AudioSource::LogEnd() {
    World* world = World::current();
    return world ? world->audioLog().end() : 0;
}
