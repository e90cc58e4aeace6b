#pragma once
// What the player sees of a simulated full-screen ad: a dark screen over the game with the
// network's name, a countdown and a close button. The front end draws it like any other UI;
// headless it is plain state a test can read and click. Closing a rewarded ad before its
// countdown ends forfeits the reward.

#include <memory>

#include "platform/Object.h"

class AdNetworkSimulator;
class UIText;

class AdOverlay : public Behaviour<AdOverlay> {
public:
    static constexpr const char* kObjectName = "AdOverlay";

    // Builds the overlay for the ad `simulator` is showing now, kept across scene loads.
    static GameObject* Create(const std::shared_ptr<AdNetworkSimulator>& simulator);

    void Update() override;
    const char* TypeName() const override { return "AdOverlay"; }

    std::weak_ptr<AdNetworkSimulator> simulator;
    Ref<UIText> countdown;

private:
    void Refresh();
};
