#pragma once
// The wallet and inventory: coin and gem balances, owned and equipped items. Every change is
// written to the player data file before the operation returns. The owned-item lists are the
// player record's own lists, shared rather than copied, so an item added here is in the record
// too. The first GameManager to wake is GameManager::Instance until it is destroyed.
//
// Balances are not checked against spending: callers ask HasEnoughCoins / HasEnoughGems first,
// and a balance spent below zero is kept and saved that way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/DataManager.h"
#include "platform/Object.h"
#include "platform/ui/UI.h"

class GameManager : public Behaviour<GameManager> {
public:
    static Ref<GameManager> Instance;

    Ref<DataManager> dataManager;
    int32_t Coins = 0;
    Ref<UIText> coinUI;
    int32_t Gems = 0;
    Ref<UIText> GemUI;
    std::string skinEquip = "default";
    // Null until the first Load(); then the record's unlockedHeadItemsID.
    std::shared_ptr<std::vector<int32_t>> headItems;
    int32_t currentHeadItemID = 0;
    int32_t testHeadItemID = 0;
    std::shared_ptr<std::vector<int32_t>> skinItems;
    int32_t currentSkinItemID = 0;
    int32_t testSkinItemID = 0;
    std::shared_ptr<std::vector<int32_t>> weaponItems;
    int32_t currentWeaponItemID = 0;
    int32_t testWeaponItemID = 0;

    void UseCoins(int32_t amount);
    bool HasEnoughCoins(int32_t amount) const { return Coins >= amount; }
    void AddCoins(int32_t amount);
    void UseGems(int32_t amount);
    bool HasEnoughGems(int32_t amount) const { return Gems >= amount; }
    void AddGems(int32_t amount);
    void AddHeadItem(int32_t index);
    void AddWeaponItem(int32_t index);
    void EquipHeadItem(int32_t index);
    void EquipWeaponItem(int32_t index);
    void Save();
    void Load();
    void setUI();

    void Awake() override;
    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "GameManager"; }

private:
    // The record of dataManager as it stands now (a reload replaces it), or null.
    UserData* Record() const;
    // Serialises dataManager's record and writes it, as DataManager::Save does.
    void WriteFile();
    void AddItem(std::shared_ptr<std::vector<int32_t>>& items, std::vector<int32_t> UserData::*unlocked,
                 int32_t index);
};
