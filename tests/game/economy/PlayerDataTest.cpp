/*
 * Runs DataManager against a real player.txt in the data folder and checks what Load and Save
 * leave in three places: the record in memory, the bytes on disk and the log. Each case starts its
 * own TestWorld, puts a file in place if it needs one, and then loads, since Load is what turns
 * the file into a record. Expected saves are built by editing kFreshRecord, so a change to the
 * record's members or their order shows up here. Files that are damaged in whole or in part must
 * also leave a backup beside the original, and a save may replace the original once that copy
 * exists. The cases count backups from zero, so they depend on a new world starting without those
 * of the one before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/economy/DataManager.h"
#include "platform/FileUtil.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/EconomyTestKit.h"

using namespace economy_test;
namespace fs = std::filesystem;

namespace {

// Needs a live TestWorld, which the tests declare first. Nothing is loaded yet: Data() stays null
// until the test calls Load.
DataManager* MakeDataManager() {
    return GameObject::Create("Data")->AddComponent<DataManager>();
}

// Files beside player.txt whose names start with "player.txt.bad-".
std::vector<std::string> Backups() {
    // Full paths are returned, so a result can go straight to FileUtil::ReadText or be matched
    // against the path in the log. Directory order is unspecified, so index the result only after
    // checking that it holds one entry.
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(Application::persistentDataPath()))
        if (entry.path().filename().string().starts_with("player.txt.bad-"))
            found.push_back(entry.path().string());
    return found;
}

}  // namespace

TEST(PlayerData, FreshInstallCreatesAnEmptyFileAndSavesEveryMemberInOrder) {
    TestWorld w;
    DataManager* data = MakeDataManager();
    EXPECT_EQ(data->Data(), nullptr) << "no record before the first load";
    EXPECT_EQ(data->GetFilePath("player.txt"), Application::persistentDataPath() + "/player.txt");

    data->Load();
    EXPECT_EQ(w.log().Count("File not found"), 1);
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "File not found"));
    EXPECT_EQ(PlayerFile(), "") << "the first load leaves an empty file";
    // Good only until the next Load, which puts a new record in place of this one. Nothing here
    // shares ownership of the old record, so the reference must not be used after that.
    const UserData& record = *data->Data();
    EXPECT_EQ(record.coin, 0);
    EXPECT_EQ(record.gem, 0);
    EXPECT_EQ(record.currentLevel + record.currentHeadItemsID + record.currentSkinItemsID +
                  record.currentWeaponItemsID,
              0);
    EXPECT_FALSE(record.skinEquip.has_value());
    EXPECT_TRUE(record.unlockedHeadItemsID.empty() && record.unlockedSkinItemsID.empty() &&
                record.unlockedWeaponItemsID.empty() && record.unlockChallengeID.empty());
    EXPECT_FALSE(record.isRemoveAds);

    data->Save();
    EXPECT_EQ(PlayerFile(), kFreshRecord) << "compact, every member, table order, no byte-order mark";

    // Without this the warning from the first load would still be counted, and the check below
    // could not tell that the second load found the file.
    w.log().Clear();
    data->Load();
    EXPECT_EQ(w.log().Count("File not found"), 0);
    ASSERT_TRUE(data->Data()->skinEquip.has_value()) << "an absent name is saved as \"\" and reads back so";
    EXPECT_EQ(*data->Data()->skinEquip, "");
}

// Each row is loaded and saved again, so one comparison covers both the members the file names and
// the defaults of those it leaves out.
TEST(PlayerData, LoadOverlaysTheFileOntoAFreshRecord) {
    struct Case {
        const char* what;
        std::string file;
        std::string savedAfter;  // what the next save writes
    };
    // With edits the first match in kFreshRecord, so short patterns must hit the right member:
    // "false}" is isRemoveAds because it comes last, and "[],\"unlockedSkin" is the head item list
    // because it stands just before the skin list. In the float row -3e2 is a whole number and is
    // saved as -300. In the unknown members row the coin inside "nested" must not replace the
    // outer 5.
    const std::vector<Case> cases = {
        {"only coin", R"({"coin":250})", With({{"\"coin\":0", "\"coin\":250"}})},
        {"keys in any order, with white space", "{ \"isRemoveAds\" : true,\n \"gem\": 3, \"coin\" : -2 }\n",
         With({{"\"coin\":0", "\"coin\":-2"}, {"\"gem\":0", "\"gem\":3"}, {"false}", "true}"}})},
        {"a byte-order mark is honoured", "\xEF\xBB\xBF{\"currentLevel\":7}",
         With({{"Level\":0", "Level\":7"}})},
        {"unknown members are dropped",
         R"({"coin":5,"hat":"red","nested":{"coin":99},"skinEquip":"Skin_Sword3"})",
         With({{"\"coin\":0", "\"coin\":5"}, {"\"skinEquip\":\"\"", "\"skinEquip\":\"Skin_Sword3\""}})},
        {"a list replaces the whole list", R"({"unlockedWeaponItemsID":[3,1,3],"unlockChallengeID":[-1]})",
         With({{"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[3,1,3]"},
               {"\"unlockChallengeID\":[]", "\"unlockChallengeID\":[-1]"}})},
        {"whole numbers written as floats", R"({"coin":250.0,"gem":-3e2,"unlockedWeaponItemsID":[2.0]})",
         With({{"\"coin\":0", "\"coin\":250"},
               {"\"gem\":0", "\"gem\":-300"},
               {"\"unlockedWeaponItemsID\":[]", "\"unlockedWeaponItemsID\":[2]"}})},
        {"32-bit limits", R"({"coin":2147483647,"gem":-2147483648})",
         With({{"\"coin\":0", "\"coin\":2147483647"}, {"\"gem\":0", "\"gem\":-2147483648"}})},
        {"a record of our own reads back whole",
         With({{"\"gem\":0", "\"gem\":12"}, {"[],\"unlockedSkin", "[4,5],\"unlockedSkin"}}),
         With({{"\"gem\":0", "\"gem\":12"}, {"[],\"unlockedSkin", "[4,5],\"unlockedSkin"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        WritePlayerFile(c.file);
        DataManager* data = MakeDataManager();
        data->Load();
        // Checked before the save, so an entry here can only come from setting up the world or
        // from the load.
        EXPECT_EQ(w.log().Entries().size(), 0u) << "a good file loads without a message";
        data->Save();
        EXPECT_EQ(PlayerFile(), c.savedAfter);
        EXPECT_TRUE(Backups().empty());
    }
}

// The table above compares saved text, where an absent skin and an empty one both appear as "".
// Only the record in memory can tell them apart, so it is checked here.
TEST(PlayerData, OnlyCoinKeepsEveryOtherDefaultAndTheSkinAbsent) {
    TestWorld w;
    WritePlayerFile(R"({"coin":250})");
    DataManager* data = MakeDataManager();
    data->Load();
    EXPECT_EQ(data->Data()->coin, 250);
    EXPECT_EQ(data->Data()->gem, 0);
    EXPECT_FALSE(data->Data()->skinEquip.has_value());
}

TEST(PlayerData, EmptyFileGivesDefaultsWithoutAMessage) {
    // A byte-order mark alone is an empty text too.
    for (const std::string text : {"", "\xEF\xBB\xBF"}) {
        // The size, 0 or 3, tells the two cases apart in a failure message, where the mark itself
        // would not be visible.
        SCOPED_TRACE(text.size());
        TestWorld w;
        WritePlayerFile(text);
        DataManager* data = MakeDataManager();
        EXPECT_EQ(data->ReadFromFIle("player.txt"), "");
        data->Load();
        EXPECT_TRUE(w.log().Entries().empty());
        EXPECT_EQ(data->Data()->coin, 0);
        EXPECT_FALSE(data->Data()->skinEquip.has_value());
        EXPECT_TRUE(Backups().empty());
    }
}

// Reading and writing are not symmetric: a mark is taken off on the way in, but none is put on the
// way out. The two bytes C3 A9 are one accented letter in UTF-8 and must reach the disk unchanged.
TEST(PlayerData, ReadFromFileReturnsTheTextWithoutItsByteOrderMark) {
    TestWorld w;
    WritePlayerFile("\xEF\xBB\xBF{\"coin\":3}");
    DataManager* data = MakeDataManager();
    EXPECT_EQ(data->ReadFromFIle("player.txt"), R"({"coin":3})");
    EXPECT_TRUE(data->WriteToFile("other.txt", "caf\xC3\xA9"));
    EXPECT_EQ(FileUtil::ReadText(Application::persistentDataPath() + "/other.txt"), "caf\xC3\xA9")
        << "written as given, no mark added";
}

TEST(PlayerData, EachLoadMakesANewRecordAndOldHoldersKeepTheOldOne) {
    TestWorld w;
    WritePlayerFile(R"({"coin":1})");
    DataManager* data = MakeDataManager();
    data->Load();
    // Holding the pointer keeps the old record alive across the reload. The new record therefore
    // cannot get the same address, which makes the pointer comparison below reliable.
    std::shared_ptr<UserData> before = data->Data();
    before->coin = 40;
    data->Load();
    EXPECT_NE(data->Data(), before);
    EXPECT_EQ(data->Data()->coin, 1) << "the reload reads the file, not the record in memory";
    EXPECT_EQ(before->coin, 40);
}

TEST(PlayerData, PauseSavesAndResumeDoesNot) {
    TestWorld w;
    DataManager* data = MakeDataManager();
    data->Load();
    // Changed in memory with no call to Save, so a 9 in the file can only have been written by the
    // pause.
    data->Data()->coin = 9;
    w->SetApplicationPaused(true);
    EXPECT_EQ(PlayerFile(), With({{"\"coin\":0", "\"coin\":9"}}));

    // A new value makes an unwanted save visible: if resuming wrote the record, the file would
    // hold 10 instead of 9.
    data->Data()->coin = 10;
    w->SetApplicationPaused(false);
    EXPECT_EQ(PlayerFile(), With({{"\"coin\":0", "\"coin\":9"}}));
}

TEST(PlayerData, SaveBeforeAnyLoadLeavesTheFileAlone) {
    TestWorld w;
    WritePlayerFile(R"({"coin":77})");
    // The returned pointer is not needed: the object lives in the world and gets the pause from
    // there. With no record loaded, a save has nothing true to write and would replace the
    // player's 77 coins.
    MakeDataManager();
    w->SetApplicationPaused(true);
    EXPECT_EQ(PlayerFile(), R"({"coin":77})");
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "Player data not saved: it was never loaded"));
}

TEST(PlayerData, DamagedFileIsKeptAsideAndTheGameGoesOnWithDefaults) {
    // These fail as a whole, so no member is taken from them. They are either not valid JSON
    // (plain words, a missing brace, a bad byte sequence) or valid JSON whose outermost value is
    // not an object.
    const std::vector<std::string> damaged = {
        "not json at all",
        R"({"coin":5)",
        "[1,2,3]",
        R"("player")",
        "42",
        "\xEF\xBB\xBFnull",
        std::string("{\"skinEquip\":\"\xC3\x28\"}"),  // broken UTF-8
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        TestWorld w;
        WritePlayerFile(text);
        DataManager* data = MakeDataManager();
        data->Load();

        auto backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(FileUtil::ReadText(backups[0]), text) << "the backup is byte for byte what was there";
        EXPECT_EQ(PlayerFile(), text) << "loading never changes the file";
        EXPECT_TRUE(w.log().Contains(LogType::Error, "Player data file " + PlayerPath() + " is damaged"));
        EXPECT_TRUE(w.log().Contains(LogType::Error, "kept as " + backups[0]));
        EXPECT_EQ(data->Data()->coin, 0);
        EXPECT_FALSE(data->Data()->skinEquip.has_value());

        // With a copy kept aside, the damaged file may be replaced. The backup is read again
        // afterwards to show that the save did not touch it.
        data->Save();
        EXPECT_EQ(PlayerFile(), kFreshRecord);
        EXPECT_EQ(FileUtil::ReadText(backups[0]), text);
    }
}

// Unlike the damaged files above, these parse as objects, so the loss is limited to the bad
// member, which keeps its default while the others are read.
TEST(PlayerData, MembersOfTheWrongTypeAreNamedAndSkippedAndTheFileKept) {
    struct Case {
        std::string file;
        std::string field;
        std::string value;
        std::string savedAfter;
    };
    // The large numbers guard against silent narrowing to 32 bits: 4294967296 would become 0,
    // which looks just like the default, and 3000000000 would become -1294967296. 2147483648.0 is
    // one past the limit. A list with one bad element is refused whole, so the 1 in [1,"2"] is not
    // kept, and the number 1 does not count as true.
    const std::vector<Case> cases = {
        {R"({"coin":"lots","gem":7})", "coin", R"("lots")", With({{"\"gem\":0", "\"gem\":7"}})},
        {R"({"coin":4294967296,"gem":1})", "coin", "4294967296", With({{"\"gem\":0", "\"gem\":1"}})},
        {R"({"coin":3000000000,"gem":1})", "coin", "3000000000", With({{"\"gem\":0", "\"gem\":1"}})},
        {R"({"coin":2147483648.0,"gem":1})", "coin", "2147483648.0", With({{"\"gem\":0", "\"gem\":1"}})},
        {R"({"coin":1e300,"gem":1})", "coin", "1e+300", With({{"\"gem\":0", "\"gem\":1"}})},
        {R"({"gem":2.5})", "gem", "2.5", kFreshRecord},
        {R"({"unlockedHeadItemsID":[1,"2"],"coin":3})", "unlockedHeadItemsID", R"([1,"2"])",
         With({{"\"coin\":0", "\"coin\":3"}})},
        {R"({"isRemoveAds":1})", "isRemoveAds", "1", kFreshRecord},
        {R"({"skinEquip":5})", "skinEquip", "5", kFreshRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestWorld w;
        WritePlayerFile(c.file);
        DataManager* data = MakeDataManager();
        data->Load();
        // The error must name the file, the member and the refused value. The value is printed
        // from its parsed form, which is why 1e300 is expected as 1e+300.
        EXPECT_TRUE(w.log().Contains(LogType::Error,
                                     PlayerPath() + ": member \"" + c.field + "\" has the value " + c.value));
        auto backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(FileUtil::ReadText(backups[0]), c.file);
        data->Save();
        EXPECT_EQ(PlayerFile(), c.savedAfter) << "the members that were good are kept";
    }
}

namespace {

// `utf8` (ASCII and two-byte sequences only) as UTF-16 with its byte-order mark.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Plain char may be signed, and without the cast a byte such as C3 would turn into a huge
        // unsigned value.
        unsigned c = static_cast<unsigned char>(utf8[i]);
        // Joins a two-byte sequence into one code point and steps over its second byte. For C3 A9
        // that is (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC0)
            c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        // The braces build a string from exactly two chars, so the zero high byte of an ASCII
        // letter is kept. 0xE9 becomes 00 E9 in big endian and E9 00 in little endian.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

TEST(PlayerData, AFileWithAUtf16MarkIsReadInThatEncoding) {
    const std::string utf8 = "{\"coin\":250,\"skinEquip\":\"Skin_Caf\xC3\xA9\",\"gem\":2}";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        TestWorld w;
        WritePlayerFile(Utf16(utf8, bigEndian));
        DataManager* data = MakeDataManager();
        // The text comes back as UTF-8 without its mark, whichever byte order the file used, so
        // the parser sees the same input in both rounds.
        EXPECT_EQ(data->ReadFromFIle("player.txt"), utf8);
        data->Load();
        EXPECT_EQ(data->Data()->coin, 250);
        EXPECT_EQ(data->Data()->gem, 2);
        EXPECT_EQ(data->Data()->skinEquip.value_or(""), "Skin_Caf\xC3\xA9");
        EXPECT_TRUE(w.log().Entries().empty());
        EXPECT_TRUE(Backups().empty());
    }
}

TEST(PlayerData, ADeepOrHugeValueIsNeitherFollowedNorShownWhole) {
    // Brackets are balanced, so depth is the only thing wrong with this value. The row with 8
    // levels is below the limit of 16 and is reported as an ordinary wrong type with its value
    // shown.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* what;
        std::string file;
        std::string logged;  // in the error, which stays short
        int coin;
    } cases[] = {
        {"a known member 100,000 deep", R"({"gem":4,"coin":)" + deep + "}", "nested deeper than 16 levels",
         0},
        {"a known member a few levels deep", R"({"gem":4,"coin":[[[[[[[[1]]]]]]]]})",
         R"(member "coin" has the value [[[[[[[[1]]]]]]]], expected)", 0},
        {"a huge string", R"({"gem":4,"coin":")" + std::string(300000, '7') + "\"}",
         R"(member "coin" has the value "7777)", 0},
        {"a huge number", R"({"gem":4,"coin":)" + std::string(300000, '7') + "}", "number out of range: 7777",
         0},
    };
    for (const auto& c : cases) {
        // The description is traced and not the file, which can be 300,000 characters long.
        SCOPED_TRACE(c.what);
        TestWorld w;
        WritePlayerFile(c.file);
        DataManager* data = MakeDataManager();
        data->Load();
        EXPECT_EQ(data->Data()->coin, c.coin);
        ASSERT_EQ(Backups().size(), 1u) << "kept aside";
        EXPECT_EQ(FileUtil::ReadText(Backups()[0]), c.file);
        bool found = false;
        for (const auto& entry : w.log().Entries()) {
            // Applies to each entry and not just the expected error, so a long value cannot slip
            // into another message. On failure the text is cut for the same reason.
            EXPECT_LT(entry.message.size(), 400u) << entry.message.substr(0, 400);
            found = found || entry.message.find(c.logged) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.logged;
        data->Save();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check on coin and leaves the other members open.
        EXPECT_EQ(PlayerFile().rfind("{\"coin\":0,", 0), 0u) << "the game goes on and saves";
    }
}

TEST(PlayerData, ADamagedFileIsKeptAsideOncePerContent) {
    TestWorld w;
    WritePlayerFile("not json");
    // Two managers read the same file, so sharing one backup cannot rest on something a single
    // manager remembers.
    DataManager* wallet = MakeDataManager();
    DataManager* levels = MakeDataManager();
    wallet->Load();
    levels->Load();
    wallet->Load();
    auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u) << "loads of the same damaged file share one backup";
    EXPECT_EQ(w.log().Count("kept as " + backups[0]), 3) << "each load says where it is";

    // This file parses but has a bad member, so both kinds of damage are covered. It is loaded
    // twice and must add one backup, not two.
    WritePlayerFile(R"({"coin":"other damage"})");
    levels->Load();
    levels->Load();
    EXPECT_EQ(Backups().size(), 2u) << "a new damaged content is kept too";
}

namespace {
// Returning false makes the step fail. The name is compared as a std::string because comparing two
// char pointers would compare addresses.
bool FailWrites(const char* step) {
    return std::string(step) != "write";
}
}  // namespace

// The only copy of a player's record is never moved away. When no copy of a damaged record can
// be kept (a full disk) or it cannot be read at all, it stays where it is and is not saved over
// this run: the good members are played with, and the next start finds the record as it was.
TEST(PlayerData, ARecordThatCannotBeKeptAsideStaysInPlaceAndIsNotSavedOver) {
    struct Case {
        const char* what;
        bool folderInPlace;  // else a record with one bad member, on a disk where writes fail
        int coinInPlay;
    };
    const std::string record = R"({"coin":250,"gem":"lots","unlockedWeaponItemsID":[2]})";
    for (const Case& c : {Case{"one bad member on a full disk", false, 250},
                          Case{"unreadable (a folder in its place)", true, 0}}) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        // A folder named player.txt exists but cannot be read as a file, so there is no content to
        // copy or to take members from.
        if (c.folderInPlace)
            ASSERT_TRUE(FileUtil::MakeDirs(PlayerPath() + "/inside"));
        else
            WritePlayerFile(record);
        DataManager* data = MakeDataManager();
        // Switched on after the record is in place, so the test's own write succeeds and the
        // failure falls on the load's attempt to keep a copy.
        if (!c.folderInPlace)
            FileUtil::SetFaultHook(&FailWrites);
        data->Load();
        // The hook is global and would outlast this case. With writes working again, an unchanged
        // file below shows that the save was held back and did not merely fail.
        FileUtil::SetFaultHook(nullptr);

        EXPECT_TRUE(Backups().empty());
        EXPECT_TRUE(w.log().Contains(LogType::Error, "left in place and not written over this session"));
        EXPECT_EQ(data->Data()->coin, c.coinInPlay) << "the good members are played with";
        ASSERT_EQ(w->dataProblems().size(), 1u) << "the player is told";
        EXPECT_TRUE(w->dataProblems()[0].notSaved);

        // The record now differs from the file, and both ways of saving are tried: the direct call
        // and the pause.
        data->Data()->coin += 10;
        data->Save();
        w->SetApplicationPaused(true);
        if (c.folderInPlace) {
            EXPECT_TRUE(FileUtil::Exists(PlayerPath() + "/inside")) << "never moved away";
            continue;
        }
        EXPECT_EQ(PlayerFile(), record) << "never moved away nor saved over";
        data->Load();  // the disk has room again: now a copy is kept and play goes on
        // Back to 250 and not 260, because the reload reads the file and the 10 coins added in
        // memory were never written.
        EXPECT_EQ(data->Data()->coin, 250);
        EXPECT_EQ(data->Data()->unlockedWeaponItemsID, std::vector<int32_t>{2});
        ASSERT_EQ(Backups().size(), 1u);
        EXPECT_EQ(FileUtil::ReadText(Backups()[0]), record);
        data->Data()->coin += 10;
        data->Save();
        EXPECT_EQ(PlayerFile().rfind("{\"coin\":260,", 0), 0u) << "saved again once the copy is safe";
    }
}
