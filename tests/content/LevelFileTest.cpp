#include "content/LevelFile.h"

#include <gtest/gtest.h>

#include "platform/FileUtil.h"
#include "platform/Resources.h"
#include "tests/common/TestWorld.h"

namespace {

const char* kGood =
    R"({ "playerHP": 10, "canDestroy": true, "weaponValueMin": 2, "weaponValueMax": 6, "adsWeaponValue": 25,
  "boss": { "HP": 40, "bossPrefab": "Nightmare" },
  "towers": [
    { "player": true, "floorsList": [ {} ] },
    { "DisBt2Floor": 2.2, "floorsList": [
        { "ListEnemy": [ { "HP": 5, "enemiesPrefab": "Normal" }, { "HP": 6, "enemiesPrefab": 13 } ],
          "ListObs": [ { "HP": 3, "mutiply": false }, { "HP": 2, "mutiply": true } ],
          "sortType": "EOE", "key": true },
        { "locked": true, "chest": true, "sortType": 9 } ] } ] })";

}  // namespace

TEST(LevelFile, ReadsEveryFieldWithNamesOrNumbersAndDefaults) {
    LevelDefinition level = LevelFile::Parse(kGood, "Level 001.json");
    EXPECT_EQ(level.name, "Level 001");
    EXPECT_EQ(level.playerHP, 10);
    EXPECT_EQ(level.weaponValueMax, 6);
    EXPECT_EQ(level.boss.HP, 40);
    EXPECT_EQ(level.boss.bossPrefab, LevelController::Boss::Nightmare);
    ASSERT_EQ(level.towers.size(), 2u);
    const auto& floor = level.towers[1].floorsList[0];
    EXPECT_EQ(floor.ListEnemy[1].enemiesPrefab, Tower::Floor::EnemyInFl::FourArm);
    EXPECT_TRUE(floor.ListObs[1].mutiply);
    EXPECT_EQ(floor.sortType, Tower::Floor::EOE);
    EXPECT_TRUE(floor.key);
    EXPECT_FALSE(floor.locked);
    const auto& second = level.towers[1].floorsList[1];
    EXPECT_EQ(static_cast<int>(second.sortType), 9) << "out-of-range numbers are kept";
    EXPECT_TRUE(second.ListEnemy.empty());

    LevelDefinition again = LevelFile::Parse(LevelFile::Write(level), "Level 001.json");
    EXPECT_EQ(LevelFile::Write(again), LevelFile::Write(level));
}

TEST(LevelFile, MalformedFilesAreRejectedNamingTheFileAndTheField) {
    struct Case {
        std::string text;
        std::string field;
        std::string says;
    } cases[] = {
        {"{", "", "not valid JSON"},
        {R"({"playerHP": "ten", "towers": []})", "playerHP", "whole number"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"sortType": "XO"}]}]})",
         "towers[1].floorsList[0].sortType", "unknown name \"XO\""},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"ListEnemy": [{"HP": 1}], "ListObs": [{"HP": 1}], "sortType": "EOE"}]}]})",
         "towers[1].floorsList[0].sortType", "EOE needs at least 2 enemies"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"ListEnemy": [{"HP": 1}], "ListObs": [{"HP": 1}], "sortType": "OEO"}]}]})",
         "towers[1].floorsList[0].sortType", "OEO needs at least 2 obstacles"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"princes": true}]}]})",
         "towers[1].floorsList[0].princes", "unknown field"},
        {R"({"towers": [{"floorsList": [{}]}, {"floorsList": [{}]}]})", "towers[0].player", "hero's own"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}]})", "towers", "at least one enemy tower"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": []}]})", "towers[1].floorsList",
         "at least one floor"},
        {R"({"boss": {"HP": 5, "bossPrefab": "Dragon"}, "towers": []})", "boss.bossPrefab", "unknown name"},
        {R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"ListObs": [{"HP": 1, "mutiply": 1}]}]}]})",
         "towers[1].floorsList[0].ListObs[0].mutiply", "true or false"},
    };
    for (auto& c : cases) {
        try {
            LevelFile::Parse(c.text, "Level 042.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LevelFileError& e) {
            EXPECT_EQ(e.file(), "Level 042.json");
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(LevelFile, TheFolderLoadsInNameOrderAndLeavesBadFilesOut) {
    std::string assets = FileUtil::MakeTempDir("levels-test");
    std::string folder = FileUtil::Join(assets, "Resources/Prefab/Level");
    FileUtil::MakeDirs(folder);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 010.json"), kGood);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 002.json"), kGood);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 005.json"), "{\"playerHP\": true}");
    FileUtil::WriteAtomic(FileUtil::Join(folder, "notes.txt"), "not a level");
    TestWorld w(WorldOptions{.assetsDir = assets});

    auto levels = Resources::LoadAll("Prefab/Level");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]->name, "Level 002");
    EXPECT_EQ(levels[1]->name, "Level 010");
    EXPECT_EQ(levels[0]->tag, "LevelPrefab");
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 005.json: playerHP: expected a whole number"));

    LevelFile::UseOnly({FileUtil::Join(folder, "Level 010.json")});
    EXPECT_EQ(Resources::LoadAll("Prefab/Level").size(), 1u);
    LevelFile::UseDefaultFolder();
    FileUtil::RemoveAll(assets);
}

TEST(LevelFile, TheLevelTemplateCarriesControllerTowersAndCameras) {
    Prefab level = LevelFile::BuildLevel(LevelFile::Parse(kGood, "Level 001.json"));
    auto* controller = level->GetComponent<LevelController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->adsWeaponValue, 25);
    ASSERT_EQ(level->transform.childCount(), 4) << "two towers, the boss marker and the boss camera";
    EXPECT_EQ(level->transform.Find("BossPos")->gameObject()->tag, "BossPos");
    EXPECT_EQ(level->transform.Find("BossCam")->gameObject()->tag, "BossCam");
    GameObject* player = level->transform.GetChild(0)->gameObject();
    EXPECT_EQ(player->tag, "PlayerTower");
    GameObject* enemy = level->transform.GetChild(1)->gameObject();
    auto* tower = enemy->GetComponent<Tower>();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->floorParent.get(), &enemy->transform);
    EXPECT_EQ(tower->enemyPrefab.size(), 17u);
    EXPECT_GE(tower->itemPrefab.size(), 2u);
    EXPECT_EQ(enemy->transform.Find("TowerCam")->gameObject()->tag, "TowerCam");
}

TEST(LevelFile, EveryShippedLevelLoadsAndBuilds) {
    TestWorld w;
    std::vector<std::string> errors;
    auto files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    auto levels = LevelFile::LoadFolder(LevelFile::DefaultFolder(), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(levels.size(), files.size());
    for (auto& level : levels) {
        GameObject* live = Instantiate(LevelFile::BuildLevel(level));
        w->Step(2);
        int towers = 0;
        for (int t = 0; t < live->transform.childCount(); ++t) {
            auto* tower = live->transform.GetChild(t)->gameObject()->GetComponent<Tower>();
            if (!tower)
                continue;
            ++towers;
            EXPECT_FALSE(tower->floor.empty()) << level.name;
        }
        EXPECT_EQ(towers, static_cast<int>(level.towers.size())) << level.name;
        Destroy(live);
        w->Step();
    }
}
