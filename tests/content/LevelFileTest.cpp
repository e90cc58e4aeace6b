/*
 * Checks how level text becomes a LevelDefinition, how that is written back, and how it is built
 * into a prefab and run in a test world. The sample text feeds the tests that load, while two
 * string builders further down wrap a fragment in an otherwise small level for the tests that
 * reject. Rejection is observed through LevelFileError: its file, its field path and its message.
 * Folder tests fill a temporary assets directory first and then open a TestWorld on it, because
 * Resources::LoadAll finds its levels there. They delete the directory in their last line.
 */
#include "content/LevelFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/battlefield/OccupantKind.h"
#include "platform/FileUtil.h"
#include "platform/Resources.h"
#include "tests/common/TestWorld.h"

namespace {

// Enemy kinds are given by name and by number, and the last floor's sortType 9 matches no name, so
// both ways of spelling a value go through the parser. The first enemy floor holds two enemies
// because EOE is refused with fewer. Several tests rely on details here: two towers, a boss, and
// the exact spelling and spacing of the adsWeaponValue entry, which one test searches for as text.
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

// Spot-checks one value of each sort (number, name, flag, value left out) and then sends the whole
// level through Write and Parse again.
TEST(LevelFile, ReadsEveryFieldWithNamesOrNumbersAndDefaults) {
    // The second argument is just a label, as no file is opened: the level's name is that label
    // without its extension, and errors quote it in full.
    LevelDefinition level = LevelFile::Parse(kGood, "Level 001.json");
    EXPECT_EQ(level.name, "Level 001");
    EXPECT_EQ(level.playerHP, 10);
    EXPECT_EQ(level.weaponValueMax, 6);
    EXPECT_EQ(level.boss.HP, 40);
    EXPECT_EQ(level.boss.bossPrefab, LevelController::Boss::Nightmare);
    ASSERT_EQ(level.towers.size(), 2u);
    const auto& floor = level.towers[1].floorsList[0];
    // The text gives this enemy as 13, so the check also pins which number stands for FourArm.
    // Renumbering the enum would change what existing files mean.
    EXPECT_EQ(floor.ListEnemy[1].enemiesPrefab, Tower::Floor::EnemyInFl::FourArm);
    EXPECT_TRUE(floor.ListObs[1].mutiply);
    EXPECT_EQ(floor.sortType, Tower::Floor::EOE);
    EXPECT_TRUE(floor.key);
    EXPECT_FALSE(floor.locked);
    const auto& second = level.towers[1].floorsList[1];
    // No enumerator has the value 9, so the comparison is made on the plain integer.
    EXPECT_EQ(static_cast<int>(second.sortType), 9) << "out-of-range numbers are kept";
    EXPECT_TRUE(second.ListEnemy.empty());

    // Compares written text, not structs, so LevelDefinition needs no equality operator. A value
    // that reads back differently from how it was written shows up as a difference between the two
    // texts.
    LevelDefinition again = LevelFile::Parse(LevelFile::Write(level), "Level 001.json");
    EXPECT_EQ(LevelFile::Write(again), LevelFile::Write(level));
}

// Each row pairs a faulty text with the field path and a piece of the message it must give. Two
// rows also have an empty tower list, yet expect the error at playerHP or boss.bossPrefab, so a
// bad value has to be reported before the rule about the number of towers. A text that is not JSON
// at all has no field to name, hence the empty path in the first row.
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
            // Reached when Parse returns instead of throwing. ADD_FAILURE does not leave the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LevelFileError& e) {
            EXPECT_EQ(e.file(), "Level 042.json");
            // Paths count from zero: towers[1].floorsList[0] is the first floor of the second
            // tower.
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Four files go in and three places come out: the text file is passed over, while the broken level
// still takes a place, as a null entry.
TEST(LevelFile, TheFolderLoadsInNameOrderAndABadFileLeavesItsPlaceEmpty) {
    std::string assets = FileUtil::MakeTempDir("levels-test");
    std::string folder = FileUtil::Join(assets, "Resources/Prefab/Level");
    FileUtil::MakeDirs(folder);
    // Written in the order 010, 002, 005, so the sorted result below cannot come from the order of
    // creation.
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 010.json"), kGood);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 002.json"), kGood);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 005.json"), "{\"playerHP\": true}");
    FileUtil::WriteAtomic(FileUtil::Join(folder, "notes.txt"), "not a level");
    // Opened once the files are in place. assetsDir is the directory that holds Resources, not the
    // level folder itself.
    TestWorld w(WorldOptions{.assetsDir = assets});

    auto levels = Resources::LoadAll("Prefab/Level");
    // An ASSERT, because the lines below index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]->name, "Level 002");
    EXPECT_EQ(levels[1], nullptr) << "Level 005 keeps its place, so Level 010 keeps its number";
    EXPECT_EQ(levels[2]->name, "Level 010");
    EXPECT_EQ(levels[0]->tag, "LevelPrefab");
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 005.json: playerHP: expected a whole number"));

    {
        // While this object lives, LoadAll yields the one listed file instead of the folder's
        // three. The inner braces end its life before the folder is deleted.
        LevelFile::ScopedLevelList only({FileUtil::Join(folder, "Level 010.json")});
        EXPECT_EQ(Resources::LoadAll("Prefab/Level").size(), 1u);
    }
    FileUtil::RemoveAll(assets);
}

