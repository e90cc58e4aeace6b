#pragma once
// The marker of the bonus bar on the "Win" screen. The scene moves it over the segments; each
// segment it enters sets the multiplier on offer, and the collect button names the coins it
// would pay: "COLLECT " and the multiplier times 100. The rewarded next level pays it.

#include <cstdint>

#include "platform/Object.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"
#include "platform/ui/UI.h"

class BonusItem;
class GameManager;

class BonusWheel : public Behaviour<BonusWheel> {
public:
    // Coins per multiplier step.
    static constexpr int32_t kCoinsPerStep = 100;

    // The marker of the "Win" scene on screen; none once that scene is gone.
    static Ref<BonusWheel> Instance;

    Ref<Collider2D> col;
    Ref<BonusItem> piece;
    Ref<Button> bonusBtn;
    Ref<UIText> btnText;
    int32_t value = 0;
    Ref<GameManager> gm;

    // The marker's sweep, set by the scene that moves it.
    Tween sweep;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter2D(Collider2D* other) override;

    // Stops the marker where it stands: the collect button has been pressed, and what its
    // caption said is what the reward pays, whatever touches the marker meanwhile.
    void Stop();
    bool stopped() const { return stopped_; }
    // The marker sweeps on from where it stopped: the video for the collect button did not pay.
    void Resume();

    // Pays value x 100 coins into the wallet and saves. Each call pays again.
    void AddCoinBonus();

    const char* TypeName() const override { return "BonusWheel"; }

private:
    bool stopped_ = false;
};
