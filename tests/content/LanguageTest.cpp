// The game in the player's language: the shipped tables against English, the choice in Settings
// shown at once (in the menu and inside a level) and kept across a restart.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "TovrenSdk/SdkState.h"
#include "content/AppStart.h"
#include "content/Language.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/PlayerPrefs.h"
#include "platform/Strings.h"
#include "platform/ui/ButtonLookup.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

namespace {

// A table that cannot be read fails the test but still returns an empty object, because a function
// with a result cannot use ASSERT.
nlohmann::json Table(std::string_view code) {
    auto text =
        FileUtil::ReadText(std::string(TH_REPO_DIR) + "/assets/strings/" + std::string(code) + ".json");
    EXPECT_TRUE(text) << code;
    return text ? JsonInput::Parse(*text) : nlohmann::json::object();
}

// The distinct one-digit places in a text. Being a set, it ignores order and repeats: "{1} of {0},
// {1}" gives {0} and {1}, so a translation may reorder its values but not drop or add one.
std::set<std::string> Places(const std::string& text) {
    std::set<std::string> out;
    static const std::regex place(R"(\{\d\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), place); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(ShippedTables, EveryLanguageHasEveryTextWithTheSameValuePlaces) {
    const nlohmann::json english = Table("en");
    // With no English keys the loops below would have nothing to compare and pass.
    ASSERT_FALSE(english.empty());
    for (std::string_view code : Strings::Codes()) {
        SCOPED_TRACE(std::string(code));
        const nlohmann::json table = Table(code);
        for (auto& [key, text] : english.items()) {
            // Must stop here when the key is absent: indexing a const json object with a missing
            // key is undefined.
            ASSERT_TRUE(table.contains(key)) << key;
            ASSERT_TRUE(table[key].is_string()) << key;
            const std::string own = table[key].get<std::string>();
            EXPECT_FALSE(own.empty()) << key;
            EXPECT_EQ(Places(own), Places(text.get<std::string>())) << key;
        }
        // The other direction: a key left behind in a translation after English dropped or renamed
        // it.
        for (auto& [key, _] : table.items()) EXPECT_TRUE(english.contains(key)) << "not in English: " << key;
    }
}

// Runs the real start-up over one data folder that outlives each world, so calling Start again
// acts as a restart of the game with its saved settings.
class LanguageChoice : public ::testing::Test {
protected:
    std::string data = FileUtil::MakeTempDir("language");
    std::unique_ptr<TestWorld> w;

    void SetUp() override {
        Tovren::SdkState::Reset();
        ConfigureSdk("freeAds=true");
        // The test program's main sets LANGUAGE, and the machine may set the others; without them
        // the start-up language does not depend on where the test runs.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        Start();
    }
    void TearDown() override {
        w.reset();
        // The current language outlives the world, so it is put back for the tests that follow in
        // this process.
        Strings::Use("en");
        Tovren::SdkState::Reset();
        FileUtil::RemoveAll(data);
    }
    void Start() {
        // The old world has to go first; assigning straight away would build the new one while the
        // old still stood.
        w.reset();
        WorldOptions options;
        options.dataDir = data;
        w = std::make_unique<TestWorld>(options);
        AppStart::Run();
    }
    void Press(const std::string& name) {
        Button* b = ButtonLookup::Find(name);
        // A failed ASSERT leaves only this helper; the test itself carries on with its next line.
        ASSERT_NE(b, nullptr) << "no active button " << name;
        b->Click();
        (**w).RunFor(0.5);
    }
    // The text of `child` under the active object `parent` (the object itself when empty).
    static std::string TextOf(const std::string& parent, const std::string& child = "") {
        GameObject* o = GameObject::Find(parent);
        if (o && !child.empty()) {
            Transform* t = o->transform.Find(child);
            o = t ? t->gameObject() : nullptr;
        }
        auto* text = o ? o->GetComponent<UIText>() : nullptr;
        // A missing object or text comes back as a readable marker, so the failed comparison names
        // what was not found.
        return text ? text->text : "<none: " + parent + "/" + child + ">";
    }
};

TEST_F(LanguageChoice, TheChoiceInSettingsShowsAtOnceAndIsKeptAcrossARestart) {
    (**w).LoadSceneNow("Menu");
    (**w).RunFor(0.6);
    EXPECT_EQ(Strings::Current(), "en");
    Press("Settings");
    Press("Language");
    EXPECT_EQ(Strings::Current(), "es");
    // Every label up shows the new language, those behind the panel too.
    EXPECT_EQ(TextOf("SettingsPanel", "Title"), "AJUSTES");
    EXPECT_EQ(TextOf("Language", "Text"), "Español");
    Press("Close");
    EXPECT_EQ(TextOf("Play", "Text"), "JUGAR");
    EXPECT_EQ(TextOf("LV"), "Nivel 1");

    Start();
    EXPECT_EQ(Strings::Current(), "es");
    (**w).LoadSceneNow("Menu");
    (**w).RunFor(0.6);
    EXPECT_EQ(TextOf("Play", "Text"), "JUGAR");
}

TEST_F(LanguageChoice, ALanguageChangedInsideALevelShowsWithoutRestartingIt) {
    // Stored levels count from zero: 2 here is shown as "Level 3" below, and the fresh data folder
    // of the test above shows level 1.
    PlayerPrefs::SetInt("Level", 2);
    (**w).LoadSceneNow("Playing Scene");
    (**w).RunFor(0.5);
    Press("Pause");
    Press("PauseSettings");
    for (int i = 0; i < 4; ++i) Press("Language");  // en -> es -> pt-BR -> fr -> de
    EXPECT_EQ(Strings::Current(), "de");
    EXPECT_EQ((**w).activeSceneName(), "Playing Scene");
    EXPECT_EQ(ButtonLookup::CaptionOf(*ButtonLookup::Find("Music")), "AN");
    EXPECT_EQ(TextOf("SettingsPanel", "Title"), "OPTIONEN");
    Press("Close");
    EXPECT_EQ(TextOf("Resume", "Text"), "WEITER");
    EXPECT_EQ(TextOf("LV"), "Level 3");
}

TEST_F(LanguageChoice, ACodeAskedForAtStartWinsForThatRunOnly) {
    // Saved in the data folder, so the plain Start that follows picks it up.
    Language::Choose("ko");
    Start();
    EXPECT_EQ(Strings::Current(), "ko");
    // A code passed to Run overrides the saved choice without replacing it, which is why the next
    // Start is back at "ko".
    AppStart::Run("ja");
    EXPECT_EQ(Strings::Current(), "ja");
    Start();
    EXPECT_EQ(Strings::Current(), "ko");
}

}  // namespace