// A file rewritten within its file system's time resolution (a second in the browser's memory
// folder, where the level editor's preview rewrites one file at each change) keeps its time.
TEST(LevelFile, AChangedFileIsBuiltAgainEvenAtTheSameTime) {
    std::string assets = FileUtil::MakeTempDir("levels-test");
    std::string folder = FileUtil::Join(assets, "Resources/Prefab/Level");
    FileUtil::MakeDirs(folder);
    const std::string path = FileUtil::Join(folder, "Level 001.json");
    FileUtil::WriteAtomic(path, kGood);
    // Kept so that it can be put back after the rewrite, which makes the clash of times certain on
    // any file system, however fine its clock.
    const auto written = std::filesystem::last_write_time(path);
    TestWorld w(WorldOptions{.assetsDir = assets});
    // Gives -1 unless there is exactly one level and it loaded, so a failed load shows as a wrong
    // number and not as a null dereference.
    auto adsWeapon = [] {
        auto levels = Resources::LoadAll("Prefab/Level");
        return levels.size() == 1 && levels[0] ? levels[0]->GetComponent<LevelController>()->adsWeaponValue
                                               : -1;
    };
    EXPECT_EQ(adsWeapon(), 25);
    std::string changed = kGood;
    const std::string before = "\"adsWeaponValue\": 25";
    // Putting 26 in place of 25 leaves the length as it was. With the old time restored as well,
    // neither size nor time tells the two files apart, and the loader has to notice the content.
    // If the search text were missing from the sample, replace would throw.
    changed.replace(changed.find(before), before.size(), "\"adsWeaponValue\": 26");
    FileUtil::WriteAtomic(path, changed);
    std::filesystem::last_write_time(path, written);
    EXPECT_EQ(adsWeapon(), 26);
    FileUtil::RemoveAll(assets);
}

// Inspects the prefab itself: nothing is instantiated and no world is stepped, so what is checked
// here must already be present once BuildLevel returns.
TEST(LevelFile, TheLevelTemplateCarriesControllerTowersAndCameras) {
    Prefab level = LevelFile::BuildLevel(LevelFile::Parse(kGood, "Level 001.json"));
    auto* controller = level->GetComponent<LevelController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->adsWeaponValue, 25);
    // Towers come first, in file order, so child 0 is the player's and child 1 the enemy's. The
    // boss marker and camera are looked up by name instead.
    ASSERT_EQ(level->transform.childCount(), 4) << "two towers, the boss marker and the boss camera";
    EXPECT_EQ(level->transform.Find("BossPos")->gameObject()->tag, "BossPos");
    EXPECT_EQ(level->transform.Find("BossCam")->gameObject()->tag, "BossCam");
    GameObject* player = level->transform.GetChild(0)->gameObject();
    EXPECT_EQ(player->tag, "PlayerTower");
    GameObject* enemy = level->transform.GetChild(1)->gameObject();
    auto* tower = enemy->GetComponent<Tower>();
    ASSERT_NE(tower, nullptr);
    // The tower is its own floor parent, so its floors hang directly below the tower object.
    EXPECT_EQ(tower->floorParent.get(), &enemy->transform);
    EXPECT_EQ(tower->enemyPrefab.size(), OccupantKinds::EnemyTemplates().size()) << "every enemy template";
    EXPECT_GE(tower->itemPrefab.size(), 2u);
    EXPECT_EQ(enemy->transform.Find("TowerCam")->gameObject()->tag, "TowerCam");
}

