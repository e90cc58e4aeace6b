/*
 * Clicks through the weapon shop's own buttons and checks what follows in the entry's button and
 * label, the preview's skin, the wallet and the saved player file. The shop tests create the world
 * first, write any starting player file next, then call MakeShop and step the world before looking
 * up an entry. The catalogue tests need no shop scene: one checks the shipped list, the other
 * feeds JSON text to the parser. An item is known by its index in the catalogue, and that same
 * index appears in the button names and in the saved record.
 */
#include "game/economy/ShopController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/battlefield/Player.h"
#include "game/economy/ShopCatalogue.h"
#include "game/match/PlayerController.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/EconomyTestKit.h"
#include "tests/game/economy/LoggedLines.h"

using namespace economy_test;
using Item = ShopController::ShopItem;

namespace {

// Plain pointers into the scene that MakeShop built. The lookups below go by child position, so
// they hold only while the entry template keeps its layout.
struct Shop {
    Wallet wallet;
    ShopController* shop = nullptr;
    GameObject* panel = nullptr;
    SkeletonAnimation* preview = nullptr;

    // Child 1 is the buy button because MakeShop parents the picture first and the buy object
    // second. Swapping those two would make Buy and Equip return each other's button.
    Button* Buy(int i) const {
        return shop->Entry(i)->transform.GetChild(1)->gameObject()->GetComponent<Button>();
    }
    Button* Equip(int i) const {
        return shop->Entry(i)->transform.GetChild(0)->gameObject()->GetComponent<Button>();
    }
    // Reads the label below the buy button, so an empty result means the label is still there with
    // its text cleared, not that it was removed.
    std::string Price(int i) const {
        return Buy(i)->transform().GetChild(0)->gameObject()->GetComponent<UIText>()->text;
    }
};

// The shop as a menu holds it: a panel with the weapon list, whose first child is the entry
// template (picture with the equip button, buy button with its price label), and the preview.
Shop MakeShop(std::vector<Item> items) {
    Shop s;
    s.wallet = MakeWallet();
    GameObject* hero = GameObject::Create("Preview");
    // Inactive until both fields below are set, so the controller is first active with its
    // skeleton and wallet in place.
    hero->SetActive(false);
    s.preview = hero->AddComponent<SkeletonAnimation>();
    auto* pc = hero->AddComponent<PlayerController>();
    pc->skeletonAnimation = s.preview;
    pc->gameManager = s.wallet.wallet;
    hero->SetActive(true);

    s.panel = GameObject::Create("ShopPanel");
    // Same order as for the preview: the list, the items, the player controller and the wallet are
    // all assigned before the panel is switched on. Activating it earlier would run the shop with
    // unset fields.
    s.panel->SetActive(false);
    GameObject* list = GameObject::Create("WeaponList");
    list->transform.SetParent(&s.panel->transform);
    GameObject* entry = GameObject::Create("Entry");
    entry->transform.SetParent(&list->transform);
    GameObject* picture = GameObject::Create("Picture");
    picture->transform.SetParent(&entry->transform);
    picture->AddComponent<UIRect>();
    picture->AddComponent<Image>();
    picture->AddComponent<Button>();
    GameObject* buy = GameObject::Create("Buy");
    buy->transform.SetParent(&entry->transform);
    buy->AddComponent<UIRect>();
    buy->AddComponent<Button>();
    GameObject* price = GameObject::Create("Price");
    price->transform.SetParent(&buy->transform);
    price->AddComponent<UIText>();

    s.shop = s.panel->AddComponent<ShopController>();
    s.shop->weaponItem = std::move(items);
    s.shop->weaponScrollView = list;
    s.shop->playerController = pc;
    s.shop->gameManager = s.wallet.wallet;
    s.panel->SetActive(true);
    return s;
}

// One item of each kind the tests need: a free one already owned, two priced in coins and one in
// gems. The tests refer to them by index 0 to 3, so inserting or reordering entries changes what
// they buy and expect.
std::vector<Item> Catalogue() {
    return {{"default", 0, false, true},
            {"Skin_Ax", 300, false, false},
            {"Skin_Sword3", 12, true, false},
            {"Skin_Knife", 150, false, false}};
}

// Parses the file again on each call, so a check sees what was really saved and not the wallet's
// value in memory. Text that is not valid JSON throws and fails the test.
nlohmann::json SavedRecord() {
    return nlohmann::json::parse(PlayerFile());
}

}  // namespace

// No player file is written first, so the labels come from the catalogue alone: 300 in coins reads
// "300$" and 12 in gems reads "12G".
TEST(Shop, EntriesShowPricesAndAFreshInstallKeepsThePresetItemsLabel) {
    TestWorld w;
    Shop s = MakeShop(Catalogue());
    w->Step();
    EXPECT_EQ(s.Price(1), "300$");
    EXPECT_EQ(s.Price(2), "12G");
    EXPECT_EQ(s.Price(3), "150$");
    // Owned by the scene while the wallet owns nothing: disabled, yet the price stays.
    EXPECT_FALSE(s.Buy(0)->interactable);
    EXPECT_EQ(s.Price(0), "0$");
    EXPECT_TRUE(s.Buy(1)->interactable);
    EXPECT_EQ(s.preview->skin, "default") << "no saved equip: the first entry's skin";
    EXPECT_EQ(s.Buy(3)->gameObject()->name, "Buy3");
    EXPECT_EQ(s.Equip(3)->gameObject()->name, "Equip3");
}

