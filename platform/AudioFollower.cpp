#include "platform/AudioFollower.h"

#include <algorithm>
#include <deque>
#include <set>

#include "platform/World.h"

namespace {
// Worlds whose place is remembered; a program has one, a test suite a few at a time.
constexpr std::size_t kPlacesKept = 64;

std::uint64_t CurrentSerial() {
    World* world = World::current();
    return world ? world->serial() : 0;
}
}  // namespace

// Plays made before the follower existed are not replayed.
AudioFollower::AudioFollower() : world_(CurrentSerial()), nextPlay_(AudioSource::LogEnd()) {}

void AudioFollower::FollowCurrentWorld() {
    const std::uint64_t now = CurrentSerial();
    if (now == world_)
        return;
    if (world_)
        placeIn_[world_] = nextPlay_;
    world_ = now;
    // A world first met is followed from its first play: it was not the current one when the
    // follower started, so none of its plays is one to leave unheard.
    auto known = placeIn_.find(now);
    nextPlay_ = known == placeIn_.end() ? 0 : known->second;
    if (known != placeIn_.end())
        placeIn_.erase(known);
    while (placeIn_.size() > kPlacesKept) placeIn_.erase(placeIn_.begin());
}

float AudioFollower::Volume(const AudioSource& s) {
    return s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
}

void AudioFollower::Follow(AudioOutput& out) {
    FollowCurrentWorld();
    // The plays recorded since the last frame, per source object name, oldest first.
    // Plays that have left the log already (more than it keeps in one frame) are missed.
    const auto& log = AudioSource::Log();
    const std::uint64_t end = AudioSource::LogEnd();
    const std::uint64_t front = end - log.size();
    std::map<std::string, std::deque<const AudioEvent*>> fresh;
    for (std::uint64_t n = std::max(nextPlay_, front); n < end; ++n) {
        const AudioEvent& e = log[static_cast<std::size_t>(n - front)];
        fresh[e.source].push_back(&e);
    }
    nextPlay_ = end;

    std::set<const AudioSource*> alive;
    for (AudioSource* s : FindObjectsOfType<AudioSource>(true)) {
        alive.insert(s);
        auto [it, isNew] = sources_.try_emplace(s);
        Followed& f = it->second;
        if (isNew || f.source.get() != s) {
            // New, or a new source where a destroyed one lived.
            if (!isNew && f.sounding)
                out.Stop(f.voice);
            f = {};
            f.source = s;
            f.voice = out.NewVoice();
        }
        const int delta = s->playCount() - f.lastCount;
        f.lastCount = s->playCount();
        auto& queue = fresh[s->gameObject()->name];
        bool restarted = false;
        for (int k = 0; k < delta; ++k) {
            const AudioEvent* e = queue.empty() ? nullptr : queue.front();
            if (!queue.empty())
                queue.pop_front();
            if (e && e->oneShot) {
                if (!s->mute)
                    out.OneShot(e->clip, Volume(*s));
            } else {
                restarted = true;
            }
        }
        if (restarted && s->isPlaying())
            out.Start(f.voice, s->clip.name, s->loop, Volume(*s));
        // A source unpaused but no longer playing is stopped below rather than resumed.
        if (s->isPaused() != f.paused && (s->isPaused() || s->isPlaying()))
            out.Pause(f.voice, s->isPaused());
        if (!s->isPlaying() && !s->isPaused() && f.sounding)
            out.Stop(f.voice);
        f.paused = s->isPaused();
        f.sounding = s->isPlaying() || s->isPaused();
        out.SetVolume(f.voice, Volume(*s));
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (alive.count(it->first) && it->second.source) {
            ++it;
            continue;
        }
        // A destroyed source falls silent with its object.
        if (it->second.sounding)
            out.Stop(it->second.voice);
        it = sources_.erase(it);
    }
}
