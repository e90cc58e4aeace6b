/*
 * Keeps the balances and equipped ids as working copies of the record held by DataManager. Load()
 * copies the record into the members and Save() copies them back before writing, while the
 * add-item and equip paths change the record directly and write it. Awake() has to fill the
 * members before Start() and Update() paint the labels.
 */
#include "game/economy/GameManager.h"

#include <algorithm>
#include <limits>

#include "platform/Debug.h"
#include "platform/World.h"

Ref<GameManager> GameManager::Instance;

namespace {

// The balances are 32-bit. A sum past the limit stays at the limit instead of wrapping round
// to the other sign (a huge balance must not turn into a debt).
int32_t Add(int32_t a, int64_t b) {
    // The sum is taken in 64 bits and then clamped: 2147483600 + 100 gives 2147483700, which is
    // stored as 2147483647.
    int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Shares the record's list: the wallet and the record see the same entries.
std::shared_ptr<std::vector<int32_t>> Shared(const std::shared_ptr<UserData>& record,
                                             std::vector<int32_t> UserData::*list) {
    // This pointer addresses the list but shares ownership of the whole record, so the record
    // stays alive while the wallet holds the list, even after DataManager has moved on to a new
    // one.
    return std::shared_ptr<std::vector<int32_t>>(record, &((*record).*list));
}

}  // namespace

void GameManager::Awake() {
    // The record must exist before Load() below, which returns at once without one and leaves the
    // members at their defaults.
    if (dataManager)
        dataManager->Load();
    else
        Debug::LogError("GameManager on '" + name() + "' has no DataManager; the wallet is not saved");
    Load();
    // A later GameManager does not replace a live one here, and it is not removed either.
    if (!Instance)
        Instance = this;
}

void GameManager::Start() {
    Application::SetTargetFrameRate(60);
    setUI();
}

void GameManager::Update() {
    setUI();
}

void GameManager::setUI() {
    if (coinUI)
        coinUI->text = std::to_string(Coins);
    if (GemUI)
        GemUI->text = std::to_string(Gems);
}

UserData* GameManager::Record() const {
    return dataManager ? dataManager->Data().get() : nullptr;
}

void GameManager::Load() {
    if (!dataManager || !dataManager->Data())
        return;
    const std::shared_ptr<UserData>& record = dataManager->Data();
    Coins = record->coin;
    Gems = record->gem;
    // The try-on ids start equal to the equipped ones, so every load drops a try-on.
    currentHeadItemID = testHeadItemID = record->currentHeadItemsID;
    headItems = Shared(record, &UserData::unlockedHeadItemsID);
    currentSkinItemID = testSkinItemID = record->currentSkinItemsID;
    skinItems = Shared(record, &UserData::unlockedSkinItemsID);
    currentWeaponItemID = testWeaponItemID = record->currentWeaponItemsID;
    weaponItems = Shared(record, &UserData::unlockedWeaponItemsID);
    skinEquip = record->skinEquip.value_or("default");
}

// Writes the record as it stands, without copying the members into it. Callers put their change in
// the record first.
void GameManager::WriteFile() {
    if (UserData* record = Record())
        dataManager->WriteToFile(dataManager->file, record->ToJson());
    else
        Debug::LogError("GameManager on '" + name() + "' has no player record to save");
}

void GameManager::Save() {
    if (UserData* record = Record()) {
        record->coin = Coins;
        record->gem = Gems;
        record->currentHeadItemsID = currentHeadItemID;
        record->currentSkinItemsID = currentSkinItemID;
        record->currentWeaponItemsID = currentWeaponItemID;
        record->skinEquip = skinEquip;
    }
    WriteFile();
}

void GameManager::UseCoins(int32_t amount) {
    // The amount is widened before it is negated, because negating the lowest 32-bit value would
    // overflow.
    Coins = Add(Coins, -static_cast<int64_t>(amount));
    Save();
}

void GameManager::AddCoins(int32_t amount) {
    Coins = Add(Coins, amount);
    Save();
}

void GameManager::UseGems(int32_t amount) {
    Gems = Add(Gems, -static_cast<int64_t>(amount));
    Save();
}

void GameManager::AddGems(int32_t amount) {
    Gems = Add(Gems, amount);
    Save();
}

void GameManager::AddItem(std::shared_ptr<std::vector<int32_t>>& items,
                          std::vector<int32_t> UserData::*unlocked, int32_t index) {
    if (!items)
        items = std::make_shared<std::vector<int32_t>>();
    // After Load() this list is the record's own, so the search below already finds the index. The
    // search adds it only where the two lists are separate, as when the list was created just
    // above.
    items->push_back(index);
    Debug::Log(std::to_string(index));
    if (UserData* record = Record()) {
        auto& list = record->*unlocked;
        if (std::find(list.begin(), list.end(), index) == list.end())
            list.push_back(index);
    }
    WriteFile();
}

void GameManager::AddHeadItem(int32_t index) {
    AddItem(headItems, &UserData::unlockedHeadItemsID, index);
}

void GameManager::AddWeaponItem(int32_t index) {
    AddItem(weaponItems, &UserData::unlockedWeaponItemsID, index);
}

void GameManager::EquipHeadItem(int32_t index) {
    currentHeadItemID = index;
    if (UserData* record = Record())
        record->currentHeadItemsID = index;
    WriteFile();
}

// Only the id reaches the record here; a new skinEquip needs Save().
void GameManager::EquipWeaponItem(int32_t index) {
    currentWeaponItemID = index;
    if (UserData* record = Record())
        record->currentWeaponItemsID = index;
    WriteFile();
}
