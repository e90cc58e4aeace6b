/*
 * Drives the weapon offer from button tap to paid bonus. Most of it runs in the real "Playing
 * Scene", loaded from a level list the fixture writes itself, while the test decides through `ads`
 * when a rewarded video ends and whether it was earned. The bonus is read back from the hero's
 * maxHp and skin. The last test needs no level: it builds one offer by hand and repeats its random
 * choice under many seeds.
 */
#include "game/economy/AddWeaponAds.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "game/battlefield/Player.h"
#include "game/match/BattleController.h"
#include "game/match/LvManager.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/LoggedLines.h"
#include "tests/game/economy/ScriptedAds.h"

namespace {

class OfferTest : public WithScriptedAds {
protected:
    // Declared before `levels`, so the level list is torn down first, while the world still
    // exists.
    TestWorld w;
    std::optional<LevelFile::ScopedLevelList> levels;

    // The eleventh level (the first with an offer) of a list of copies of level 1 whose offer
    // bonus is 25.
    void LoadOfferLevel() {
        auto text = FileUtil::ReadText(FileUtil::Join(LevelFile::DefaultFolder(), "Level 001.json"));
        ASSERT_TRUE(text);
        auto level = nlohmann::json::parse(*text);
        level["adsWeaponValue"] = 25;
        const std::string file = FileUtil::Join(Application::persistentDataPath(), "Level 025.json");
        ASSERT_EQ(FileUtil::WriteAtomic(file, level.dump()), "");
        // All eleven entries name the same file, so index 10 set below is a valid level with the
        // edited bonus. On a second call emplace ends the previous list before it installs the new
        // one.
        levels.emplace(std::vector<std::string>(11, file));
        PlayerPrefs::SetInt("Level", 10);
        w->LoadSceneNow("Playing Scene");
        w->Step(2);
    }
    static GameObject* Panel() { return GameObject::Find("AdsWeapon"); }
    static GameObject* Offer(const char* tag) { return GameObject::FindWithTag(tag); }
    static std::string Bonus(const char* tag) {
        return Offer(tag)->transform.Find("Bonus")->gameObject()->GetComponent<UIText>()->text;
    }
    static Player* Hero() { return FindObjectOfType<Player>(); }
    static std::string HeroSkin() {
        return FindObjectOfType<Player>()->GetComponent<SkeletonAnimation>()->skin;
    }
};

TEST_F(OfferTest, BothOffersShowTheLevelsBonusAndAnEarnedVideoPaysItAndClosesThePanel) {
    for (const char* tag : {"WP1", "WP2"}) {
        SCOPED_TRACE(tag);
        // Both tags share the fixture's world. Without this, the line "Watching ADS" logged for
        // WP1 would still be there when its absence is checked for WP2.
        w.log().Clear();
        LoadOfferLevel();
        ASSERT_NE(Offer(tag), nullptr);
        GameObject* panel = Panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->activeSelf());
        ASSERT_NE(Hero(), nullptr);
        EXPECT_EQ(Bonus(tag), "+25");
        EXPECT_NE(Offer(tag)->transform.Find("VideoBadge"), nullptr) << "what costs a video is marked";
        const float before = Hero()->maxHp;
        // The sprite name on the offer's first child doubles as the skin name the hero must wear
        // after payment.
        const std::string skin =
            Offer(tag)->transform.GetChild(0)->gameObject()->GetComponent<Image>()->sprite;

        Offer(tag)->GetComponent<Button>()->Click();
        Offer(tag)->GetComponent<Button>()->Click();  // a second tap while the video plays
        ASSERT_EQ(ads->rewarded.size(), 1u);
        ads->FinishRewarded(true);
        w->Step();
        EXPECT_FLOAT_EQ(Hero()->maxHp, before + 25.0f);
        EXPECT_EQ(HeroSkin(), skin);
        EXPECT_FALSE(panel->activeSelf()) << "play starts once the offer is taken";
        EXPECT_EQ(Logged(w, "Watching ADS"), std::string(tag) == "WP1");
        w->Step();
        EXPECT_TRUE(FindObjectOfType<BattleController>()->start);
    }
}

TEST_F(OfferTest, ADeclinedVideoShowsTheNoticeAndTheNextAttemptStillPays) {
    LoadOfferLevel();
    Button* offer = Offer("WP1")->GetComponent<Button>();
    GameObject* notice = FindObjectOfType<LvManager>(true)->NoAdsRp.get();
    GameObject* panel = Panel();
    ASSERT_NE(notice, nullptr);
    const float before = Hero()->maxHp;
    offer->Click();
    ads->FinishRewarded(false);
    // No Step comes between the answer and these checks, so the notice has to appear inside the
    // video's callback.
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_FLOAT_EQ(Hero()->maxHp, before);
    EXPECT_TRUE(panel->activeSelf());

    ads->rewardedReady = false;
    offer->Click();
    EXPECT_TRUE(ads->rewarded.empty()) << "no video at all answers at once";
    ads->rewardedReady = true;
    offer->Click();
    ads->FinishRewarded(true);
    EXPECT_FLOAT_EQ(Hero()->maxHp, before + 25.0f);
}

// The set must match exactly, so each of the first three sprites has to turn up at least once in
// 40 seeds, and the fourth not at all. The seeds are fixed, which makes the result repeatable.
TEST(Offer, TheRandomOfferNeverShowsTheLastSpriteOfItsList) {
    std::set<std::string> shown;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        TestWorld world(WorldOptions{.seed = seed});
        GameObject* o = GameObject::Create("Offer");
        o->SetActive(false);
        GameObject* icon = GameObject::Create("Icon");
        icon->transform.SetParent(&o->transform);
        auto* offer = o->AddComponent<AddWeaponAds>();
        offer->icon = icon->AddComponent<Image>();
        offer->img = {"Skin_Ax", "Skin_Knife", "Skin_Hammer", "Skin_Sword8"};
        o->SetActive(true);
        world->Step();
        shown.insert(offer->skinName);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"Skin_Ax", "Skin_Knife", "Skin_Hammer"}));
}

}  // namespace
