// The player's texts by key: the language a locale names, the English fallback key by key, and
// what a missing or damaged table costs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/FileUtil.h"
#include "platform/Strings.h"
#include "tests/common/LogCapture.h"

namespace {

// Every test gets its own temporary folder of language tables, with English already in use and the
// log emptied. A test writes further tables with Write, switches with Strings::Use, then checks
// texts with Strings::Get and the number of log lines with Lines.
class StringsTables : public ::testing::Test {
protected:
    std::string dir = FileUtil::MakeTempDir("strings");
    ScopedLogCapture log;

    void SetUp() override {
        Write("en", R"({"menu.play": "PLAY", "menu.shop": "SHOP", "level.number": "Level {0}"})");
        Strings::SetFolder(dir);
        Strings::Use("en");
        // Whatever loading English logged is dropped here, so Lines counts from zero in the test
        // body.
        log->Clear();
    }
    void TearDown() override {
        // Folder and language belong to Strings, not to the fixture, and would outlast it. They
        // are set anew before the temporary folder is deleted.
        Strings::SetFolder("");
        Strings::Use("en");
        FileUtil::RemoveAll(dir);
    }
    void Write(const std::string& code, const std::string& text) {
        // WriteAtomic returns an error text, empty on success. A failed ASSERT leaves only this
        // helper, so the calling test still runs on.
        ASSERT_EQ(FileUtil::WriteAtomic(FileUtil::Join(dir, code + ".json"), text), "");
    }
    int Lines() const {
        int n = 0;
        // rfind with position 0 can match only at the start of the message, so this is a prefix
        // check. Lines of any log level count.
        for (const auto& e : log->Entries()) n += e.message.rfind("Strings:", 0) == 0;
        return n;
    }
};

TEST_F(StringsTables, ATableMissingAKeyShowsEnglishForThatKeyOnlyAndSaysSoOnce) {
    Write("de", R"({"menu.play": "SPIELEN", "level.number": "Level {0}"})");
    EXPECT_TRUE(Strings::Use("de"));
    // The missing key is asked for three times, so the single line expected below shows that the
    // warning isn't repeated per lookup.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Strings::Get("menu.play"), "SPIELEN");
        EXPECT_EQ(Strings::Get("menu.shop"), "SHOP");
    }
    EXPECT_EQ(Strings::Get("level.number", {"7"}), "Level 7");
    EXPECT_EQ(Lines(), 1);
    EXPECT_TRUE(log->Contains(LogType::Warning, "menu.shop"));
}

TEST_F(StringsTables, ADamagedOrMissingTableFallsBackToEnglishWithOneLine) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
    };
    // In order: text cut off inside a string, valid JSON with an array at the top, a duplicate key
    // that spoils the whole table, and no file at all.
    const Case cases[] = {{"not JSON", "{\"menu.play\": \"JOU"},
                          {"not an object", "[\"JOUER\"]"},
                          {"a key twice", R"({"menu.play": "A", "menu.play": "B"})"},
                          {"missing", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round's file has to go, or the "missing" case would still find the table
        // with the duplicate key.
        FileUtil::RemoveAll(FileUtil::Join(dir, "fr.json"));
        if (c.text)
            Write("fr", c.text);
        // Each round starts from English, and the log is cleared after that switch so that only
        // the French load is counted.
        Strings::Use("en");
        log->Clear();
        // True even though no usable table exists: the result says that the code is a known
        // language, not that its file could be read.
        EXPECT_TRUE(Strings::Use("fr"));
        EXPECT_EQ(Strings::Get("menu.play"), "PLAY");
        EXPECT_EQ(Strings::Get("menu.shop"), "SHOP");
        EXPECT_EQ(Lines(), 1);
    }
}

// Two entries are bad, a number and an object, yet they share one log line. Both keys fall back to
// English, so {0} is filled in the English pattern.
TEST_F(StringsTables, AnEntryThatIsNoTextIsDroppedAndTheRestKept) {
    Write("es", R"({"menu.play": "JUGAR", "menu.shop": 7, "level.number": {"a": 1}})");
    Strings::Use("es");
    EXPECT_EQ(Strings::Get("menu.play"), "JUGAR");
    EXPECT_EQ(Strings::Get("menu.shop"), "SHOP");
    EXPECT_EQ(Strings::Get("level.number", {"2"}), "Level 2");
    EXPECT_EQ(Lines(), 1);
}

