// The stored-value cipher against vectors computed once with the openssl command line
//   k=$(printf %s KEY | openssl md5 -binary | xxd -p); printf %s TEXT |
//   openssl enc -des-ede3 -K "$k${k:0:16}" -nosalt -base64 -A
// and the load/save cycle of preference records on the settings store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TovrenSdk/Core/Pref/EncryptUtils.h"
#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "tests/common/TestWorld.h"

using Tovren::Core::Pref::BasePref;
using Tovren::Core::Pref::EncryptUtils;
using Tovren::Core::Pref::Pref;
using Tovren::Core::Pref::RemotePref;

namespace {

// Checks the text cipher on its own, then the preference records built on it. Encrypt and Decrypt
// are run against fixed vectors, a range of text lengths and damaged input; the records go through
// Instance, Save and Unload on a settings store that a fresh TestWorld opens from the same folder.
// The loaded records, the Init count and the key's environment variable are process-wide, so the
// tests clear them around their work. A run ends by dropping the world and unloading the records,
// after which Instance must read the store again.
constexpr const char* ShippedKey = "Hx7Qm2Lr9Vk4Tz1Wc6Np";
constexpr const char* OtherKey = "abcdefghij0123456789";

struct Vector {
    const char* key;
    const char* text;
    const char* cipher;
};

// The lengths sit around the 8-byte block. Seven bytes fill one block with a byte of padding,
// while 0 and 8 bytes gain a whole block of padding, so the empty text still gives 8 bytes, or 12
// base64 characters, and 8 bytes give 16, or 24 characters.
const Vector kVectors[] = {
    {ShippedKey, "", "ABgaw922NOM="},
    {ShippedKey, "remote_pref", "3DCedEMnazDxrmFCug+oEA=="},
    {ShippedKey, "12345678", "mAuVVC7lUNwAGBrD3bY04w=="},
    {ShippedKey, "Tower Hero \xC3\xA9 \xC3\xBC \xE5\xA1\x94", "JboOT0/LjsPQ5lFmGVtzwXCsDkvz4ZnQ"},
    {ShippedKey, R"({"AccessToken":null,"LaunchCount":1,"UserInfo":null,"RemoteConfigId":0})",
     "qsFmWFHnPINe+gjdMeOLI6ZkyaSlLez3nRTUgkV2Pu+7jwNHC9DsGNfAXX/Dty4KBdQ/dwA8OrU8v6rR5iVyeTLGzxeuAnqx"},
    {OtherKey, "remote_pref", "JQgEEV+5UZjBG7vCfDC+bg=="},
    {OtherKey, "1234567", "1p5PFGwZ4hA="},
    {OtherKey, "123456789", "u/P6H+FuVUP4F6qin0S6mA=="},
};

// Both directions are compared with outside values, since a round trip alone would also pass for
// an Encrypt and Decrypt that share the same mistake.
TEST(EncryptUtilsTest, MatchesTheOpensslCommandLineBothWays) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(std::string(v.key) + " / " + v.text);
        EXPECT_EQ(EncryptUtils::Encrypt(v.text, v.key), v.cipher);
        EXPECT_EQ(EncryptUtils::Decrypt(v.cipher, v.key), v.text);
    }
}

TEST(EncryptUtilsTest, TheKeySettingIsTheShippedResourceUnlessTheEnvironmentSaysOtherwise) {
    // Cleared first, because a value in the environment the tests are started from would win over
    // the shipped key.
    unsetenv(EncryptUtils::KeyEnvironmentVariable);
    EXPECT_EQ(EncryptUtils::LoadKey(), ShippedKey);
    // The process-wide key was read from the same setting.
    EXPECT_EQ(EncryptUtils::Encrypt("remote_pref"), "3DCedEMnazDxrmFCug+oEA==");

    setenv(EncryptUtils::KeyEnvironmentVariable, OtherKey, 1);
    EXPECT_EQ(EncryptUtils::LoadKey(), OtherKey);
    // An empty variable counts as no setting, so the shipped key is expected, not an empty one.
    setenv(EncryptUtils::KeyEnvironmentVariable, "", 1);
    EXPECT_EQ(EncryptUtils::LoadKey(), ShippedKey);
    unsetenv(EncryptUtils::KeyEnvironmentVariable);
}

