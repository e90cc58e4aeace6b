/*
 * Checks the way from the splash to the menu, and the scene switcher that makes the change, by
 * stepping a world through game time. The splash tests watch the switcher's isChangeScene flag to
 * catch the moment the splash asks for the menu, since the menu becomes active only later. The
 * switcher tests then drive ChangeScene, BackScene and ReloadScene directly and check the two
 * scene names it remembers.
 */
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/TovrenConfig.h"

#include <gtest/gtest.h>

#include <optional>

#include "TovrenSdk/Scene/SceneManager.h"
#include "TovrenSdk/TovrenLogger.h"
#include "tests/TovrenSdk/SdkFixture.h"

using namespace Tovren;

namespace {

// The menu is another part's scene; where it is not linked in, an empty stand-in will do.
void EnsureMenuScene() {
    // The registry belongs to World as a whole and not to one world, so a scene registered by an
    // earlier test or by the real menu is kept.
    if (!World::SceneExists("Menu"))
        World::RegisterScene("Menu", [] {});
}

class SplashSceneTest : public SdkTest {
protected:
    SplashSceneTest() : SdkTest(Options()) {}
    // Static because it runs as an argument to the base constructor, before this object's own part
    // exists.
    static WorldOptions Options() {
        WorldOptions o;
        o.version = "1.4";
        return o;
    }
};

TEST_F(SplashSceneTest, StartsTheSdkAndReachesTheMenuAfterThreeSecondsOfGameTime) {
    EnsureMenuScene();
    world->LoadSceneNow("Splash");
    // Just short of the three seconds: the SDK has to be up by now, but no change may have begun.
    world->RunFor(2.9);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    EXPECT_TRUE(TovrenSdk::isInitialized);
    ASSERT_NE(Tovren::SceneManager::INSTANCE, nullptr);
    EXPECT_FALSE(Tovren::SceneManager::INSTANCE->isChangeScene);

    // Negative means not seen yet; the condition below stores only the first moment at which the
    // flag is up.
    double loadStartedAt = -1;
    ASSERT_TRUE(world->RunUntil(
        [&] {
            if (loadStartedAt < 0 && Tovren::SceneManager::INSTANCE &&
                Tovren::SceneManager::INSTANCE->isChangeScene)
                loadStartedAt = world->time();
            return world->activeSceneName() == "Menu";
        },
        2.0));
    EXPECT_GE(loadStartedAt, 3.0);
    // The change may be noticed up to two frames late, as time moves in whole steps.
    EXPECT_LT(loadStartedAt, 3.0 + 2 * world->options().frameStep);

    // The SDK objects outlive the splash; the switcher remembers where it came from.
    ASSERT_NE(TovrenLogger::Instance, nullptr);
    // Analytics, attribution and the game-server client.
    EXPECT_EQ(TovrenLogger::Instance->loggers.size(), 3u);
    ASSERT_NE(Tovren::SceneManager::INSTANCE, nullptr);
    // The menu is already active here; the extra time lets the switcher finish its own part and
    // drop the flag.
    world->RunFor(0.2);
    EXPECT_EQ(Tovren::SceneManager::INSTANCE->oldScene, "Splash");
    EXPECT_EQ(Tovren::SceneManager::INSTANCE->currentScene, "Menu");
    EXPECT_FALSE(Tovren::SceneManager::INSTANCE->isChangeScene);
}

TEST_F(SplashSceneTest, GameInitDoesNotShortenTheLoadingTime) {
    EnsureMenuScene();
    world->LoadSceneNow("Splash");
    world->Step();
    // Called by hand right after the first frame; with 2.5 seconds more the total is still under
    // three, so the splash must stay.
    FindObjectOfType<SplashScene>()->GameInit();
    world->RunFor(2.5);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    EXPECT_TRUE(world->RunUntil([&] { return world->activeSceneName() == "Menu"; }, 1.0));
}

TEST_F(SplashSceneTest, AStartUpErrorKeepsTheApplicationOnTheSplash) {
    ConfigureSdk("adjustAppToken=");
    world->LoadSceneNow("Splash");
    // More than three times the normal hold, so a splash that was merely late would have left by
    // now.
    world->RunFor(10.0);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    EXPECT_FALSE(TovrenSdk::isInitialized);
    EXPECT_TRUE(world.log().Contains(LogType::Error, "You mush config Adjust in TovrenConfig class"));
    EXPECT_TRUE(analytics->events().empty());
}

// A front end that still loads after its first frame (the browser) holds the splash until it
// is done: no shorter than the shortest hold, no longer than the whole one.
struct FrontEndLoadingCase {
    // Also becomes the test's name, so it must be unique and made of letters and digits.
    const char* what;
    std::optional<bool> loading;  // what the front end says at the start
    double doneAt;                // when it says it is done (< 0: never)
    double handsOverAt;           // when the splash asks for the menu
};

class SplashFrontEndLoading : public SplashSceneTest,
                              public ::testing::WithParamInterface<FrontEndLoadingCase> {};

TEST_P(SplashFrontEndLoading, HoldsUntilTheFrontEndIsDone) {
    const FrontEndLoadingCase& c = GetParam();
    EnsureMenuScene();
    // With no value the world is told nothing, which must behave like the full hold and not like
    // "done".
    if (c.loading)
        world->SetFrontEndLoading(*c.loading);
    world->LoadSceneNow("Splash");
    const double start = world->time();
    double loadStartedAt = -1;
    ASSERT_TRUE(world->RunUntil(
        [&] {
            // Times are counted from the loading of the splash; a negative doneAt never reports.
            if (c.doneAt >= 0 && world->time() - start >= c.doneAt)
                world->SetFrontEndLoading(false);
            if (loadStartedAt < 0 && Tovren::SceneManager::INSTANCE &&
                Tovren::SceneManager::INSTANCE->isChangeScene)
                loadStartedAt = world->time() - start;
            return world->activeSceneName() == "Menu";
        },
        5.0));
    // The lower bound catches a splash that leaves early, the upper one a splash that leaves more
    // than three frames late.
    EXPECT_GE(loadStartedAt, c.handsOverAt);
    EXPECT_LT(loadStartedAt, c.handsOverAt + 3 * world->options().frameStep);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashFrontEndLoading,
    ::testing::Values(FrontEndLoadingCase{"SaysNothingTheWholeHold", std::nullopt, -1, 3.0},
                      FrontEndLoadingCase{"AllAtHandTheShortestHold", false, -1, 0.3},
                      FrontEndLoadingCase{"DoneDuringTheHold", true, 1.2, 1.2},
                      FrontEndLoadingCase{"DoneWithinTheShortestHold", true, 0.1, 0.3},
                      FrontEndLoadingCase{"NeverDoneTheWholeHoldAndNoMore", true, -1, 3.0}),
    [](const auto& param) { return std::string(param.param.what); });

// The switcher on an object that survives loads, over two plain scenes.
class SceneSwitcherTest : public SdkTest {
protected:
    SceneSwitcherTest() {
        world->AddScene("SwitchA", [] {});
        world->AddScene("SwitchB", [] {});
        GameObject* o = GameObject::Create("Switcher");
        // Without this the first scene change would destroy the object and leave `switcher`
        // dangling.
        DontDestroyOnLoad(o);
        switcher = o->AddComponent<Tovren::SceneManager>();
    }
    // Waits for a running change to end, then gives it one more frame. With no change under way it
    // returns after that frame. A failed assertion here leaves only this helper, and the test goes
    // on.
    void Settle() {
        ASSERT_TRUE(world->RunUntil([&] { return !switcher->isChangeScene; }, 2.0));
        world->Step();
    }
    Tovren::SceneManager* switcher;
};

TEST_F(SceneSwitcherTest, ChangeAndBackAlternateBetweenTwoScenes) {
    EXPECT_EQ(Tovren::SceneManager::INSTANCE, switcher);
    switcher->ChangeScene("SwitchA");
    EXPECT_TRUE(switcher->isChangeScene);
    Settle();
    EXPECT_EQ(world->activeSceneName(), "SwitchA");
    // From here the old scene is SwitchA and the current one SwitchB. Each BackScene exchanges the
    // two, so the first leads to SwitchA and the second to SwitchB again.
    switcher->ChangeScene("SwitchB");
    Settle();
    switcher->BackScene();
    Settle();
    EXPECT_EQ(world->activeSceneName(), "SwitchA");
    EXPECT_EQ(switcher->oldScene, "SwitchB");
    EXPECT_EQ(switcher->currentScene, "SwitchA");
    switcher->BackScene();
    Settle();
    EXPECT_EQ(world->activeSceneName(), "SwitchB");
}

// With no change made yet, going back leads to "Splash"; the name is set at once, before the scene
// itself is loaded.
TEST_F(SceneSwitcherTest, BackOnAFreshSwitcherGoesToTheSplash) {
    switcher->BackScene();
    EXPECT_EQ(switcher->currentScene, "Splash");
    ASSERT_TRUE(world->RunUntil([&] { return world->activeSceneName() == "Splash"; }, 2.0));
}

TEST_F(SceneSwitcherTest, ReloadKeepsTheNamesAndNeverSetsTheFlag) {
    switcher->ChangeScene("SwitchA");
    Settle();
    // A reload leaves the active name as it was and does not raise the flag, so only the load
    // count can show that it happened.
    int loads = world->sceneLoadCount();
    switcher->ReloadScene();
    EXPECT_FALSE(switcher->isChangeScene);
    ASSERT_TRUE(world->RunUntil([&] { return world->sceneLoadCount() > loads; }, 2.0));
    EXPECT_EQ(world->activeSceneName(), "SwitchA");
    // Still the name left by the change to SwitchA: a reload must not record the scene as its own
    // predecessor.
    EXPECT_EQ(switcher->oldScene, "Splash");
    EXPECT_EQ(switcher->currentScene, "SwitchA");
}

}  // namespace
