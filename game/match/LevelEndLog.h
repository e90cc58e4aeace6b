#pragma once
// The log of a level's end (WIN or LOSE). The SDK drops a play event that comes within 3 s of
// the last one it took, and a level can end that soon after its PLAY log (a quick loss on the
// first level), so the end is offered again on every frame until the SDK takes it, across the
// move to "Win" or "Lose", and then no more: each level end is logged exactly once. An SDK that
// is not started takes nothing, and nothing is kept for it.

#include "TovrenSdk/TovrenSdk.h"
#include "platform/Object.h"

class LevelEndLog : public Behaviour<LevelEndLog> {
public:
    static void Offer(Tovren::GameLoggerLevelPlayState state);

    Tovren::GameLoggerLevelPlayState state = Tovren::GameLoggerLevelPlayState::WIN;

    void Update() override;
    const char* TypeName() const override { return "LevelEndLog"; }
};