TEST(EncryptUtilsTest, EveryLengthPadsToTheNextBlockAndComesBack) {
    std::string text;
    for (std::size_t n = 0; n <= 33; ++n) {
        SCOPED_TRACE(n);
        const std::string cipher = EncryptUtils::Encrypt(text, OtherKey);
        // Padding is added even to a full block: 7 bytes of text give 8 of cipher and 12
        // characters, 8 give 16 and 24, and 33 give 40 and 56.
        const std::size_t bytes = 8 * (n / 8 + 1);
        EXPECT_EQ(cipher.size(), 4 * ((bytes + 2) / 3));
        EXPECT_EQ(EncryptUtils::Decrypt(cipher, OtherKey), text);
        // Records are looked up under their encrypted name, so a cipher that varied from call to
        // call would lose them.
        EXPECT_EQ(EncryptUtils::Encrypt(text, OtherKey), cipher) << "the same text must give the same value";
        text.push_back(static_cast<char>('a' + n % 26));
    }
}

TEST(EncryptUtilsTest, NonAsciiTextComesBackUnchanged) {
    const std::string text = "\xE5\xA1\x94\xE3\x81\xAE\xE8\x8B\xB1\xE9\x9B\x84 \xF0\x9F\x8F\xB0 caf\xC3\xA9";
    EXPECT_EQ(EncryptUtils::Decrypt(EncryptUtils::Encrypt(text)), text);
}

TEST(EncryptUtilsTest, DamagedOrForeignValuesAreRefused) {
    const std::string good = EncryptUtils::Encrypt("remote_pref", ShippedKey);
    // Each value is wrong in its own way: characters outside the alphabet, a length that is no
    // multiple of four, 12 characters that decode to 9 bytes and so to no whole block, and last a
    // well-formed single block whose decrypted content is what gets it refused.
    for (const std::string& bad :
         {std::string("not base64!"), std::string("abc"), good.substr(0, 12), std::string("AAAAAAAAAAA=")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(EncryptUtils::Decrypt(bad, ShippedKey), std::runtime_error);
    }
    // Under another key the padding check fails (or, rarely, yields other text: never the original).
    try {
        EXPECT_NE(EncryptUtils::Decrypt(good, OtherKey), "remote_pref");
    } catch (const std::runtime_error&) {
    }
}

// A preference class of the tests' own, to count Init calls.
class CountingPref : public BasePref<CountingPref> {
public:
    static constexpr Pref pref{"counting_pref"};
    static inline int inits = 0;
    int value = 0;
    void Init() override { ++inits; }
    nlohmann::ordered_json ToJson() const { return {{"value", value}}; }
    void FromJson(const nlohmann::json& j) {
        if (j.contains("value"))
            value = j.at("value").get<int>();
    }
};

// Has no pref member, so prefName() is empty and Instance() has no key to load from.
class Nameless : public BasePref<Nameless> {
public:
    nlohmann::ordered_json ToJson() const { return nlohmann::ordered_json::object(); }
    void FromJson(const nlohmann::json&) {}
};

// The settings folder belongs to one test and lives through all its runs, while the world on it is
// replaced. The records are static and outlive both, so they are unloaded before and after each
// test.
class PrefTest : public ::testing::Test {
protected:
    PrefTest() {
        unsetenv(EncryptUtils::KeyEnvironmentVariable);
        RemotePref::Unload();
        CountingPref::Unload();
        CountingPref::inits = 0;
    }
    ~PrefTest() override {
        RemotePref::Unload();
        CountingPref::Unload();
    }

    // The settings store as a next run of the app would find it.
    std::unique_ptr<TestWorld> NextRun() {
        // The old world and the loaded records go before the new world is built. Without the
        // Unload calls Instance would hand back the record in memory, and the test would not show
        // what reached the store.
        world.reset();
        RemotePref::Unload();
        CountingPref::Unload();
        WorldOptions options;
        options.dataDir = dataDir;
        return std::make_unique<TestWorld>(options);
    }

    // Declared before the world, whose initializer reads it; members are initialized in this
    // order.
    std::string dataDir = FileUtil::MakeTempDir("th-pref");
    std::unique_ptr<TestWorld> world = [this] {
        WorldOptions options;
        options.dataDir = dataDir;
        return std::make_unique<TestWorld>(options);
    }();
};

TEST_F(PrefTest, FirstLaunchGivesDefaultsCallsInitOnceAndWritesNothing) {
    RemotePref& pref = RemotePref::Instance();
    EXPECT_FALSE(pref.AccessToken);
    EXPECT_EQ(pref.LaunchCount, 0);
    EXPECT_FALSE(pref.UserInfo);
    EXPECT_EQ(pref.RemoteConfigId, 0);
    EXPECT_EQ(&RemotePref::Instance(), &pref);
    EXPECT_FALSE(PlayerPrefs::HasKey(*RemotePref::prefName()));

    CountingPref::Instance();
    CountingPref::Instance();
    EXPECT_EQ(CountingPref::inits, 1);
}

TEST_F(PrefTest, SaveStoresTheExactEncryptedRecordUnderTheEncryptedName) {
    const std::string& key = *RemotePref::prefName();
    EXPECT_EQ(key, "3DCedEMnazDxrmFCug+oEA==");
    RemotePref::Instance().LaunchCount = 1;
    RemotePref::Instance().Save();
    // The same text as the long vector above, so field order, the nulls and the number format are
    // all fixed by it.
    EXPECT_EQ(
        PlayerPrefs::GetString(key, ""),
        "qsFmWFHnPINe+gjdMeOLI6ZkyaSlLez3nRTUgkV2Pu+7jwNHC9DsGNfAXX/Dty4KBdQ/dwA8OrU8v6rR5iVyeTLGzxeuAnqx");
    // Flushed: the file on disk already holds it.
    auto file = FileUtil::ReadText(world->world().prefs().path());
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("qsFmWFHnPINe"), std::string::npos);
}