// The balance of 300 equals the price of item 1, which must be enough: 300 - 300 leaves 0. The two
// further attempts must neither charge again nor unlock the item a second time.
TEST(Shop, BuyingAtTheExactBalanceSpendsItAllOnceAndDisablesTheEntry) {
    TestWorld w;
    WritePlayerFile(With({{"\"coin\":0", "\"coin\":300"}}));
    Shop s = MakeShop(Catalogue());
    w->Step();
    s.Buy(1)->Click();
    s.Buy(1)->Click();  // the double tap
    // Calls the handler directly, past the button, so a disabled button cannot be what stops this
    // third attempt.
    s.shop->OnshopClicked(1);
    EXPECT_EQ(s.wallet.wallet->Coins, 0);
    EXPECT_EQ(SavedRecord()["coin"], 0);
    // Compares the whole array, so an index stored twice, as in [1,1], fails as well.
    EXPECT_EQ(SavedRecord()["unlockedWeaponItemsID"], nlohmann::json::array({1}));
    EXPECT_FALSE(s.Buy(1)->interactable);
    EXPECT_EQ(s.Price(1), "");
    EXPECT_TRUE(Logged(w, "1"));
    EXPECT_EQ(s.preview->skin, "default") << "buying does not equip";
}

// Both cases are one short of the price, 11 gems for 12 and 299 coins for 300, with plenty of the
// other currency. That shows both the boundary and that the two balances are kept apart.
TEST(Shop, TooLittleMoneyChangesNothing) {
    struct Case {
        int item;
        const char* record;
        const char* line;
    };
    // A gem item is never paid for in coins, however many there are.
    const std::vector<Case> cases = {
        {2, R"("coin":99999,"gem":11)", "Not enough gem"},
        {1, R"("coin":299,"gem":500)", "Not enough coin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestWorld w;
        WritePlayerFile(With({{"\"coin\":0,\"gem\":0", c.record}}));
        Shop s = MakeShop(Catalogue());
        w->Step();
        // Taken after the first step, so anything saved while the shop starts up is not mistaken
        // for an effect of the click.
        const std::string before = PlayerFile();
        s.Buy(c.item)->Click();
        EXPECT_TRUE(Logged(w, c.line));
        EXPECT_EQ(PlayerFile(), before);
        EXPECT_TRUE(s.Buy(c.item)->interactable);
        EXPECT_EQ(s.Price(c.item), Catalogue()[static_cast<size_t>(c.item)].gem ? "12G" : "300$");
    }
}

// Item 3 is owned only in the player file and item 0 only in the catalogue, and both must end up
// disabled. Item 1 is owned in neither and stays for sale.
TEST(Shop, OwnedItemsFromTheWalletAreDisabledWithTheirLabelsCleared) {
    TestWorld w;
    WritePlayerFile(With({{"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[3]"}}));
    Shop s = MakeShop(Catalogue());
    w->Step();
    EXPECT_FALSE(s.Buy(3)->interactable);
    EXPECT_EQ(s.Price(3), "");
    // With something owned, the preset item's label goes as well.
    EXPECT_FALSE(s.Buy(0)->interactable);
    EXPECT_EQ(s.Price(0), "");
    EXPECT_TRUE(s.Buy(1)->interactable);
}

TEST(Shop, EquipSavesTheChoiceAndTheNextLevelsHeroWearsIt) {
    TestWorld w;
    WritePlayerFile(With({{"\"coin\":0", "\"coin\":500"}}));
    Shop s = MakeShop(Catalogue());
    w->Step();
    // Buying and equipping are separate steps. The purchase takes 500 - 300 = 200 coins, and
    // equipping must leave that balance alone while it saves the index and the skin name.
    s.Buy(1)->Click();
    s.Equip(1)->Click();
    EXPECT_EQ(s.preview->skin, "Skin_Ax");
    EXPECT_EQ(SavedRecord()["currentWeaponItemsID"], 1);
    EXPECT_EQ(SavedRecord()["skinEquip"], "Skin_Ax");
    EXPECT_EQ(SavedRecord()["coin"], 200);

    PlayerPrefs::SetInt("Level", 0);
    w->LoadSceneNow("Playing Scene");
    w->Step(2);
    Player* hero = FindObjectOfType<Player>();
    // An assertion that stops the test, because the next line dereferences the hero.
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetComponent<SkeletonAnimation>()->skin, "Skin_Ax");
}