TEST_F(StringsTables, AnUnknownCodeIsEnglishWithOneWarning) {
    Write("de", R"({"menu.play": "SPIELEN"})");
    // German is in use first, so a rejected code that merely left the language alone would show as
    // "de" below.
    Strings::Use("de");
    log->Clear();
    EXPECT_FALSE(Strings::Use("xx-YY"));
    EXPECT_EQ(Strings::Current(), "en");
    EXPECT_EQ(Strings::Get("menu.play"), "PLAY");
    EXPECT_EQ(Lines(), 1);
    EXPECT_TRUE(log->Contains(LogType::Warning, "xx-YY"));
}

TEST_F(StringsTables, ValuesFillTheirPlacesAndOddBracesStayAsTheyAre) {
    Write("tr", R"({"level.number": "{1} / {0} {x} {9} {"})");
    Strings::Use("tr");
    // Places are filled by index, not by order: {1} takes "b" and {0} takes "a". {x} is no number,
    // {9} is beyond the two values and the last brace never closes, so all three stay.
    EXPECT_EQ(Strings::Get("level.number", {"a", "b"}), "b / a {x} {9} {");
    // A key no table has shows as itself, so the gap is seen rather than a blank button.
    EXPECT_EQ(Strings::Get("no.such.key"), "no.such.key");
}

// An empty result means that no shipped language fits. Letter case, the choice of - or _, and
// endings such as .UTF-8 or @euro make no difference. Portuguese of Portugal accepts pt-BR, but
// zh-TW and zh-Hant don't accept zh-Hans.
TEST(StringsLocales, ALocaleNamesTheShippedLanguageThatFitsIt) {
    const std::pair<const char*, const char*> cases[] = {{"de_DE.UTF-8", "de"},
                                                         {"fr", "fr"},
                                                         {"en_GB", "en"},
                                                         {"pt_PT", "pt-BR"},
                                                         {"pt-BR", "pt-BR"},
                                                         {"zh_CN.UTF-8", "zh-Hans"},
                                                         {"zh-Hans-CN", "zh-Hans"},
                                                         {"zh-TW", ""},
                                                         {"zh-Hant", ""},
                                                         {"ko-KR", "ko"},
                                                         {"JA_jp", "ja"},
                                                         {"tr_TR@euro", "tr"},
                                                         {"C", ""},
                                                         {"", ""},
                                                         {"xx", ""},
                                                         {"es-419", "es"}};
    for (const auto& [locale, code] : cases) EXPECT_EQ(Strings::Choose(locale), code) << locale;
    // The first locale that fits wins: zh-TW and nl give nothing, ru-RU gives "ru", and "de" is
    // not reached. English comes in only when the whole list fails.
    EXPECT_EQ(Strings::FromLocales({"zh-TW", "nl", "ru-RU", "de"}), "ru");
    EXPECT_EQ(Strings::FromLocales({"nl"}), "en");
}

TEST(StringsLocales, TheDesktopLocaleComesFromTheEnvironmentInItsOrder) {
    struct Case {
        const char *language, *all, *messages, *lang, *expected;
    };
    // LANGUAGE is a colon-separated list, here skipping nl for fr. LC_MESSAGES goes before LANG,
    // and LC_ALL set to C hides a German LANG. Empty variables are passed over.
    const Case cases[] = {{"nl:fr:de", "", "", "ru_RU.UTF-8", "fr"},
                          {"", "", "ja_JP.UTF-8", "de_DE.UTF-8", "ja"},
                          {"", "C", "", "de_DE.UTF-8", "en"},
                          {"", "", "", "ko_KR.UTF-8", "ko"},
                          {"", "", "", "C.UTF-8", "en"}};
    for (const Case& c : cases) {
        // The final 1 overwrites a value left by the shell or by the previous row.
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Strings::FromLocales(Strings::EnvironmentLocales()), c.expected) << c.lang;
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
}

}  // namespace
