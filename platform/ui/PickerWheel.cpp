#include "platform/ui/PickerWheel.h"

#include <cmath>

#include "platform/Tween.h"
#include "platform/World.h"

void PickerWheel::Awake() {
    NumberPieces();
}

void PickerWheel::NumberPieces() {
    for (size_t i = 0; i < wheelPieces.size(); ++i) wheelPieces[i].index = static_cast<int>(i);
}

int PickerWheel::PieceFor(float r) const {
    float total = 0.0f;
    for (const auto& p : wheelPieces)
        if (p.chance > 0.0f)
            total += p.chance;
    if (total <= 0.0f)
        return -1;
    float at = r * total;
    int last = -1;
    for (size_t i = 0; i < wheelPieces.size(); ++i) {
        if (wheelPieces[i].chance <= 0.0f)
            continue;
        last = static_cast<int>(i);
        if (at < wheelPieces[i].chance)
            return last;
        at -= wheelPieces[i].chance;
    }
    // r close to 1 can run past the last sum by rounding: it belongs to the last weighted piece.
    return last;
}

float PickerWheel::AngleOf(int index) const {
    if (wheelPieces.empty())
        return 0.0f;
    return -360.0f * static_cast<float>(index) / static_cast<float>(wheelPieces.size());
}

bool PickerWheel::Spin() {
    if (spinning_)
        return false;
    NumberPieces();
    // Random::value() may return exactly 1; the pick wants [0, 1).
    float r = std::fmod(Random::value(), 1.0f);
    int chosen = PieceFor(r);
    if (chosen < 0)
        return false;
    chosen_ = chosen;
    spinning_ = true;
    elapsed_ = 0.0f;
    from_ = transform().localEulerAngles.z;
    // Clockwise: the whole turns, then on to the chosen piece's angle.
    float rest = std::fmod(from_ - AngleOf(chosen), 360.0f);
    if (rest < 0.0f)
        rest += 360.0f;
    to_ = from_ - rest - 360.0f * static_cast<float>(spinRotations);
    if (onStart_)
        onStart_();
    return true;
}

void PickerWheel::Update() {
    if (!spinning_)
        return;
    elapsed_ += Time::deltaTime();
    float t = spinDuration > 0.0f ? std::min(1.0f, elapsed_ / spinDuration) : 1.0f;
    transform().localEulerAngles.z = from_ + (to_ - from_) * Evaluate(Ease::OutQuart, t);
    if (t < 1.0f)
        return;
    // Keep the angle small so that many spins do not lose precision.
    transform().localEulerAngles.z = std::fmod(to_, 360.0f);
    spinning_ = false;
    WheelPiece piece = wheelPieces[static_cast<size_t>(chosen_)];
    if (onEnd_)
        onEnd_(piece);
}
