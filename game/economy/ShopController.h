#pragma once
// The shop: one entry per weapon skin in a scrolling list, each with a buy button showing its
// price ("150$" in coins, "12G" in gems) and an equip button on its picture. Buying spends from
// the wallet and records the skin as owned; equipping an owned skin dresses the hero and saves
// the choice; the equip button of a skin not owned only tries it on the shop's hero preview.
//
// Entry layout (the template is the first child of weaponScrollView): child 0 the picture,
// carrying the image and the equip button; child 1 the buy button; its child 0 the price label.
// An entry may also have a child "Name" (the skin's name is written there) and a child
// "Equipped" (shown on the equipped entry). The catalogue is data (ShopCatalogue), the position in weaponItem
// is the item's index in the wallet and the player data file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class GameManager;
class PlayerController;

class ShopController : public Behaviour<ShopController> {
public:
    struct ShopItem {
        std::string img;  // the sprite, named after the hero skin it gives
        int32_t price = 0;
        bool gem = false;
        bool isPurchased = false;  // in memory only: the wallet's list is what is kept
    };

    std::vector<ShopItem> headItem;
    std::vector<ShopItem> skinItem;
    std::vector<ShopItem> weaponItem;
    Ref<GameObject> itemTemplate;
    Ref<GameObject> g;
    Ref<Button> buyBtn;
    Ref<Button> equipBtn;
    Ref<PlayerController> playerController;
    Ref<GameObject> headScrollView, skinScrollView, weaponScrollView;
    Ref<GameManager> gameManager;
    // "Not enough gems" / "Not enough coins", shown for a moment when a price cannot be paid.
    Ref<UIText> notEnough;
    static constexpr float kNotEnoughSeconds = 1.5f;
    // Price labels the wallet cannot pay are drawn in this colour, the others in their own.
    Color unaffordableColor{1.0f, 0.42f, 0.38f, 1.0f};

    void InstantiataWeaponItem();
    void InstantiateHeadItem();
    void OnshopClicked(int itemIndex);
    void OnEquipClick(int index);
    void DisableBuyButton();

    // The entry built for weapon item `index`, or null.
    GameObject* Entry(int index) const;
    // Whether the wallet holds the item's price in its currency.
    bool Affordable(int index) const;
    // "150$", "12G".
    static std::string PriceLabel(const ShopItem& item);
    // What the player reads for a skin: "Axe 2", "Bare hands".
    static std::string DisplayName(const std::string& skin);

    void Start() override;
    void OnEnable() override;
    // Closing the shop puts the equipped skin back on the preview: a try-on ends with the shop.
    void OnDisable() override;
    void LateUpdate() override;
    const char* TypeName() const override { return "ShopController"; }

private:
    void Build(std::vector<ShopItem>& items, GameObject* scrollView, const char* kind,
               std::vector<Ref<GameObject>>& entries);
    // Pictures, names, the price and both buttons of one entry; `owned` is the wallet's list.
    void FillEntry(GameObject& entry, ShopItem& item, int index, const std::vector<int32_t>* owned);
    // Shows the equipped skin on the preview: what a try-on changed goes back on reopening.
    void ShowEquipped();
    // An entry may carry an "Equipped" mark and a "Name" label: the mark shows on the equipped
    // entry only.
    void MarkEquipped();
    // The weapon item a button's index names; a bad index is logged and gives null.
    ShopItem* WeaponItemAt(int index);
    static Button* BuyButtonOf(GameObject* entry);
    static UIText* PriceOf(Button* buy);

    // A tap on a price that cannot be paid: the button shakes and the notice shows.
    void Refuse(int index);

    std::vector<Ref<GameObject>> weaponEntries_, headEntries_;
    std::vector<Color> priceColors_;
    double noticeUntil_ = -1.0;
    bool shaking_ = false;
    bool started_ = false;
};
