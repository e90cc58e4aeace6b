/*
 * Covers scene loading, the preference store, atomic file writes and the Resources lookups. A
 * preference test plays several runs of the game by opening one TestWorld after another on the
 * same folder, so what a later one reads must have reached the disk. A world holds its folder
 * while it lives, which is why the earlier ones sit in inner blocks. Disk faults come from hook
 * functions given to FileUtil, which see the name of a step and decide whether it goes on; a test
 * that sets one must clear it again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "platform/World.h"
#include "tests/common/TestWorld.h"

namespace {

// seenInAwake starts at -1 so that an Awake that did not run can be told from one that saw the
// field still at 0.
struct Marker : Behaviour<Marker> {
    int awoken = 0;
    int setBeforeAwake = 0;
    int seenInAwake = -1;
    void Awake() override {
        ++awoken;
        seenInAwake = setBeforeAwake;
    }
};

void AddTestScenes(World& w) {
    // The function is kept under the scene's name and run when that scene loads. Awake has to wait
    // until it has finished, or the marker would see 0 instead of 5.
    w.AddScene("First", [] {
        GameObject* o = GameObject::Create("first object");
        auto* m = o->AddComponent<Marker>();
        m->setBeforeAwake = 5;  // scene data is in place before Awake
    });
    w.AddScene("Second", [] { GameObject::Create("second object"); });
}

}  // namespace

TEST(Scenes, LoadReplacesTheSceneButKeepsObjectsMarkedToStay) {
    TestWorld w;
    AddTestScenes(*w);
    // LoadSceneNow acts at once, whereas LoadScene below files a request that the next Step
    // carries out.
    w->LoadSceneNow("First");
    EXPECT_EQ(w->activeSceneName(), "First");
    auto* marker = FindObjectOfType<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->seenInAwake, 5);
    GameObject* keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper);

    SceneManager::LoadScene("Second");
    EXPECT_NE(GameObject::Find("first object"), nullptr) << "loads at the start of the next frame";
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Second");
    EXPECT_EQ(GameObject::Find("first object"), nullptr);
    EXPECT_NE(GameObject::Find("second object"), nullptr);
    EXPECT_EQ(GameObject::Find("keeper"), keeper);

    // An unknown name is reported in the log by the call itself, without waiting for a Step.
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Scene 'Nowhere' couldn't be loaded"));
}

namespace {
// Single-instance, the way the game's holders are: the first one to wake stays the instance.
struct Holder : Behaviour<Holder> {
    // A Ref reads as none once its target is destroyed, so the next Holder can claim the place. A
    // raw pointer would stay set and block it.
    static inline Ref<Holder> Instance;
    void Awake() override {
        if (!Instance)
            Instance = this;
    }
};
}  // namespace

TEST(Scenes, AReloadedSceneTakesOverTheInstancesOfTheOneItReplaces) {
    TestWorld w;
    w->AddScene("WithHolder", [] { GameObject::Create("holder")->AddComponent<Holder>(); });
    w->LoadSceneNow("WithHolder");
    Holder* first = Holder::Instance.get();
    ASSERT_NE(first, nullptr);
    // Loading the same scene again is the hard case. Were the new Holder to wake before the old
    // one was gone, it would find Instance taken and step back, and Instance would then read as
    // none.
    w->LoadSceneNow("WithHolder");
    EXPECT_NE(Holder::Instance.get(), nullptr) << "the leaving scene is gone before the new one wakes";
    EXPECT_EQ(Holder::Instance.get(), FindObjectOfType<Holder>());
}

TEST(Scenes, AsyncLoadReportsProgressThenDone) {
    TestWorld w;
    AddTestScenes(*w);
    auto op = w->RequestSceneAsync("Second", 4);
    std::vector<float> progress;
    while (!op->isDone()) {
        w->Step();
        progress.push_back(op->progress());
        // Bounds the loop, so a load that does not finish fails the test instead of hanging it.
        ASSERT_LT(progress.size(), 10u);
    }
    // Progress may stand still but not go back, and it must be at exactly 1 when isDone turns
    // true.
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.size(), 1u);
    EXPECT_EQ(w->activeSceneName(), "Second");
}

TEST(PlayerPrefs, PersistsTypedValuesAcrossRunsAndFlushesOnPauseAndQuit) {
    std::string dir = FileUtil::MakeTempDir("prefs-test");
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        PlayerPrefs::SetInt("Level", 3);
        PlayerPrefs::SetFloat("StartTime", 1.5f);
        PlayerPrefs::SetString("name", "héros");
        EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetInt("StartTime", -1), -1) << "a float is not an int";
        // This world ends without Quit, so the values found by the second run were saved by the
        // pause alone.
        w->SetApplicationPaused(true);
    }
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 3);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("StartTime"), 1.5f);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "héros");
        PlayerPrefs::DeleteKey("Level");
        PlayerPrefs::SetInt("muted", 1);
        // Quit has to save the removal of "Level" as well as the new key.
        w->Quit();
    }
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
        EXPECT_EQ(PlayerPrefs::GetInt("muted"), 1);
        PlayerPrefs::SetInt("unsaved", 1);  // never flushed: gone next run
    }
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
    }
    FileUtil::RemoveAll(dir);
}

TEST(PlayerPrefs, AFileThatIsNoJsonIsKeptAsideAndTheStoreStartsEmpty) {
    std::string dir = FileUtil::MakeTempDir("prefs-test");
    // Written before the world exists, because the store is loaded while the world is being
    // constructed.
    ASSERT_TRUE(FileUtil::WriteAtomic(FileUtil::Join(dir, "settings.json"), "{not json").empty());
    TestWorld w(WorldOptions{.dataDir = dir});
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    EXPECT_TRUE(w.log().Contains(LogType::Error, "is damaged"));
    int backups = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("settings.json.bad-") == 0)
            ++backups;
    EXPECT_EQ(backups, 1);
    FileUtil::RemoveAll(dir);
}

namespace {

std::vector<std::string> SettingsBackups(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with("settings.json.bad-"))
            found.push_back(e.path().string());
    return found;
}

// `ascii` as UTF-16 little endian with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // The braces build a two-character string, zero byte included: '{' becomes 7B 00. This holds
    // for ASCII, where the high byte is zero.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

}  // namespace

// One bad entry costs that entry only: every good one is kept, each section is read on its own,
// a number outside its type's range is damage (never wrapped, never cast), and a damaged file is
// copied aside byte for byte before anything is saved over it.
TEST(PlayerPrefs, ADamagedFileKeepsItsGoodEntriesAndACopy) {
    // Placed after the damage in the rows that use it, so finding this entry shows that reading
    // went on past the bad part.
    const std::string good = R"("strings":{"pref_id":"abc"})";
    struct Case {
        const char* what;
        std::string file;
        int level;          // GetInt("Level", -1)
        const char* error;  // in the log when the file is damaged; null when it is not
    };
    // An int entry may be written as 7.0 but must be whole and fit 32 bits. 3000000000 is above
    // 2147483647; 4294967296 is 2^32, which would wrap to a harmless-looking 0; 1e300 fits a
    // double but not a float, whose largest value is about 3.4e38. The rows with a byte-order mark
    // are readable stores, not damaged ones.
    const std::vector<Case> cases = {
        {"a whole store", R"({"ints":{"Level":5},"floats":{"t":1.5},)" + good + "}", 5, nullptr},
        {"a missing section", R"({"ints":{"Level":5},)" + good + "}", 5, nullptr},
        {"a UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         R"({"ints":{"Level":5},)" +
             good + "}",
         5, nullptr},
        {"a UTF-16 byte-order mark", Utf16Le(R"({"ints":{"Level":5},)" + good + "}"), 5, nullptr},
        {"a whole number written as a float", R"({"ints":{"Level":7.0},)" + good + "}", 7, nullptr},
        {"the key under every section",
         R"({"ints":{"Level":5},"floats":{"Level":2.5},"strings":{"Level":"x","pref_id":"abc"}})", 5,
         nullptr},
        {"one wrong-typed value", R"({"ints":{"Level":5,"muted":"yes"},)" + good + "}", 5,
         "\"ints\".\"muted\" has the value \"yes\""},
        {"a section of the wrong kind", R"({"ints":{"Level":5},"floats":[1],)" + good + "}", 5,
         "section \"floats\""},
        {"past 32 bits", R"({"ints":{"Level":3000000000},)" + good + "}", -1,
         "\"ints\".\"Level\" has the value 3000000000"},
        {"2^32", R"({"ints":{"Level":4294967296},)" + good + "}", -1, "\"Level\" has the value 4294967296"},
        {"far past any int", R"({"ints":{"Level":1e300},)" + good + "}", -1,
         "\"Level\" has the value 1e+300"},
        {"a fraction", R"({"ints":{"Level":2.5},)" + good + "}", -1, "\"Level\" has the value 2.5"},
        {"past any float", R"({"ints":{"Level":5},"floats":{"t":1e300},)" + good + "}", 5,
         "\"floats\".\"t\" has the value 1e+300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = FileUtil::MakeTempDir("prefs-test");
        const std::string path = FileUtil::Join(dir, "settings.json");
        ASSERT_TRUE(FileUtil::WriteAtomic(path, c.file).empty());
        {
            TestWorld w(WorldOptions{.dataDir = dir});
            EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), c.level);
            EXPECT_EQ(PlayerPrefs::GetString("pref_id"), "abc") << "a good entry is kept";
            auto backups = SettingsBackups(dir);
            if (c.error) {
                EXPECT_TRUE(w.log().Contains(LogType::Error, c.error));
                ASSERT_EQ(backups.size(), 1u);
                EXPECT_EQ(FileUtil::ReadText(backups[0]), c.file)
                    << "the copy is byte for byte what was there";
                EXPECT_TRUE(w.log().Contains(LogType::Error, "kept as " + backups[0]));
                ASSERT_EQ(w->dataProblems().size(), 1u) << "the player is told";
                // With a copy kept, the store may be saved over, so the problem is not marked as
                // unsaved.
                EXPECT_FALSE(w->dataProblems()[0].notSaved);
            } else {
                EXPECT_TRUE(w.log().Entries().empty());
                EXPECT_TRUE(backups.empty());
                EXPECT_TRUE(w->dataProblems().empty());
            }
            // Gives Quit something to write, so that the next world reads a rewritten file without
            // the bad entries. In the row where "muted" was the bad entry, this puts a good one in
            // its place.
            PlayerPrefs::SetInt("muted", 1);
            w->Quit();
        }
        TestWorld next(WorldOptions{.dataDir = dir});
        EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), c.level) << "what was read is what is saved";
        EXPECT_EQ(PlayerPrefs::GetString("pref_id"), "abc");
        EXPECT_TRUE(next.log().Entries().empty()) << "the saved store is whole";
        FileUtil::RemoveAll(dir);
    }
}

TEST(PlayerPrefs, AKeyReadAsOneTypeIsNotShadowedByTheOthers) {
    std::string dir = FileUtil::MakeTempDir("prefs-test");
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        PlayerPrefs::SetString("Level", "old");
        // The int takes the key over from the string. Were both kept, the file would hold "Level"
        // in two sections and the old text would come back with the next run.
        PlayerPrefs::SetInt("Level", 4);
        EXPECT_EQ(PlayerPrefs::GetString("Level", "none"), "none") << "setting a key replaces it whole";
        w->Quit();
    }
    TestWorld w(WorldOptions{.dataDir = dir});
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("Level", "none"), "none");
    FileUtil::RemoveAll(dir);
}

namespace {
// True lets a step go on and false makes it fail, so the steps other than "write" still work as
// usual.
bool FailWrites(const char* step) {
    return std::string(step) != "write";
}
}  // namespace

// A store that could not be read, or a damaged one no copy of which could be kept (a full
// disk), stays exactly as it was: the run goes on with what could be read, says so once, and
// never saves over it.
TEST(PlayerPrefs, AStoreThatCannotBeKeptIsNeverSavedOver) {
    struct Case {
        const char* what;
        bool folderInPlace;  // else a damaged file, with every write failing during the load
        const char* logged;
    };
    for (const Case& c : {Case{"unreadable (a folder in its place)", true, "could not be read"},
                          Case{"damaged on a full disk", false, "no copy could be kept"}}) {
        SCOPED_TRACE(c.what);
        std::string dir = FileUtil::MakeTempDir("prefs-test");
        const std::string path = FileUtil::Join(dir, "settings.json");
        const std::string damaged = R"({"ints":{"Level":12,"muted":"yes"},"floats":{},"strings":{}})";
        // A folder with something in it cannot be read as a file, nor be replaced by renaming a
        // file over it.
        if (c.folderInPlace)
            ASSERT_TRUE(FileUtil::MakeDirs(FileUtil::Join(path, "inside")));
        else
            ASSERT_TRUE(FileUtil::WriteAtomic(path, damaged).empty());
        {
            // Set before the world is built, since loading and the attempt at a copy happen in its
            // constructor. It is cleared right after, so for the damaged file the saves further
            // down could succeed: that they do not happen is the store's own decision, not the
            // fault's.
            if (!c.folderInPlace)
                FileUtil::SetFaultHook(&FailWrites);
            TestWorld w(WorldOptions{.dataDir = dir});
            FileUtil::SetFaultHook(nullptr);
            EXPECT_TRUE(w.log().Contains(LogType::Error, c.logged));
            EXPECT_EQ(PlayerPrefs::GetInt("Level"), c.folderInPlace ? 0 : 12) << "what could be read is used";
            ASSERT_EQ(w->dataProblems().size(), 1u);
            EXPECT_EQ(w->dataProblems()[0].file, path);
            // Set here, unlike for a damaged file that was copied aside: changes made in this run
            // will not reach the disk.
            EXPECT_TRUE(w->dataProblems()[0].notSaved);
            PlayerPrefs::SetInt("Level", 13);
            // Flush, pause and Quit each give the store a chance to save; Flush reports the
            // refusal, and the log still has one line.
            EXPECT_FALSE(w->prefs().Flush());
            w->SetApplicationPaused(true);
            w->Quit();
            EXPECT_EQ(w.log().Count("Settings not saved: " + path), 1) << "said once, not at every save";
        }
        if (c.folderInPlace) {
            EXPECT_TRUE(FileUtil::Exists(FileUtil::Join(path, "inside"))) << "left where it was";
        } else {
            EXPECT_EQ(FileUtil::ReadText(path), damaged) << "never saved over";
            EXPECT_TRUE(SettingsBackups(dir).empty());
        }
        FileUtil::RemoveAll(dir);
    }
}

namespace {
// The hook is handed just the name of a step, so the step to fail travels through this global.
// Null lets every step pass.
const char* g_failAt = nullptr;
bool FailAt(const char* step) {
    return !g_failAt || std::string(step) != g_failAt;
}
}  // namespace

// Matches ".tmp" anywhere in the name, because the copies carry a suffix after it, as in
// player.txt.tmp-4242-7.
bool TempFileLeft(const std::string& dir) {
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            return true;
    return false;
}

TEST(AtomicWrite, AFailureAtAnyStepLeavesTheOldContent) {
    std::string dir = FileUtil::MakeTempDir("atomic-test");
    std::string path = FileUtil::Join(dir, "player.txt");
    ASSERT_TRUE(FileUtil::WriteAtomic(path, "old").empty());
    FileUtil::SetFaultHook(&FailAt);
    // By "rename" the copy is complete, yet a failure there must still remove it and leave the old
    // file in place.
    for (const char* step : {"open", "write", "flush", "close", "rename"}) {
        g_failAt = step;
        std::string error = FileUtil::WriteAtomic(path, "new content");
        EXPECT_NE(error.find(step), std::string::npos) << step;
        EXPECT_EQ(FileUtil::ReadText(path).value_or(""), "old") << step;
        EXPECT_FALSE(TempFileLeft(dir)) << step;
    }
    // With no step failing the same save goes through, so the failures left nothing in its way.
    g_failAt = nullptr;
    EXPECT_TRUE(FileUtil::WriteAtomic(path, "new content").empty());
    EXPECT_EQ(FileUtil::ReadText(path).value_or(""), "new content");
    // The hook is shared by the whole process, so it must not stay set for later tests.
    FileUtil::SetFaultHook(nullptr);
    FileUtil::RemoveAll(dir);
}

// Two writers saving one file at once (two game processes did, before the folder lock) must not
// share a temporary copy: each save either lands whole or fails on its own account, never with
// "rename failed" because the other writer renamed the copy away.
TEST(AtomicWrite, WritersSavingTheSameFileAtOnceNeverShareATemporaryCopy) {
    std::string dir = FileUtil::MakeTempDir("atomic-test");
    std::string path = FileUtil::Join(dir, "player.txt");
    // Different letters and lengths: a mixed, cut or overlong file matches neither string.
    const std::string a(4000, 'a'), b(3000, 'b');
    // One list per thread, so pushing needs no lock; they are read after both joins.
    std::vector<std::string> errors[2];
    auto save = [&](int who) {
        for (int i = 0; i < 300; ++i)
            if (std::string error = FileUtil::WriteAtomic(path, who == 0 ? a : b); !error.empty())
                errors[who].push_back(error);
    };
    std::thread first(save, 0), second(save, 1);
    first.join();
    second.join();
    // gtest evaluates the streamed text just on failure, so front() is not called on an empty
    // list.
    for (const auto& list : errors)
        EXPECT_TRUE(list.empty()) << list.size() << " saves failed, the first: " << list.front();
    auto content = FileUtil::ReadText(path).value_or("");
    EXPECT_TRUE(content == a || content == b) << "a whole record, " << content.size() << " bytes";
    EXPECT_FALSE(TempFileLeft(dir));
    FileUtil::RemoveAll(dir);
}

TEST(Resources, FoldersComeFromTheirProvidersAndTextsFromTheAssets) {
    std::string assets = FileUtil::MakeTempDir("assets-test");
    FileUtil::MakeDirs(FileUtil::Join(assets, "Resources"));
    // LoadText finds this file from its name without the Resources folder and the .txt ending.
    FileUtil::WriteAtomic(FileUtil::Join(assets, "Resources/tovren-service.txt"), "a=b");
    TestWorld w(WorldOptions{.assetsDir = assets});
    Resources::RegisterFolder("Test/Folder", [] {
        return std::vector<Prefab>{GameObject::CreateTemplate("one"), GameObject::CreateTemplate("two")};
    });
    auto all = Resources::LoadAll("Test/Folder");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->name, "two");
    // An unknown folder gives an empty list and a missing text an empty optional, so callers need
    // no exception handling for either.
    EXPECT_TRUE(Resources::LoadAll("Nothing").empty());
    EXPECT_EQ(Resources::LoadText("tovren-service").value_or(""), "a=b");
    EXPECT_FALSE(Resources::LoadText("missing").has_value());
    FileUtil::RemoveAll(assets);
}