// The three replaced fields agree with each other: index 3, its skin name, and 3 among the
// unlocked items. Item 2 is not owned, so its equip button may change the preview and nothing in
// the file.
TEST(Shop, TryingOnChangesOnlyThePreviewAndReopeningShowsTheEquippedSkin) {
    TestWorld w;
    WritePlayerFile(With({{"\"currentWeaponItemsID\":0", "\"currentWeaponItemsID\":3"},
                          {"\"skinEquip\":\"\"", "\"skinEquip\":\"Skin_Knife\""},
                          {"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[3]"}}));
    Shop s = MakeShop(Catalogue());
    w->Step();
    EXPECT_EQ(s.preview->skin, "Skin_Knife");
    const std::string before = PlayerFile();
    s.Equip(2)->Click();
    EXPECT_EQ(s.preview->skin, "Skin_Sword3");
    EXPECT_EQ(PlayerFile(), before);
    // The index being tried on is held in the wallet object, apart from the saved
    // currentWeaponItemsID, which stays 3.
    EXPECT_EQ(s.wallet.wallet->testWeaponItemID, 2);

    s.panel->SetActive(false);
    // A step with the panel closed puts the closing and the reopening in different frames.
    w->Step();
    s.panel->SetActive(true);
    w->Step();
    EXPECT_EQ(s.preview->skin, "Skin_Knife");
}

TEST(ShopCatalogue, TheShippedCatalogueSellsEverySkinOnceCheapestFirst) {
    TestWorld w;
    std::vector<Item> items = ShopCatalogue::LoadWeapons();
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(items[0].img, "default");
    EXPECT_EQ(items[0].price, 0);
    EXPECT_TRUE(items[0].isPurchased);
    bool someGems = false;
    // Starts at 1 because entry 0, the free default skin, was checked above and serves as the
    // first left-hand side of the order check.
    for (size_t i = 1; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].img);
        EXPECT_FALSE(items[i].isPurchased);
        someGems = someGems || items[i].gem;
        // A gem is worth a hundred coins when the list is ordered.
        auto worth = [](const Item& it) { return it.gem ? it.price * 100 : it.price; };
        // Equal worth is allowed. By this measure a skin for 12 gems counts as 1200 and has to
        // come after one for 300 coins.
        EXPECT_LE(worth(items[i - 1]), worth(items[i]));
    }
    // Without a gem item in the list, the conversion above would never be put to use.
    EXPECT_TRUE(someGems);
    EXPECT_FALSE(w.log().Contains(LogType::Error, "Shop"));
}

TEST(ShopCatalogue, ABadFileIsRefusedNamingFileEntryAndField) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The messages are fragments, so the rest of the wording may change but the place of the error
    // may not. 3000000000 is above the 32-bit int limit of 2147483647 and must be refused, not
    // wrapped. A price in quotes does not count as a number, and a key given twice is refused
    // instead of one value quietly winning.
    const std::vector<Case> cases = {
        {"{", "shop.json: file: not readable JSON"},
        {R"({"weapons":[]})", "shop.json: weaponItem: missing"},
        {R"({"weaponItem":[]})", "shop.json: weaponItem: empty"},
        {R"({"weaponItem":[{"img":"default","price":0},{"img":"Skin_Laser","price":5}]})",
         "shop.json: weaponItem[1].img: \"Skin_Laser\" is not a hero skin"},
        {R"({"weaponItem":[{"img":"default","price":-1}]})",
         "shop.json: weaponItem[0].price: must be from 0"},
        {R"({"weaponItem":[{"img":"default","price":"10"}]})",
         "shop.json: weaponItem[0].price: missing or not"},
        {R"({"weaponItem":[{"img":"default","price":3000000000}]})", "weaponItem[0].price: must be from 0"},
        {R"({"weaponItem":[{"img":"default","price":1,"gem":"yes"}]})",
         "weaponItem[0].gem: must be true or false"},
        {R"({"weaponItem":[{"img":"Skin_Ax","price":1},{"img":"Skin_Ax","price":2}]})",
         "weaponItem[1].img: \"Skin_Ax\" is already sold"},
        {R"({"weaponItem":[{"img":"default","price":1,"x":[[[[[1]]]]]}]})", "nested deeper than"},
        {R"({"weaponItem":[{"img":"Skin_Ax","price":7}]})",
         "weaponItem[0].img: \"Skin_Ax\" comes first; the first entry must be the default skin"},
        {R"({"weaponItem":[{"img":"Skin_Ax","price":7},{"img":"default","price":0}]})",
         "the first entry must be the default skin"},
        {R"({"weaponItem":[{"img":"default","price":0,"price":5}]})",
         "weaponItem[0].price: not readable JSON (the key \"price\" appears more than once)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ShopCatalogue::Parse(c.text, "shop.json");
            // Reached only if Parse returned without throwing. The failure does not stop the loop,
            // so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The counterpart to the refusals: an unknown key such as "note" is passed over, and an entry
    // that says nothing of ownership starts as not purchased.
    auto ok = ShopCatalogue::Parse(
        R"({"weaponItem":[{"img":"default","price":0},{"img":"Skin_Ax","price":7,"gem":true,"note":1}]})",
        "f");
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_TRUE(ok[1].gem);
    EXPECT_FALSE(ok[1].isPurchased);
    EXPECT_EQ(ok[1].price, 7);
}
