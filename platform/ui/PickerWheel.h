#pragma once
// A prize wheel: pieces with an icon, an amount and a chance weight, a weighted pick through the
// game's seeded random source, and a spin that turns the wheel with an ease-out so that it comes
// to rest with the chosen piece under the pointer at the top.
//
//     wheel->OnSpinEnd([](const WheelPiece& p) { ... });
//     wheel->Spin();   // ignored while a spin runs
//
// Piece i sits centred at i * (360 / n) degrees anticlockwise from the top of the unturned
// wheel. The object this component is on turns; give it the pieces' pictures as children.

#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"

struct WheelPiece {
    std::string icon;  // sprite name
    int amount = 0;
    float chance = 1.0f;  // weight; pieces of weight 0 or less are never picked
    int index = 0;        // set by the wheel: the piece's place
};

class PickerWheel : public Behaviour<PickerWheel> {
public:
    std::vector<WheelPiece> wheelPieces;
    float spinDuration = 4.0f;  // seconds of game time
    int spinRotations = 5;      // whole turns before the final one

    // Starts a spin; false (and nothing changes) while one runs or when no piece can be picked.
    bool Spin();
    bool isSpinning() const { return spinning_; }
    // Each replaces the earlier one. Start runs as the spin begins, end when it comes to rest.
    void OnSpinStart(std::function<void()> callback) { onStart_ = std::move(callback); }
    void OnSpinEnd(std::function<void(const WheelPiece&)> callback) { onEnd_ = std::move(callback); }

    // The piece a random number r in [0, 1) picks, by weight: -1 when no piece has weight.
    int PieceFor(float r) const;
    // The wheel's turn (degrees) that shows piece `index` at the top.
    float AngleOf(int index) const;

    void Awake() override;
    void Update() override;
    const char* TypeName() const override { return "PickerWheel"; }

private:
    void NumberPieces();
    bool spinning_ = false;
    float elapsed_ = 0.0f;
    float from_ = 0.0f, to_ = 0.0f;
    int chosen_ = -1;
    std::function<void()> onStart_;
    std::function<void(const WheelPiece&)> onEnd_;
};