TEST_F(PrefTest, ANewRunReadsBackWhatWasSaved) {
    auto& pref = RemotePref::Instance();
    pref.AccessToken = "tok-\xC3\xA9";
    pref.LaunchCount = 7;
    com::tovren::sdk::message::UserInfo info;
    info.id = "u1";
    info.rank = 3;
    info.properties = com::tovren::sdk::message::StringMap{{"score", "12"}};
    pref.UserInfo = info;
    pref.Save();

    world = NextRun();
    auto& again = RemotePref::Instance();
    EXPECT_EQ(again.AccessToken, std::optional<std::string>("tok-\xC3\xA9"));
    EXPECT_EQ(again.LaunchCount, 7);
    EXPECT_EQ(again.UserInfo, std::optional(info));
    CountingPref::Instance();
    EXPECT_EQ(CountingPref::inits, 1) << "a class saved nothing: new on every run";
}

TEST_F(PrefTest, AnUnreadableValueIsKeptAsideAndAFreshRecordIsUsed) {
    const std::string& key = *RemotePref::prefName();
    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"not base64", "%%% damaged %%%"},
        {"another key", EncryptUtils::Encrypt(R"({"LaunchCount":4})", OtherKey)},
        {"not an object", EncryptUtils::Encrypt("[1,2]")},
        {"a field of the wrong type", EncryptUtils::Encrypt(R"({"LaunchCount":"four"})")},
        {"a field twice", EncryptUtils::Encrypt(R"({"LaunchCount":4,"LaunchCount":5})")},
        {"nested 100000 deep", EncryptUtils::Encrypt(R"({"UserInfo":)" + std::string(100000, '[') +
                                                     std::string(100000, ']') + "}")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged value has to be stored before the first Instance of the run, since a record
        // already loaded is not read again.
        world = NextRun();
        PlayerPrefs::SetString(key, c.stored);
        RemotePref& pref = RemotePref::Instance();
        EXPECT_EQ(pref.LaunchCount, 0);
        EXPECT_FALSE(PlayerPrefs::HasKey(key));
        // The folder is shared by all six cases, so the backups add up: the first ends in .bak,
        // the second in .bak2, the sixth in .bak6.
        const std::string backup = key + (n == 0 ? ".bak" : ".bak" + std::to_string(n + 1));
        EXPECT_EQ(PlayerPrefs::GetString(backup, ""), c.stored) << "earlier backups are kept too";
        EXPECT_TRUE(world->log().Contains("kept under " + backup));
        EXPECT_FALSE(world->log().Contains(c.stored)) << "the value stays out of the log";
        // The fresh record saves normally and is read back on the next run.
        pref.LaunchCount = 5;
        pref.Save();
        world = NextRun();
        EXPECT_EQ(RemotePref::Instance().LaunchCount, 5);
        ++n;
    }
}

TEST_F(PrefTest, AClassWithoutAPrefNameCannotBeLoaded) {
    EXPECT_FALSE(Nameless::prefName());
    EXPECT_THROW(Nameless::Instance(), std::logic_error);
}

}  // namespace