// Runs the real level files through the whole path: list, load, build, instantiate and step.
TEST(LevelFile, EveryShippedLevelLoadsAndBuilds) {
    TestWorld w;
    std::vector<std::string> errors;
    auto files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    auto levels = LevelFile::LoadFolder(LevelFile::DefaultFolder(), &errors);
    // The streamed part is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(files.empty());
    // Both calls look at the same folder, so equal counts mean that no listed file was dropped on
    // loading.
    EXPECT_EQ(levels.size(), files.size());
    for (auto& level : levels) {
        GameObject* live = Instantiate(LevelFile::BuildLevel(level));
        // The floors are examined after two steps of the live level, not straight after
        // Instantiate.
        w->Step(2);
        int towers = 0;
        for (int t = 0; t < live->transform.childCount(); ++t) {
            auto* tower = live->transform.GetChild(t)->gameObject()->GetComponent<Tower>();
            // The boss marker and the boss camera are children too and carry no Tower.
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

namespace {

// A level whose second tower's first floor has `floor` as its members, and whose second tower
// has `tower` as its further members.
std::string LevelWith(const std::string& floor, const std::string& tower = "") {
    // The `tower` text goes before floorsList and brings its comma only when it is not empty. With
    // "DisBt2Floor": 1e999 the second tower reads {"DisBt2Floor": 1e999, "floorsList": [{}]}.
    // Neither argument is checked or escaped, which lets a test splice in an unterminated string.
    return R"({"playerHP": 5, "towers": [{"player": true, "floorsList": [{}]}, {)" + tower +
           (tower.empty() ? "" : ", ") + R"("floorsList": [{)" + floor + "}]}]}";
}

// The comma goes in front of every item but the first, so three times {} gives {},{},{} and n = 0
// gives an empty string.
std::string Repeat(const std::string& item, size_t n) {
    std::string list;
    for (size_t i = 0; i < n; ++i) list += (i ? "," : "") + item;
    return list;
}

}  // namespace

// The numbers sit just past a limit. 18446744073709551611 is 2^64 - 5 and would turn into -5 if
// forced into a signed 64-bit integer; 1e300 fits a double but not a 32-bit float, whose largest
// value is about 3.4e38; 1e999 fits neither. The list rows are one over as well: the player's
// tower plus 16 more makes 17, and 17 enemies or obstacles crowd one floor.
TEST(LevelFile, HostileFilesAreRejectedInOneShortLineNamingFileFieldAndValue) {
    // Opening and closing brackets balance, so the depth is the one thing wrong with this text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Far longer than the 300 characters allowed for a message, so the error has to shorten the
    // name it quotes.
    const std::string longName(10000, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string field;  // a trailing '*': the field starts so
        std::string says;
    } cases[] = {
        {"nested 100,000 deep", R"({"towers": )" + deep + "}", "towers[0][0]*",
         "nested deeper than 32 levels"},
        {"a wrong-typed deep value", LevelWith(R"("chest": )" + deep), "towers[1].floorsList[0].chest[0]*",
         "nested deeper than 32 levels"},
        {"a float overflowing a double", LevelWith("", R"("DisBt2Floor": 1e999)"), "towers[1].DisBt2Floor",
         "number out of range: 1e999"},
        {"a float beyond 32 bits", LevelWith("", R"("DisBt2Floor": 1e300)"), "towers[1].DisBt2Floor",
         "out of range for a 32-bit float: 1e+300"},
        {"an unsigned number that would wrap to -5",
         LevelWith(R"("ListEnemy": [{"HP": 18446744073709551611}])"),
         "towers[1].floorsList[0].ListEnemy[0].HP",
         "out of range for a 32-bit whole number: 18446744073709551611"},
        {"2^63", LevelWith(R"("ListObs": [{"HP": 9223372036854775808}])"),
         "towers[1].floorsList[0].ListObs[0].HP", "out of range"},
        {"a whole number beyond 64 bits", R"({"playerHP": 1e20, "towers": []})", "playerHP", "out of range"},
        {"a long unknown name", LevelWith(R"("sortType": ")" + longName + R"(")"),
         "towers[1].floorsList[0].sortType", "unknown name \"xxxx"},
        {"a long unknown field", LevelWith("\"" + longName + "\": 1"), "towers[1].floorsList[0].\"xxxx*",
         "unknown field"},
        {"a long unterminated string", LevelWith(R"("sortType": ")" + longName),
         "towers[1].floorsList[0].sortType", "not valid JSON"},
        {"too many towers",
         R"({"towers": [{"player": true, "floorsList": [{}]},)" + Repeat(R"({"floorsList": [{}]})", 16) +
             "]}",
         "towers", "17 towers, more than the 16"},
        {"too many floors",
         R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [)" + Repeat("{}", 10000) +
             "]}]}",
         "towers[1].floorsList", "10000 floors on one tower, more than the 64"},
        {"too many enemies", LevelWith(R"("ListEnemy": [)" + Repeat(R"({"HP": 1})", 17) + "]"),
         "towers[1].floorsList[0].ListEnemy", "17 enemies on one floor"},
        {"too many obstacles", LevelWith(R"("ListObs": [)" + Repeat(R"({"HP": 1})", 17) + "]"),
         "towers[1].floorsList[0].ListObs", "17 obstacles on one floor"},
    };
    for (auto& c : cases) {
        // Names the row in any failure below, since printing the text itself could mean 200,000
        // brackets.
        SCOPED_TRACE(c.what);
        try {
            LevelFile::Parse(c.text, "Level 050.json");
            ADD_FAILURE() << "accepted";
        } catch (const LevelFileError& e) {
            std::string message = e.what();
            EXPECT_EQ(e.file(), "Level 050.json");
            // With a star, the rest of the pattern must stand at the very start of the path: rfind
            // with position 0 tries no other place. So towers[0][0]* accepts towers[0][0][0]
            // however many indices follow, and the test need not fix the depth at which the path
            // stops.
            if (c.field.ends_with('*'))
                EXPECT_EQ(e.field().rfind(c.field.substr(0, c.field.size() - 1), 0), 0u) << e.field();
            else
                EXPECT_EQ(e.field(), c.field) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message.substr(0, 400);
            EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
            // The limit holds for the whole message, file name and field path included. Failure
            // output is cut to 400 characters so that a breach stays readable.
            EXPECT_LT(message.size(), 300u) << message.substr(0, 400);
        }
    }
}

TEST(LevelFile, AFileTooLargeIsRejectedBeforeItIsRead) {
    std::string folder = FileUtil::MakeTempDir("levels-test");
    std::string path = FileUtil::Join(folder, "Level 001.json");
    // 5 << 20 is 5,242,880 characters, five times the limit. The text also has an unknown
    // sortType, so getting the size message and not the unknown-name one shows that the size is
    // judged first.
    FileUtil::WriteAtomic(path, LevelWith(R"("sortType": ")" + std::string(5 << 20, 'x') + R"(")"));
    try {
        LevelFile::Load(path);
        ADD_FAILURE() << "accepted";
    } catch (const LevelFileError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 1048576 bytes"), std::string::npos) << e.what();
        EXPECT_LT(std::string(e.what()).size(), 300u);
    }
    FileUtil::RemoveAll(folder);
}

// Bad files stand before, between and after good ones, so one failure must neither end the loading
// nor shift the levels that follow.
TEST(LevelFile, EachBadFileCostsOnlyItsOwnPlace) {
    std::string assets = FileUtil::MakeTempDir("levels-test");
    std::string folder = FileUtil::Join(assets, "Resources/Prefab/Level");
    FileUtil::MakeDirs(folder);
    const std::pair<const char*, std::string> bad[] = {
        {"Level 001.json", LevelWith("", R"("DisBt2Floor": 1e999)")},
        {"Level 003.json", R"({"towers": )" + std::string(100000, '[') + "}"},
        {"Level 004.json", LevelWith(R"("ListEnemy": [{"HP": 18446744073709551611}])")},
    };
    for (auto& [name, text] : bad) FileUtil::WriteAtomic(FileUtil::Join(folder, name), text);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 002.json"), kGood);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 005.json"), kGood);
    TestWorld w(WorldOptions{.assetsDir = assets});

    auto levels = Resources::LoadAll("Prefab/Level");
    ASSERT_EQ(levels.size(), 5u);
    // Positions count from zero: 0, 2 and 3 are Level 001, 003 and 004.
    for (size_t empty : {0u, 2u, 3u}) EXPECT_EQ(levels[empty], nullptr) << empty;
    ASSERT_NE(levels[1], nullptr);
    EXPECT_EQ(levels[1]->name, "Level 002");
    ASSERT_NE(levels[4], nullptr);
    EXPECT_EQ(levels[4]->name, "Level 005");
    EXPECT_TRUE(
        w.log().Contains(LogType::Error, "Level 001.json: towers[1].DisBt2Floor: number out of range"));
    // Checks just the start of the path, because this text is both too deep and unclosed.
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 003.json: towers"));
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 004.json: towers[1].floorsList[0].ListEnemy[0].HP"));
    FileUtil::RemoveAll(assets);
}

TEST(LevelFile, ATextWithAByteOrderMarkLoads) {
    std::string folder = FileUtil::MakeTempDir("levels-test");
    std::string path = FileUtil::Join(folder, "Level 001.json");
    // These three bytes are the UTF-8 byte order mark. They are not part of JSON's grammar, so a
    // reader that did not skip them would refuse the sample.
    FileUtil::WriteAtomic(path, std::string("\xEF\xBB\xBF") + kGood);
    EXPECT_EQ(LevelFile::Load(path).playerHP, 10);
    FileUtil::RemoveAll(folder);
}
