#include "platform/sdl/SkeletonPose.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

bool Has(const std::string& name, const char* word) {
    return name.find(word) != std::string::npos;
}

// Progress of a one-shot of `duration` seconds, or the phase of a loop of that period.
float Phase(float time, float duration, bool loop) {
    if (duration <= 0)
        return 1.0f;
    if (loop)
        return std::fmod(std::max(0.0f, time), duration) / duration;
    return std::clamp(time / duration, 0.0f, 1.0f);
}

}  // namespace

SkeletonPose SkeletonPose::For(const std::string& animation, float time, bool loop) {
    std::string name = animation;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    SkeletonPose p;
    // Checked most specific first: "dead" before "idle" would matter for names such as
    // "idle_dead", and "pick" must win over "attack" in "attack_pickup".
    if (Has(name, "dead") || Has(name, "die")) {
        float k = Phase(time, 0.5f, false);
        p.rotation = -90.0f * k;
        // Turned about his feet, half his body would sink through the floor: lift him by half
        // his width (his body is about six tenths as wide as he is high) as far as the turn
        // lowers his front corner, so he lies on it. And
        // he lies where he stood, his middle over his feet: laid out behind them, a hero beaten
        // at the drop point reached through the wall.
        p.offset.y = 0.3f * std::sin(kPi * 0.5f * k);
        p.offset.x = 0.5f * k;
        p.alpha = std::max(0.35f, 1.0f - std::max(0.0f, time - 0.5f) / 1.5f);
    } else if (Has(name, "fall")) {
        // Tumbles over onto the floor it stood on, lifted by half its width and laid where it
        // stood as the dead are, and fades there: sinking as it turned, it dropped through the
        // floor line into the room below, and laid out behind its feet it reached through the wall.
        float k = Phase(time, 0.6f, false);
        p.rotation = -80.0f * k;
        p.offset.y = 0.4f * std::sin(kPi / 180.0f * 80.0f * k);
        p.offset.x = 0.5f * k;
        p.alpha = 1.0f - 0.6f * Phase(time - 0.4f, 0.6f, false);
    } else if (Has(name, "pick")) {
        float k = std::sin(kPi * Phase(time, 0.45f, loop));
        p.scale = {1.0f + 0.08f * k, 1.0f - 0.15f * k};
        p.offset.y = 0.05f * k;
    } else if (Has(name, "slap")) {
        float k = std::sin(kPi * Phase(time, 0.35f, loop));
        p.rotation = 18.0f * k;
        p.offset.x = 0.12f * k;
        p.weaponSwing = -70.0f * k;
    } else if (Has(name, "att")) {
        float k = std::sin(kPi * Phase(time, 0.5f, loop));
        p.offset.x = 0.3f * k;
        p.rotation = 12.0f * k;
        p.weaponSwing = -100.0f * k;
    } else if (Has(name, "drag")) {
        p.offset.y = 0.18f + 0.03f * std::sin(time * 8.0f);
        p.rotation = 8.0f * std::sin(time * 5.0f);
    } else if (Has(name, "win") || Has(name, "victory")) {
        float k = std::abs(std::sin(kPi * time / 0.6f));
        p.offset.y = 0.3f * k;
        p.scale = {1.0f - 0.05f * k, 1.0f + 0.05f * k};
        p.weaponSwing = 30.0f * k;
    } else if (Has(name, "cry")) {
        p.offset.x = 0.02f * std::sin(time * 40.0f);
        p.scale.y = 0.96f;
    } else if (Has(name, "kiss") || Has(name, "open")) {
        float k = std::sin(kPi * Phase(time, 0.6f, loop));
        p.scale = {1.0f + 0.1f * k, 1.0f + 0.1f * k};
    } else if (Has(name, "idle")) {
        // Posed at film rate: the slow swell reads the same, and a screen where nothing else
        // moves is drawn again 24 times a second instead of at every frame.
        const float steps = 24.0f;
        float s = std::sin(2.0f * kPi * (std::floor(time * steps) / steps) / 1.2f);
        p.offset.y = 0.02f * s;
        p.scale = {1.0f - 0.015f * s, 1.0f + 0.025f * s};
    }
    return p;
}
