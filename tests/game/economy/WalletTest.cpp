/*
 * Checks the wallet: balances, owned and equipped items, and how they travel between the player
 * file, the DataManager's record and GameManager's own fields. Waking loads the file into the
 * record and copies it to the wallet, so a test writes its file before MakeWallet. The wallet's
 * methods change their values and save at once, while a field set directly reaches the label on
 * the next frame and the file not at all by itself. File checks compare the whole text, with With
 * naming the parts that differ from a default record.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/economy/GameManager.h"
#include "platform/FileUtil.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/EconomyTestKit.h"

using namespace economy_test;

TEST(Wallet, FreshInstallShowsZeroAndTheDefaultSkinAndSetsTheFrameRate) {
    TestWorld w;
    Wallet wallet = MakeWallet();
    EXPECT_EQ(GameManager::Instance, wallet.wallet);
    // Loading is part of waking, so the missing file is reported before the first step.
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "File not found"));
    w->Step();
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(wallet.coinLabel->text, "0");
    EXPECT_EQ(wallet.gemLabel->text, "0");
    EXPECT_EQ(wallet.wallet->skinEquip, "default");
    // The lists must exist even without a file; the assertion guards the dereference below.
    ASSERT_TRUE(wallet.wallet->weaponItems && wallet.wallet->headItems && wallet.wallet->skinItems);
    EXPECT_TRUE(wallet.wallet->weaponItems->empty());
}

TEST(Wallet, CoinsSurviveARestartAndLabelsFollowEveryFrame) {
    // Both worlds use this folder, so the second one starts from what the first one saved. It is
    // removed after both have closed.
    std::string dir = FileUtil::MakeTempDir("wallet");
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        Wallet wallet = MakeWallet();
        w->Step();
        wallet.wallet->AddCoins(100);
        // Adding coins saves the skin name too, so the default that until now was held in the
        // wallet alone appears in the file.
        EXPECT_EQ(PlayerFile(), With({{"\"coin\":0", "\"coin\":100"},
                                      {"\"skinEquip\":\"\"", "\"skinEquip\":\"default\""}}));
        // A chest changes the balance directly; the label shows it on the next frame.
        wallet.wallet->Gems += 4;
        w->Step();
        EXPECT_EQ(wallet.gemLabel->text, "4");
    }
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        Wallet wallet = MakeWallet();
        w->Step();
        EXPECT_EQ(wallet.coinLabel->text, "100");
        EXPECT_EQ(wallet.gemLabel->text, "0") << "the direct change was never saved";
        EXPECT_FALSE(w.log().Contains("File not found"));
    }
    FileUtil::RemoveAll(dir);
}

TEST(Wallet, HasEnoughIsTrueFromTheExactAmountUp) {
    struct Case {
        int32_t balance, amount;
        bool enough;
    };
    // The rule is balance >= amount, and it holds below zero as well: -3 covers -3 but not -2.
    const std::vector<Case> cases = {{50, 50, true}, {50, 49, true}, {50, 51, false}, {0, 0, true},
                                     {0, 1, false},  {-3, -3, true}, {-3, -2, false}};
    TestWorld w;
    Wallet wallet = MakeWallet();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " against " + std::to_string(c.amount));
        wallet.wallet->Coins = c.balance;
        wallet.wallet->Gems = c.balance;
        EXPECT_EQ(wallet.wallet->HasEnoughCoins(c.amount), c.enough);
        EXPECT_EQ(wallet.wallet->HasEnoughGems(c.amount), c.enough);
    }
    wallet.wallet->Coins = 50;
    wallet.wallet->UseCoins(50);
    EXPECT_EQ(wallet.wallet->Coins, 0);
}

TEST(Wallet, SpendingPastTheBalanceGoesNegativeAndIsSaved) {
    TestWorld w;
    WritePlayerFile(R"({"coin":10,"gem":3})");
    Wallet wallet = MakeWallet();
    // Spending does not look at the balance, so 3 - 5 gives -2. Code that must not overdraw has to
    // ask HasEnoughGems or HasEnoughCoins first.
    wallet.wallet->UseGems(5);
    EXPECT_EQ(wallet.wallet->Gems, -2);
    EXPECT_EQ(PlayerFile(), With({{"\"coin\":0", "\"coin\":10"},
                                  {"\"gem\":0", "\"gem\":-2"},
                                  {"\"skinEquip\":\"\"", "\"skinEquip\":\"default\""}}));
    wallet.wallet->UseCoins(11);
    EXPECT_EQ(wallet.data->Data()->coin, -1);
}

TEST(Wallet, BalancesStopAtThe32BitLimitsInsteadOfWrapping) {
    TestWorld w;
    WritePlayerFile(R"({"coin":2147483600,"gem":-2147483600})");
    Wallet wallet = MakeWallet();
    // 2147483600 + 100 would be 2147483700, past the limit of 2147483647, so the balance stops
    // there. The gems do the same at the lower end.
    wallet.wallet->AddCoins(100);
    wallet.wallet->UseGems(100);
    EXPECT_EQ(wallet.wallet->Coins, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(wallet.wallet->Gems, std::numeric_limits<int32_t>::min());
    // The smallest 32-bit number has no positive counterpart in 32 bits, so turning this into an
    // addition by negating it first would overflow. The result still has to stop at the upper
    // limit.
    wallet.wallet->UseCoins(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(wallet.wallet->Coins, std::numeric_limits<int32_t>::max());
    // A negative amount takes coins away, and a balance that was stopped at the limit moves down
    // from there.
    wallet.wallet->AddCoins(-5);
    EXPECT_EQ(wallet.wallet->Coins, std::numeric_limits<int32_t>::max() - 5);
}

TEST(Wallet, OwnedItemListsAreTheRecordsOwn) {
    TestWorld w;
    WritePlayerFile(R"({"coin":7,"gem":3,"unlockedHeadItemsID":[1]})");
    Wallet wallet = MakeWallet();
    GameManager& gm = *wallet.wallet;

    gm.AddWeaponItem(2);
    // The wallet's list and the record's are one vector here. Adding to both without noticing that
    // would store the item twice.
    EXPECT_EQ(*gm.weaponItems, std::vector<int32_t>{2});
    EXPECT_EQ(wallet.data->Data()->unlockedWeaponItemsID, std::vector<int32_t>{2}) << "shared, so once";
    EXPECT_TRUE(w.log().Contains(LogType::Log, "2"));
    EXPECT_EQ(w.log().Entries().back().message, "2");

    gm.AddHeadItem(6);
    EXPECT_EQ(*gm.headItems, (std::vector<int32_t>{1, 6}));
    const std::string coinsAndGems = R"({"coin":7,"gem":3,)";
    EXPECT_EQ(PlayerFile(), With({{R"({"coin":0,"gem":0,)", coinsAndGems},
                                  {"\"unlockedHeadItemsID\":[]", "\"unlockedHeadItemsID\":[1,6]"},
                                  {"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[2]"}}))
        << "adding an item writes the record as it is (the skin name was never set by a save)";

    // Another loader (the level manager) reloads the record: the wallet's lists are now the old
    // record's, and the item still reaches the new record, once.
    wallet.data->Load();
    // The wallet still holds the old list, which stays usable, while the reloaded record has a
    // list of its own read from the file. Both contain 2, so both end as 2 and 5.
    gm.AddWeaponItem(5);
    EXPECT_EQ(*gm.weaponItems, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(wallet.data->Data()->unlockedWeaponItemsID, (std::vector<int32_t>{2, 5}));
    // The second 5 makes the wallet's list 2, 5, 5; the record is checked for the item first and
    // stays at two entries.
    gm.AddWeaponItem(5);
    EXPECT_EQ(gm.weaponItems->size(), 3u) << "the wallet's own list takes duplicates";
    EXPECT_EQ(wallet.data->Data()->unlockedWeaponItemsID, (std::vector<int32_t>{2, 5}));

    gm.Load();
    // Compares addresses, not contents: equal lists would not prove that later additions reach the
    // record.
    EXPECT_EQ(gm.weaponItems.get(), &wallet.data->Data()->unlockedWeaponItemsID) << "shared again after Load";
}

TEST(Wallet, EquipWritesTheIndexAndLeavesTheBalancesAsSaved) {
    TestWorld w;
    WritePlayerFile(R"({"coin":7,"gem":3,"skinEquip":"Skin_Sword3"})");
    Wallet wallet = MakeWallet();
    wallet.wallet->Coins = 1000;  // changed but not saved: equip does not save balances
    wallet.wallet->EquipWeaponItem(4);
    wallet.wallet->EquipHeadItem(2);
    EXPECT_EQ(wallet.wallet->currentWeaponItemID, 4);
    EXPECT_EQ(wallet.wallet->currentHeadItemID, 2);
    // The file keeps 7 coins although the wallet holds 1000. The shortened key names match the
    // equipped numbers alone, because the unlocked lists with similar names are followed by a
    // bracket.
    EXPECT_EQ(PlayerFile(), With({{R"({"coin":0,"gem":0,)", R"({"coin":7,"gem":3,)"},
                                  {"HeadItemsID\":0", "HeadItemsID\":2"},
                                  {"WeaponItemsID\":0", "WeaponItemsID\":4"},
                                  {"\"skinEquip\":\"\"", "\"skinEquip\":\"Skin_Sword3\""}}));
}

TEST(Wallet, LoadCopiesTheRecordAndReadsAnAbsentSkinAsDefault) {
    struct Case {
        std::string file;
        std::string skin;
    };
    // A missing skin key reads as the default name, while one that is present is taken as written.
    const std::vector<Case> cases = {
        {"", "default"},
        {R"({"coin":1})", "default"},
        {R"({"skinEquip":""})", ""},
        {R"({"skinEquip":"Skin_Axe2"})", "Skin_Axe2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestWorld w;
        WritePlayerFile(c.file);
        Wallet wallet = MakeWallet();
        EXPECT_EQ(wallet.wallet->skinEquip, c.skin);
    }

    TestWorld w;
    WritePlayerFile(
        R"({"coin":4,"gem":5,"currentHeadItemsID":1,"currentSkinItemsID":2,"currentWeaponItemsID":3})");
    Wallet wallet = MakeWallet();
    GameManager& gm = *wallet.wallet;
    // Three equipped numbers fill six fields: the current and the test item of a kind both start
    // from the same stored value.
    EXPECT_EQ(std::vector<int32_t>({gm.Coins, gm.Gems, gm.currentHeadItemID, gm.testHeadItemID,
                                    gm.currentSkinItemID, gm.testSkinItemID, gm.currentWeaponItemID,
                                    gm.testWeaponItemID}),
              std::vector<int32_t>({4, 5, 1, 1, 2, 2, 3, 3}));
    gm.testWeaponItemID = 9;
    gm.Coins = 0;
    // Loading again drops unsaved changes, in the test item as well as in the balance.
    gm.Load();
    EXPECT_EQ(gm.Coins, 4);
    EXPECT_EQ(gm.testWeaponItemID, 3);
}

TEST(Wallet, InstanceStaysWithTheFirstLiveWallet) {
    TestWorld w;
    Wallet first = MakeWallet("first");
    Wallet second = MakeWallet("second");
    EXPECT_EQ(GameManager::Instance, first.wallet);
    EXPECT_EQ(second.wallet->Coins, 0) << "a later wallet still loads and works";
    Destroy(first.object);
    w->Step();
    // The second wallet is still alive but is not moved up; the place stays empty until another
    // wallet wakes.
    EXPECT_FALSE(GameManager::Instance) << "a destroyed wallet reads as none";
    EXPECT_EQ(GameManager::Instance, nullptr);
    Wallet third = MakeWallet("third");
    EXPECT_EQ(GameManager::Instance, third.wallet) << "the next to wake takes over";
}

TEST(Wallet, AWalletWithoutADataManagerWorksInMemoryAndSaysItCannotSave) {
    TestWorld w;
    GameObject* o = GameObject::Create("Loose wallet");
    // No DataManager sits beside it, so the lists and balances have to work without a record, and
    // a save must end in a logged error with no file written.
    auto* gm = o->AddComponent<GameManager>();
    gm->AddCoins(5);
    gm->AddWeaponItem(1);
    EXPECT_EQ(gm->Coins, 5);
    EXPECT_EQ(*gm->weaponItems, std::vector<int32_t>{1});
    EXPECT_TRUE(w.log().Contains(LogType::Error, "has no DataManager"));
    EXPECT_FALSE(FileUtil::Exists(PlayerPath()));
}
