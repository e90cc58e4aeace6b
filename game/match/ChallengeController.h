#pragma once
// A challenge list that the game never builds: its builder and click handler are kept but
// nothing calls them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class ChallengeController : public Behaviour<ChallengeController> {
public:
    struct ChallengeLevel {
        std::string img;
        int32_t amountOfTower = 0;
        bool isComplete = false;
    };

    std::vector<ChallengeLevel> levelItem;
    Ref<GameObject> itemTemplate;
    Ref<GameObject> g;
    Ref<Button> playButton;
    Ref<GameObject> ScrollView;

    void Start() override {}
    const char* TypeName() const override { return "ChallengeController"; }

private:
    void InstantiateLevel() {}
    void OnChallengeClicked(int /*itemIndex*/) {}
};
