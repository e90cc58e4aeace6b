/*
 * Checks what outlasts a scene, a run or a failed write. Scenes are registered as builder
 * functions and loaded at once with LoadSceneNow, on the next frame with SceneManager, or over
 * several frames with RequestSceneAsync. Preferences are tested by opening several worlds one
 * after another on the same data directory, so that a later one reads what an earlier one flushed.
 * WriteAtomic returns an error text that is empty on success, which is why the tests check it with
 * empty().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/World.h"
#include "tests/common/TestWorld.h"

namespace {

struct Marker : Behaviour<Marker> {
    int awoken = 0;
    int setBeforeAwake = 0;
    // Takes the value of setBeforeAwake at the moment Awake runs; -1 means that Awake hasn't run.
    int seenInAwake = -1;
    void Awake() override {
        ++awoken;
        seenInAwake = setBeforeAwake;
    }
};

void AddTestScenes(World& w) {
    w.AddScene("First", [] {
        GameObject* o = GameObject::Create("first object");
        // While a scene is being built, Awake is held back until the builder is done. On an active
        // object outside a builder it would run inside AddComponent and see 0 instead of 5.
        auto* m = o->AddComponent<Marker>();
        m->setBeforeAwake = 5;  // scene data is in place before Awake
    });
    w.AddScene("Second", [] { GameObject::Create("second object"); });
}

}  // namespace

TEST(Scenes, LoadReplacesTheSceneButKeepsObjectsMarkedToStay) {
    TestWorld w;
    AddTestScenes(*w);
    w->LoadSceneNow("First");
    EXPECT_EQ(w->activeSceneName(), "First");
    auto* marker = FindObjectOfType<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->seenInAwake, 5);
    GameObject* keeper = GameObject::Create("keeper");
    // Without this mark the keeper would go with the other objects when "Second" replaces the
    // scene.
    DontDestroyOnLoad(keeper);

    SceneManager::LoadScene("Second");
    EXPECT_NE(GameObject::Find("first object"), nullptr) << "loads at the start of the next frame";
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Second");
    EXPECT_EQ(GameObject::Find("first object"), nullptr);
    EXPECT_NE(GameObject::Find("second object"), nullptr);
    EXPECT_EQ(GameObject::Find("keeper"), keeper);

    // An unknown name is reported by the call itself, with no frame needed.
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Scene 'Nowhere' couldn't be loaded"));
}

namespace {
// Single-instance, the way the game's holders are: the first one to wake stays the instance.
struct Holder : Behaviour<Holder> {
    // Static, so it outlives any one world. Being a Ref, it reads as none once its holder is
    // destroyed, which lets the next holder to wake take the place; a raw pointer would stay
    // non-null.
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
    w->LoadSceneNow("WithHolder");
    // If the new holder woke first, it would find Instance still set and leave it alone, and
    // Instance would then read as none once the old scene had gone.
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
        // Ends the test if the load doesn't finish, since the loop has no other bound.
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_EQ(progress.back(), 1.0f);
    // Progress may stand still for a frame but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.size(), 1u);
    EXPECT_EQ(w->activeSceneName(), "Second");
}

TEST(PlayerPrefs, PersistsTypedValuesAcrossRunsAndFlushesOnPauseAndQuit) {
    std::string dir = FileUtil::MakeTempDir("prefs-test");
    {
        // Each block is one run: its world is gone at the closing brace, before the next one opens
        // the same directory.
        TestWorld w(WorldOptions{.dataDir = dir});
        PlayerPrefs::SetInt("Level", 3);
        PlayerPrefs::SetFloat("StartTime", 1.5f);
        PlayerPrefs::SetString("name", "héros");
        EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetInt("StartTime", -1), -1) << "a float is not an int";
        // Pausing writes the store to disk. The block ends without Quit, so the values read in the
        // next run depend on this.
        w->SetApplicationPaused(true);
    }
    {
        TestWorld w(WorldOptions{.dataDir = dir});
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 3);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("StartTime"), 1.5f);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "héros");
        PlayerPrefs::DeleteKey("Level");
        PlayerPrefs::SetInt("muted", 1);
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

TEST(PlayerPrefs, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::string dir = FileUtil::MakeTempDir("prefs-test");
    // The text after the brace can't be parsed as JSON, so opening the store has to take the
    // damaged-file path.
    ASSERT_TRUE(FileUtil::WriteAtomic(FileUtil::Join(dir, "settings.json"), "{not json").empty());
    TestWorld w(WorldOptions{.dataDir = dir});
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    EXPECT_TRUE(w.log().Contains(LogType::Error, "is damaged"));
    // Only the start of a file name is compared below, so whatever follows "bad-" doesn't matter.
    int backups = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("settings.json.bad-") == 0)
            ++backups;
    EXPECT_EQ(backups, 1);
    FileUtil::RemoveAll(dir);
}

namespace {
const char* g_failAt = nullptr;
// Returns true to let a step go on and false to make it fail. With g_failAt set to "write", "open"
// passes and "write" fails; with null each step passes. The std::string makes this a comparison of
// text, not of pointers.
bool FailAt(const char* step) {
    return !g_failAt || std::string(step) != g_failAt;
}
}  // namespace

TEST(AtomicWrite, AFailureAtAnyStepLeavesTheOldContent) {
    std::string dir = FileUtil::MakeTempDir("atomic-test");
    std::string path = FileUtil::Join(dir, "player.txt");
    ASSERT_TRUE(FileUtil::WriteAtomic(path, "old").empty());
    // The hook stays set until it is removed. The checks from here on are EXPECT, so a failed one
    // still reaches the line that removes it.
    FileUtil::SetFaultHook(&FailAt);
    for (const char* step : {"open", "write", "flush", "close", "rename"}) {
        g_failAt = step;
        std::string error = FileUtil::WriteAtomic(path, "new content");
        EXPECT_NE(error.find(step), std::string::npos) << step;
        EXPECT_EQ(FileUtil::ReadText(path).value_or(""), "old") << step;
        // A failed write must also clear away its temporary file, not only spare the target.
        EXPECT_FALSE(FileUtil::Exists(path + ".tmp")) << step;
    }
    // The hook is still installed but now lets each step pass.
    g_failAt = nullptr;
    EXPECT_TRUE(FileUtil::WriteAtomic(path, "new content").empty());
    EXPECT_EQ(FileUtil::ReadText(path).value_or(""), "new content");
    FileUtil::SetFaultHook(nullptr);
    FileUtil::RemoveAll(dir);
}

TEST(Resources, FoldersComeFromTheirProvidersAndTextsFromTheAssets) {
    std::string assets = FileUtil::MakeTempDir("assets-test");
    FileUtil::MakeDirs(FileUtil::Join(assets, "Resources"));
    FileUtil::WriteAtomic(FileUtil::Join(assets, "Resources/tovren-service.txt"), "a=b");
    TestWorld w(WorldOptions{.assetsDir = assets});
    // The provider supplies the folder's templates and LoadAll keeps their order, hence "two" at
    // index 1.
    Resources::RegisterFolder("Test/Folder", [] {
        return std::vector<Prefab>{GameObject::CreateTemplate("one"), GameObject::CreateTemplate("two")};
    });
    auto all = Resources::LoadAll("Test/Folder");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->name, "two");
    EXPECT_TRUE(Resources::LoadAll("Nothing").empty());
    // The name is given without the Resources folder and without ".txt".
    EXPECT_EQ(Resources::LoadText("tovren-service").value_or(""), "a=b");
    EXPECT_FALSE(Resources::LoadText("missing").has_value());
    FileUtil::RemoveAll(assets);
}
