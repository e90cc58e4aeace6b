/*
 * Runs the shop panel: it builds one entry per catalogue item, takes the taps on them, and passes
 * purchases and choices to the wallet and skins to the hero preview. One index ties everything
 * together: weaponItem, weaponEntries_, priceColors_ and the wallet's item ids all use the same
 * position. Start loads the wallet, builds the entries and shows the equipped skin; only then do
 * opening and closing the panel have an effect. Price colours are not touched by the buying code,
 * since LateUpdate works them out from the balances each frame.
 */
#include "game/economy/ShopController.h"

#include <algorithm>

#include "game/economy/ButtonExtension.h"
#include "game/economy/GameManager.h"
#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/Strings.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "platform/ui/LocalText.h"

namespace {

// The controller's own reference wins over the shared Instance. Both may be null, so callers test
// the result.
GameManager* Wallet(const Ref<GameManager>& own) {
    return own ? own.get() : GameManager::Instance.get();
}

// A null parent or a missing child gives null, so lookups can be chained and tested once at the
// end. The index must not be negative; callers pass 0 or 1.
GameObject* ChildOf(GameObject* o, int index) {
    if (!o || index >= o->transform.childCount())
        return nullptr;
    return o->transform.GetChild(index)->gameObject();
}

}  // namespace

std::string ShopController::PriceLabel(const ShopItem& item) {
    return std::to_string(item.price) + (item.gem ? "G" : "$");
}

// "Skin_Ax2" loses its prefix to become "Ax2", splits at the first digit into "Ax" and "2", and is
// looked up as "weapon.Axe" with the number 2. A name without digits is all kind and shows without
// a number.
std::string ShopController::DisplayName(const std::string& skin) {
    if (skin == "default")
        return Strings::Get("shop.bare_hands");
    std::string name = skin.rfind("Skin_", 0) == 0 ? skin.substr(5) : skin;
    size_t digits = name.find_first_of("0123456789");
    std::string kind = name.substr(0, digits),
                variant = digits == std::string::npos ? "" : name.substr(digits);
    // Must come before the lookup, whose key is built from the corrected kind.
    if (kind == "Ax")
        kind = "Axe";
    // A kind the tables do not name yet shows as the catalogue spells it.
    kind = Strings::Find("weapon." + kind).value_or(kind);
    return variant.empty() ? kind : Strings::Get("weapon.numbered", {kind, variant});
}

Button* ShopController::BuyButtonOf(GameObject* entry) {
    GameObject* buy = ChildOf(entry, 1);
    return buy ? buy->GetComponent<Button>() : nullptr;
}

UIText* ShopController::PriceOf(Button* buy) {
    GameObject* label = buy ? ChildOf(buy->gameObject(), 0) : nullptr;
    return label ? label->GetComponent<UIText>() : nullptr;
}

GameObject* ShopController::Entry(int index) const {
    if (index < 0 || index >= static_cast<int>(weaponEntries_.size()))
        return nullptr;
    return weaponEntries_[static_cast<size_t>(index)].get();
}

// The wallet is loaded before the entries are built because its owned list is null until the first
// Load. started_ is set last, so without a wallet OnEnable and OnDisable stay idle.
void ShopController::Start() {
    GameManager* wallet = Wallet(gameManager);
    if (!wallet) {
        Debug::LogError("ShopController on '" + name() + "' has no GameManager; the shop is closed");
        return;
    }
    wallet->Load();
    InstantiataWeaponItem();
    ShowEquipped();
    started_ = true;
}

void ShopController::OnEnable() {
    // Reopening the panel is reopening the shop: the wallet is read again and a skin only tried
    // on gives way to the equipped one.
    if (!started_)
        return;
    if (GameManager* wallet = Wallet(gameManager))
        wallet->Load();
    ShowEquipped();
}

void ShopController::OnDisable() {
    if (started_)
        ShowEquipped();
}

bool ShopController::Affordable(int index) const {
    if (index < 0 || index >= static_cast<int>(weaponItem.size()))
        return false;
    const ShopItem& item = weaponItem[static_cast<size_t>(index)];
    const GameManager* wallet = gameManager ? gameManager.get() : GameManager::Instance.get();
    if (!wallet)
        return false;
    // A balance equal to the price is enough: 150 coins pay for a 150-coin item.
    return item.gem ? wallet->HasEnoughGems(item.price) : wallet->HasEnoughCoins(item.price);
}

void ShopController::LateUpdate() {
    for (size_t i = 0; i < weaponEntries_.size(); ++i) {
        UIText* price = PriceOf(BuyButtonOf(weaponEntries_[i].get()));
        // Entries without a label, or with no stored colour to go back to, are passed over.
        if (!price || i >= priceColors_.size())
            continue;
        price->color = Affordable(static_cast<int>(i)) ? priceColors_[i] : unaffordableColor;
    }
    if (notEnough && notEnough->gameObject()->activeSelf() && World::current() &&
        World::current()->time() >= noticeUntil_)
        notEnough->gameObject()->SetActive(false);
}

