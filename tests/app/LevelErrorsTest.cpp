// Kinds a level file may hold but that name nothing, and rooms whose things cannot be laid out,
// are errors of the level tool.

#include <gtest/gtest.h>

#include "game/battlefield/OccupantKind.h"
#include "levelrules/LevelTools.h"

namespace {

// Builds small levels as JSON text around one floor and checks which of them the level tool's
// error pass objects to. Level puts the floor under test first in the second tower, so messages
// about it start at towers[1].floorsList[0], and Weapon reuses Level to vary the bonus weapon's
// range. The table test parses each text and compares the single error expected, or none. The last
// test turns the same pass on the level files in the default folder and on generated levels, where
// an error is a failure.
std::string Level(const std::string& floor, const std::string& boss = R"({"HP": 0})",
                  const std::string& more = "") {
    // The extra fields land between playerHP and boss, so a non-empty value has to end with its
    // own comma, as Weapon's does.
    return R"({"playerHP": 5, )" + more + R"("boss": )" + boss +
           R"(, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{)" + floor +
           R"(}, {"princess": true}]}]})";
}

// Takes long long so that both ends of the 32-bit range, 2147483647 and -2147483648, can be
// written as plain numbers.
std::string Weapon(long long min, long long max) {
    return Level(R"("ListEnemy": [{"HP": 3}])", R"({"HP": 0})",
                 R"("weaponValueMin": )" + std::to_string(min) + R"(, "weaponValueMax": )" +
                     std::to_string(max) + ", ");
}

TEST(LevelErrors, KindsThatNameNothingAreErrorsNamingTheField) {
    struct Case {
        std::string json;
        std::string expected;  // empty: no error
    } cases[] = {
        {Level(R"("ListEnemy": [{"HP": 3, "enemiesPrefab": -5}])"),
         "towers[1].floorsList[0].ListEnemy[0].enemiesPrefab: -5 names no enemy (0 to " +
             std::to_string(OccupantKinds::EnemyKindCount() - 1) + ")"},
        {Level(R"("ListEnemy": [{"HP": 3}, {"HP": 3, "enemiesPrefab": 99999}])"),
         "towers[1].floorsList[0].ListEnemy[1].enemiesPrefab: 99999 names no enemy"},
        {Level(R"("ListEnemy": [{"HP": 3}], "ListObs": [{"HP": 2}], "sortType": 99)"),
         "towers[1].floorsList[0].sortType: 99 names no sort type (0 to 3)"},
        {Level(R"("ListEnemy": [{"HP": 3}])", R"({"HP": 20, "bossPrefab": 13})"),
         "boss.bossPrefab: 13 names no boss (0 to 12); the level has no boss"},
        // The bonus weapon is drawn from min up to max: none is, the other way round.
        {Weapon(9, 4), "weaponValueMin: 9 is above weaponValueMax 4"},
        {Weapon(2147483647, -2147483648LL), "weaponValueMin: 2147483647 is above weaponValueMax -2147483648"},
        {Weapon(4, 4), ""},
        {Weapon(9, 0), ""},
        {Level(R"("ListEnemy": [{"HP": 3, "enemiesPrefab": "FourArm"}], "sortType": "OEO")",
               R"({"HP": 20, "bossPrefab": "SnackeGuy"})"),
         ""},
        // A room the layout has no row for draws its things in one spot; beside one guard, or
        // alone, a bonus room's three stand apart.
        {Level(R"("levelBonusChest": true, "ListEnemy": [{"HP": 3}, {"HP": 4}])"),
         "towers[1].floorsList[0]: the room has no layout for 3 bonus chests and 2 occupants"},
        {Level(R"("levelBonusPrincess": true, "ListObs": [{"HP": 2}], "locked": true)"),
         "towers[1].floorsList[0]: the room has no layout for 3 bonus princesses, an occupant and a gate"},
        {Level(R"("levelBonusChest": true, "key": true)"),
         "towers[1].floorsList[0]: the room has no layout for 3 bonus chests and an occupant"},
        {Level(R"("levelBonusChest": true, "princess": true)"),
         "towers[1].floorsList[0]: the room has no layout for 3 bonus chests and a goal"},
        {Level(R"("levelBonusChest": true, "ListEnemy": [{"HP": 3}])"), ""},
        {Level(R"("levelBonusPrincess": true)"), ""},
        {Level(R"("ListEnemy": [{"HP": 3, "enemiesPrefab": 13}], "sortType": 3)",
               R"({"HP": 20, "bossPrefab": 12})"),
         ""},
    };
    // Each text has to get through LevelFile::Parse first: a kind such as -5 or 99999 is read as
    // it stands and reported only by Errors.
    for (auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto errors = LevelTools::Errors(LevelFile::Parse(c.json, "Level 001.json"));
        if (c.expected.empty()) {
            // The message is built only when the check fails, so front() is not called on an empty
            // list.
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            // Exactly one error: a bad kind must not bring a second complaint with it. The
            // assertion also stops the test before errors[0] is read from an empty list.
            ASSERT_EQ(errors.size(), 1u);
            // Compares the start only, so the 99999 case can leave out the range that follows
            // "names no enemy".
            EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
        }
    }
}

TEST(LevelErrors, NoShippedOrGeneratedLevelHasOne) {
    for (auto& file : LevelFile::ListFolder(LevelFile::DefaultFolder())) {
        auto errors = LevelTools::Errors(LevelFile::Load(file));
        EXPECT_TRUE(errors.empty()) << file << ": " << errors.front();
    }
    // Fixed seeds keep a failure repeatable.
    for (uint64_t seed : {1u, 2u, 3u})
        EXPECT_TRUE(LevelTools::Errors(LevelTools::Generate(seed, 3, 4)).empty());
}

}  // namespace
