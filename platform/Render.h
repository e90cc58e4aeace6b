#pragma once
// World-space presentation models: sprites, world text, state-machine animation, skeleton
// animation and audio sources. Headless they record what a player would see and hear so tests
// can read it; the front end draws and plays them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Object.h"

class SpriteRenderer : public Behaviour<SpriteRenderer> {
public:
    std::string sprite;  // sprite names are what the game compares
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int sortingOrder = 0;
    bool flipX = false;
    Vector2 size{0.0f};  // drawn size in world units; 0 means the sprite's own size
    const char* TypeName() const override { return "SpriteRenderer"; }
};

class WorldText : public Behaviour<WorldText> {
public:
    std::string text;
    float fontSize = 0.6f;  // world units
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int sortingOrder = 10;
    const char* TypeName() const override { return "WorldText"; }
};

// Named bool parameters driving a state machine; the front end maps them to poses.
class Animator : public Behaviour<Animator> {
public:
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const;
    const std::map<std::string, bool>& bools() const { return bools_; }
    const char* TypeName() const override { return "Animator"; }

private:
    std::map<std::string, bool> bools_;
};

// A reference to an animation of a skeleton, as scene data holds it.
struct AnimationReference {
    std::string name;
    bool valid() const { return !name.empty(); }
};

struct TrackEntry {
    std::string animation;
    bool loop = false;
    float timeScale = 1.0f;
    float time = 0.0f;
};

class SkeletonAnimation : public Behaviour<SkeletonAnimation> {
public:
    std::string skin = "default";
    float timeScale = 1.0f;
    // Every animation change on track 0, oldest first (for tests and the renderer's transitions).
    std::vector<std::string> history;

    void SetSkin(const std::string& name) { skin = name; }
    TrackEntry& SetAnimation(int track, const std::string& animation, bool loop);
    const TrackEntry* Current(int track = 0) const;
    void Update() override;
    const char* TypeName() const override { return "SkeletonAnimation"; }

private:
    std::map<int, TrackEntry> tracks_;
};

struct AudioClip {
    std::string name;
    bool valid() const { return !name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

// One play of a source: what a player would have heard.
struct AudioEvent {
    std::string source;  // object name
    std::string clip;
    bool oneShot;
};

// The plays of one world's sources, as a world keeps them (see AudioSource::Log).
class AudioPlayLog {
public:
    static constexpr std::size_t kKept = 1024;
    void Record(AudioEvent event);
    const std::deque<AudioEvent>& kept() const { return kept_; }
    std::uint64_t end() const { return end_; }

private:
    std::deque<AudioEvent> kept_;
    std::uint64_t end_ = 0;
};

class AudioSource : public Behaviour<AudioSource> {
public:
    AudioClip clip;
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;
    bool playOnAwake = false;

    void Awake() override;
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    void PlayOneShot(const AudioClip& oneShot);
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    int playCount() const { return playCount_; }

    // The latest plays of the current world's sources, oldest first. Only the last kLogKept are
    // kept, so a long session does not grow it; a reader that polls every frame picks up where
    // it left off by play number: the front of the log is play LogEnd() - Log().size(). Each
    // world keeps its own (a new world has heard nothing), so a reader that follows more than
    // one world keeps a place in each.
    static constexpr std::size_t kLogKept = AudioPlayLog::kKept;
    static const std::deque<AudioEvent>& Log();
    // How many plays the current world has had (the next one's number).
    static std::uint64_t LogEnd();
    const char* TypeName() const override { return "AudioSource"; }

private:
    bool playing_ = false;
    bool paused_ = false;
    int playCount_ = 0;
};