// The index is not checked here; OnshopClicked has already passed it through WeaponItemAt.
void ShopController::Refuse(int index) {
    const ShopItem& item = weaponItem[static_cast<size_t>(index)];
    if (notEnough && World::current()) {
        LocalText::Show(notEnough.get(), item.gem ? "shop.not_enough_gems" : "shop.not_enough_coins");
        notEnough->gameObject()->SetActive(true);
        // Another refused tap moves the deadline: one at 10.0 s hides the notice at 11.5 s, a
        // second at 11.0 s makes that 12.5 s.
        noticeUntil_ = World::current()->time() + kNotEnoughSeconds;
    }
    Button* buy = BuyButtonOf(Entry(index));
    // A shake begun during another would take a shifted x as the resting place. The flag is shared
    // by all entries, so one button shakes at a time, while the notice above still shows.
    if (!buy || shaking_)
        return;
    // Side to side and back to where it stood.
    shaking_ = true;
    Transform& t = buy->transform();
    const float x = t.localPosition.x;
    Ref<ShopController> self(this);
    Tweens::LocalMoveX(t, x + 14.0f, 0.05f)
        .SetLoops(6, LoopType::Yoyo)
        .OnComplete([self, ref = Ref<Button>(buy), x] {
            // Writing the saved x ends the shake exactly where it began. Button and controller are
            // tested separately because either may be gone by then.
            if (ref)
                ref->transform().localPosition.x = x;
            if (self)
                self->shaking_ = false;
        });
}

void ShopController::ShowEquipped() {
    GameManager* wallet = Wallet(gameManager);
    if (!wallet || !playerController)
        return;
    // The id comes from the player's data and the items from the catalogue, so it may lie outside
    // the list; the preview is then left alone.
    const int id = wallet->currentWeaponItemID;
    if (id >= 0 && id < static_cast<int>(weaponItem.size()))
        playerController->ChangeSkin(weaponItem[static_cast<size_t>(id)].img);
    else
        Debug::LogWarning("ShopController: the equipped weapon " + std::to_string(id) +
                          " is not in the shop; the preview keeps its skin");
    MarkEquipped();
}

// Walks the whole list, so the mark of the previous entry goes off in the same pass that turns the
// new one on. Without a wallet all marks go off.
void ShopController::MarkEquipped() {
    GameManager* wallet = Wallet(gameManager);
    for (size_t i = 0; i < weaponEntries_.size(); ++i)
        if (GameObject* entry = weaponEntries_[i].get())
            if (Transform* mark = entry->transform.Find("Equipped"))
                mark->gameObject()->SetActive(wallet && wallet->currentWeaponItemID == static_cast<int>(i));
}

// Works on the shared buyBtn, not on a parameter: the caller must point it at the right entry
// first, as FillEntry and OnshopClicked do.
void ShopController::DisableBuyButton() {
    if (!buyBtn)
        return;
    buyBtn->interactable = false;
    if (UIText* label = PriceOf(buyBtn.get()))
        label->text = "";
}

void ShopController::InstantiataWeaponItem() {
    Build(weaponItem, weaponScrollView.get(), "weapon", weaponEntries_);
}

void ShopController::InstantiateHeadItem() {
    Build(headItem, headScrollView.get(), "head", headEntries_);
}

void ShopController::Build(std::vector<ShopItem>& items, GameObject* scrollView, const char* kind,
                           std::vector<Ref<GameObject>>& entries) {
    if (!scrollView || scrollView->transform.childCount() == 0) {
        Debug::LogError(std::string("ShopController: the ") + kind + " list has no entry template");
        return;
    }
    // Child 0 must still be the template here. Once the template is destroyed, the first built
    // entry takes that place.
    itemTemplate = ChildOf(scrollView, 0);
    GameManager* wallet = Wallet(gameManager);
    // Borrowed from the wallet for the length of this call and not stored.
    const std::vector<int32_t>* owned = wallet ? wallet->weaponItems.get() : nullptr;
    entries.clear();
    priceColors_.clear();
    for (size_t k = 0; k < items.size(); ++k) {
        g = Instantiate(itemTemplate.get(), &scrollView->transform);
        entries.emplace_back(g.get());
        FillEntry(*g, items[k], static_cast<int>(k), owned);
    }
    // The copies stand after the template until it goes at the end of the frame.
    itemTemplate->SetActive(false);
    Destroy(itemTemplate.get());
}

