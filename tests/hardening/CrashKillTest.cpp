// Kills a process that saves in a loop at random moments (SIGKILL: no destructor, no flush) and
// checks after every kill that the file loads to the last record a save returned from, or to
// the one being written when the process died: never a mix, an empty file, a backup of a
// "damaged" file or a lost balance.
//
// TH_CRASHKILL_KILLS sets the kills per file (default 100; scripts/hardening asks for 1,000);
// each file's run also stops after TH_CRASHKILL_SECONDS (default 120).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TovrenSdk/Core/Pref/BasePref.h"
#include "game/economy/DataManager.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/TestWorld.h"

namespace fs = std::filesystem;
using Tovren::Core::Pref::BasePref;
using Tovren::Core::Pref::Pref;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// What a saver writes for value v varies in length with v, so a torn write cannot pass for a
// whole record, and carries v twice, so a mix of two records shows.
std::string Filler(std::int64_t v) {
    return std::string(static_cast<std::size_t>(v % 97) * 7, 'x');
}

class KillPref : public BasePref<KillPref> {
public:
    static constexpr Pref pref{"crash_kill_pref"};
    std::int64_t value = 0;
    std::int64_t check = 0;
    std::string filler;
    nlohmann::ordered_json ToJson() const { return {{"value", value}, {"check", check}, {"filler", filler}}; }
    void FromJson(const nlohmann::json& j) {
        value = j.at("value").get<std::int64_t>();
        check = j.at("check").get<std::int64_t>();
        filler = j.at("filler").get<std::string>();
    }
};

struct Saver {
    const char* name;
    // Runs in the child: sets up, then saves value after value, calling `saved` after each.
    std::function<void(std::int64_t from, const std::function<void(std::int64_t)>& saved)> loop;
    // Runs in the parent: the value the file holds now, or a failure.
    std::function<std::int64_t(TestWorld&)> load;
};

bool AnyBackup(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".bad-") != std::string::npos)
            return true;
    return false;
}

std::vector<Saver> Savers() {
    return {
        {"player.txt",
         [](std::int64_t from, const std::function<void(std::int64_t)>& saved) {
             DataManager* data = GameObject::Create("Data")->AddComponent<DataManager>();
             data->Load();
             for (std::int64_t v = from;; ++v) {
                 data->userData->coin = static_cast<int32_t>(v);
                 data->userData->gem = static_cast<int32_t>(v);
                 data->userData->unlockedWeaponItemsID.assign(static_cast<std::size_t>(v % 23), 1);
                 data->Save();
                 saved(v);
             }
         },
         [](TestWorld&) -> std::int64_t {
             DataManager* data = GameObject::Create("Data")->AddComponent<DataManager>();
             data->Load();
             const UserData& r = *data->Data();
             EXPECT_EQ(r.coin, r.gem) << "a mix of two records";
             EXPECT_EQ(r.unlockedWeaponItemsID.size(), static_cast<std::size_t>(r.coin % 23));
             return r.coin;
         }},
        {"settings store",
         [](std::int64_t from, const std::function<void(std::int64_t)>& saved) {
             for (std::int64_t v = from;; ++v) {
                 PlayerPrefs::SetInt("first", static_cast<int>(v));
                 PlayerPrefs::SetString("filler", Filler(v));
                 PlayerPrefs::SetInt("last", static_cast<int>(v));
                 PlayerPrefs::Save();
                 saved(v);
             }
         },
         [](TestWorld&) -> std::int64_t {
             if (!PlayerPrefs::HasKey("first") && !PlayerPrefs::HasKey("last"))
                 return 0;  // killed before the first save
             int first = PlayerPrefs::GetInt("first", -1);
             EXPECT_EQ(first, PlayerPrefs::GetInt("last", -2)) << "a mix of two records";
             EXPECT_EQ(PlayerPrefs::GetString("filler", "?"), Filler(first));
             return first;
         }},
        {"preference record",
         [](std::int64_t from, const std::function<void(std::int64_t)>& saved) {
             KillPref::Unload();
             KillPref& record = KillPref::Instance();
             for (std::int64_t v = from;; ++v) {
                 record.value = v;
                 record.filler = Filler(v);
                 record.check = v;
                 record.Save();
                 saved(v);
             }
         },
         [](TestWorld& w) -> std::int64_t {
             KillPref::Unload();
             const KillPref& record = KillPref::Instance();
             EXPECT_FALSE(w.log().Contains(LogType::Error, "crash_kill_pref"))
                 << "the record was moved aside";
             EXPECT_EQ(record.value, record.check) << "a mix of two records";
             EXPECT_EQ(record.filler, Filler(record.value));
             return record.value;
         }},
    };
}

class CrashKill : public ::testing::TestWithParam<int> {};

TEST_P(CrashKill, EveryKillLeavesTheLastSavedRecordOrTheNextOne) {
    const Saver saver = Savers()[static_cast<std::size_t>(GetParam())];
    const int kills = EnvInt("TH_CRASHKILL_KILLS", 100);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(EnvInt("TH_CRASHKILL_SECONDS", 120));
    const std::string dir = (fs::temp_directory_path() /
                             ("th-crashkill-" + std::to_string(getpid()) + "-" + std::to_string(GetParam())))
                                .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    WorldOptions options;
    options.dataDir = dir;

    std::mt19937 random(12345u + static_cast<unsigned>(GetParam()));
    std::int64_t expectedAtLeast = 0;  // every value up to here was acknowledged by a save
    int done = 0, midWrite = 0;
    for (; done < kills && std::chrono::steady_clock::now() < deadline; ++done) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            TestWorld child(options);
            saver.loop(expectedAtLeast + 1, [&](std::int64_t v) {
                if (write(fds[1], &v, sizeof v) != sizeof v)
                    _exit(3);
            });
            _exit(0);
        }
        close(fds[1]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(300, 6000)(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << saver.name << ": the saving process stopped by itself, status " << status;
        std::optional<std::int64_t> acked;
        std::int64_t v;
        while (read(fds[0], &v, sizeof v) == sizeof v) acked = v;
        close(fds[0]);

        TestWorld parent(options);
        std::int64_t loaded = saver.load(parent);
        ASSERT_FALSE(AnyBackup(dir)) << saver.name << ": kill " << done
                                     << " left a file the game calls damaged";
        std::int64_t lastSaved = acked.value_or(expectedAtLeast);
        ASSERT_GE(loaded, lastSaved) << saver.name << ": kill " << done << " lost an acknowledged save";
        ASSERT_LE(loaded, lastSaved + 1) << saver.name << ": kill " << done << " holds a value never written";
        if (loaded == lastSaved + 1)
            ++midWrite;
        expectedAtLeast = loaded;
        if (HasFatalFailure() || HasFailure())
            break;
    }
    fs::remove_all(dir);
    EXPECT_GT(done, 0);
    std::printf("%s: %d kills, %d of them after the new record was in place but before the save returned\n",
                saver.name, done, midWrite);
}

std::string FileName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"PlayerFile", "SettingsStore", "PreferenceRecord"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Files, CrashKill, ::testing::Values(0, 1, 2), FileName);

}  // namespace
