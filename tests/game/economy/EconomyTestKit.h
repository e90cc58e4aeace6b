#pragma once
// Builds the economy's scene objects by hand, the way a scene builder would: fields are set
// while the object is inactive, then it is switched on so that Awake sees them.

#include <gtest/gtest.h>

#include <string>

#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/ui/UI.h"

namespace economy_test {

// A fresh record as it is written to "player.txt".
inline const std::string kFreshRecord =
    R"({"coin":0,"gem":0,"currentLevel":0,"currentHeadItemsID":0,"currentSkinItemsID":0,)"
    R"("currentWeaponItemsID":0,"skinEquip":"","unlockedHeadItemsID":[],"unlockedSkinItemsID":[],)"
    R"("unlockedWeaponItemsID":[],"unlockChallengeID":[],"isRemoveAds":false})";

// kFreshRecord with each `from` replaced by its `to`, e.g. With({{"\"coin\":0", "\"coin\":5"}}).
inline std::string With(std::initializer_list<std::pair<std::string, std::string>> edits) {
    std::string text = kFreshRecord;
    for (auto& [from, to] : edits) {
        auto at = text.find(from);
        if (at == std::string::npos)
            return "bad edit: " + from;
        text.replace(at, from.size(), to);
    }
    return text;
}

inline std::string PlayerPath() {
    return Application::persistentDataPath() + "/player.txt";
}

inline std::string PlayerFile() {
    return FileUtil::ReadText(PlayerPath()).value_or("<no file>");
}

inline void WritePlayerFile(const std::string& text) {
    ASSERT_EQ(FileUtil::WriteAtomic(PlayerPath(), text), "");
}

struct Wallet {
    GameObject* object = nullptr;
    DataManager* data = nullptr;
    GameManager* wallet = nullptr;
    UIText* coinLabel = nullptr;
    UIText* gemLabel = nullptr;
};

// The wallet and its data manager on one object, with two labels; awake but not yet started.
inline Wallet MakeWallet(const std::string& name = "GameManager") {
    Wallet w;
    w.coinLabel = GameObject::Create(name + " coins")->AddComponent<UIText>();
    w.gemLabel = GameObject::Create(name + " gems")->AddComponent<UIText>();
    w.object = GameObject::Create(name);
    w.object->SetActive(false);
    w.data = w.object->AddComponent<DataManager>();
    w.wallet = w.object->AddComponent<GameManager>();
    w.wallet->dataManager = w.data;
    w.wallet->coinUI = w.coinLabel;
    w.wallet->GemUI = w.gemLabel;
    w.object->SetActive(true);
    return w;
}

}  // namespace economy_test