void ShopController::FillEntry(GameObject& entry, ShopItem& item, int index,
                               const std::vector<int32_t>* owned) {
    entry.name = "Item" + std::to_string(index);
    GameObject* picture = ChildOf(&entry, 0);
    if (picture) {
        picture->name = "Equip" + std::to_string(index);
        if (auto* image = picture->GetComponent<Image>())
            image->sprite = item.img;
    }
    buyBtn = BuyButtonOf(&entry);
    equipBtn = picture ? picture->GetComponent<Button>() : nullptr;
    // An entry lacking either button is left without a price, name or listeners.
    if (!buyBtn || !equipBtn) {
        Debug::LogError("ShopController: the entry template lacks its buy or equip button");
        return;
    }
    buyBtn->gameObject()->name = "Buy" + std::to_string(index);
    // The label gets a function holding its own copy of the skin name, so it does not depend on
    // item after this call.
    if (Transform* label = entry.transform.Find("Name"))
        if (auto* text = label->gameObject()->GetComponent<UIText>())
            LocalText::Show(text, [skin = item.img] { return DisplayName(skin); });
    if (UIText* price = PriceOf(buyBtn.get())) {
        price->text = PriceLabel(item);
        // Keeps the colours aligned with the entries. If entry 1 has no label, entry 2 grows the
        // list from 1 to 3; slot 1 is mere filler, which LateUpdate does not read.
        priceColors_.resize(static_cast<size_t>(index) + 1, price->color);
        priceColors_[static_cast<size_t>(index)] = price->color;
    }
    // A scene-marked owned item keeps its price label until the wallet owns something:
    // the label is cleared only from inside the walk over the owned list.
    if (owned)
        for (int32_t id : *owned) {
            if (id == index)
                item.isPurchased = true;
            if (item.isPurchased)
                DisableBuyButton();
        }
    // Also switches off the button of an item the catalogue marks as owned when the wallet's list
    // is empty and the loop above did not run.
    buyBtn->interactable = !item.isPurchased;
    // The listeners may outlive this controller, so the raw pointer is used only after guard has
    // been tested.
    ShopController* self = this;
    Ref<ShopController> guard(this);
    ButtonExtension::AddEventLisntener<int>(buyBtn.get(), index, [self, guard](int i) {
        if (guard)
            self->OnshopClicked(i);
    });
    ButtonExtension::AddEventLisntener<int>(equipBtn.get(), index, [self, guard](int i) {
        if (guard)
            self->OnEquipClick(i);
    });
}

// The pointer leads into weaponItem and holds only while that list is not resized.
ShopController::ShopItem* ShopController::WeaponItemAt(int index) {
    if (index < 0 || index >= static_cast<int>(weaponItem.size())) {
        Debug::LogError("ShopController: no weapon item " + std::to_string(index));
        return nullptr;
    }
    return &weaponItem[static_cast<size_t>(index)];
}

// Checks come first, then the charge, then the record of ownership. The balance has to be tested
// here because the wallet itself lets spending go below zero. Buying does not equip the skin; that
// takes a tap on the picture.
void ShopController::OnshopClicked(int itemIndex) {
    ShopItem* found = WeaponItemAt(itemIndex);
    GameManager* wallet = Wallet(gameManager);
    if (!found || !wallet)
        return;
    ShopItem& item = *found;
    // A second tap that arrives before the button shows as bought must not charge again.
    if (item.isPurchased) {
        Debug::LogWarning("ShopController: weapon item " + std::to_string(itemIndex) + " is already owned");
        return;
    }
    if (item.gem) {
        if (!wallet->HasEnoughGems(item.price)) {
            Debug::Log("Not enough gem");
            Refuse(itemIndex);
            return;
        }
        // Marked before the charge, so any further tap stops at the ownership test above.
        item.isPurchased = true;
        wallet->UseGems(item.price);
    } else {
        if (!wallet->HasEnoughCoins(item.price)) {
            Debug::Log("Not enough coin");
            Refuse(itemIndex);
            return;
        }
        item.isPurchased = true;
        wallet->UseCoins(item.price);
    }
    wallet->AddWeaponItem(itemIndex);
    // buyBtn still points at the entry last filled or bought, so it is aimed at this one before
    // being disabled.
    buyBtn = BuyButtonOf(Entry(itemIndex));
    DisableBuyButton();
    wallet->Save();
}

// An owned skin is equipped, shown, saved and marked. One not owned only changes the preview, and
// ShowEquipped undoes that when the panel closes or reopens.
void ShopController::OnEquipClick(int index) {
    const ShopItem* found = WeaponItemAt(index);
    GameManager* wallet = Wallet(gameManager);
    if (!found || !wallet)
        return;
    const ShopItem& item = *found;
    wallet->testWeaponItemID = index;
    if (item.isPurchased) {
        wallet->EquipWeaponItem(index);
        if (playerController)
            playerController->ChangeSkin(item.img);
        // Assigned directly and not through a wallet operation, so Save has to follow it.
        wallet->skinEquip = item.img;
        wallet->Save();
        // Reads the wallet's current weapon id, so it must run after EquipWeaponItem.
        MarkEquipped();
    } else if (playerController) {
        playerController->ChangeSkin(item.img);
    }
}
