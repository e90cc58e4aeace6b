#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/economy/GameManager.h"
#include "platform/FileUtil.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/EconomyTestKit.h"

using namespace economy_test;

namespace {

// The hook is a plain function, so its script lives here: record every step, fail the one named.
std::vector<std::string> g_steps;
std::string g_failAt;

bool Hook(const char* step) {
    g_steps.push_back(step);
    return g_failAt != step;
}

class HookScope {
public:
    HookScope() {
        g_steps.clear();
        g_failAt.clear();
        FileUtil::SetFaultHook(&Hook);
    }
    ~HookScope() { FileUtil::SetFaultHook(nullptr); }
};

bool TempFileLeft() {
    for (auto& e : std::filesystem::directory_iterator(Application::persistentDataPath()))
        if (e.path().filename().string().starts_with("player.txt.tmp"))
            return true;
    return false;
}

}  // namespace

// A save is interrupted at each of its steps in turn. Whatever step fails, the file still holds
// the last good record, the failure is logged with the path, the wallet keeps the new balance
// and the next save writes it.
TEST(AtomicSave, AFailureAtAnyStepKeepsThePreviousFile) {
    HookScope hook;
    std::vector<std::string> steps;
    {
        TestWorld w;
        Wallet wallet = MakeWallet();
        wallet.wallet->AddCoins(1);
        steps = g_steps;
    }
    // Only the save's own steps: the first load creates its empty file through the same writer.
    ASSERT_GE(steps.size(), 5u);
    std::vector<std::string> saveSteps(steps.end() - 5, steps.end());
    EXPECT_EQ(saveSteps, (std::vector<std::string>{"open", "write", "flush", "close", "rename"}));

    for (const auto& step : saveSteps) {
        SCOPED_TRACE("failing at " + step);
        TestWorld w;
        Wallet wallet = MakeWallet();
        wallet.wallet->AddCoins(100);
        const std::string good = PlayerFile();
        ASSERT_EQ(good, With({{"\"coin\":0", "\"coin\":100"},
                              {"\"skinEquip\":\"\"", "\"skinEquip\":\"default\""}}));

        g_failAt = step;
        wallet.wallet->AddCoins(50);
        wallet.wallet->AddWeaponItem(3);
        w->SetApplicationPaused(true);
        EXPECT_EQ(PlayerFile(), good) << "the old record is whole";
        EXPECT_FALSE(TempFileLeft());
        EXPECT_EQ(w.log().Count("Could not save player data to " + PlayerPath()), 3);
        EXPECT_TRUE(w.log().Contains(LogType::Error, step + " failed"));
        EXPECT_EQ(wallet.wallet->Coins, 150) << "the game goes on";

        g_failAt.clear();
        w->Step();
        EXPECT_EQ(wallet.coinLabel->text, "150");
        wallet.wallet->AddGems(1);
        EXPECT_EQ(PlayerFile(), With({{"\"coin\":0", "\"coin\":150"},
                                      {"\"gem\":0", "\"gem\":1"},
                                      {"\"skinEquip\":\"\"", "\"skinEquip\":\"default\""},
                                      {"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[3]"}}));
    }
}
