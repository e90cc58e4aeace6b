// Files a person edits may be saved by an editor that puts a byte-order mark first: every reader
// of such a file reads it as the same text without one.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/LevelFile.h"
#include "levelrules/LevelTools.h"
#include "platform/FileUtil.h"
#include "platform/ads/AdNetworkSimulator.h"

namespace {

// ASCII `text` with each mark, as an editor writes it.
std::string Marked(const std::string& mark, const std::string& text) {
    std::string out = mark;
    for (char c : text) {
        if (mark == "\xFF\xFE")
            out += std::string{c, '\0'};
        else if (mark == "\xFE\xFF")
            out += std::string{'\0', c};
        else
            out += c;
    }
    return out;
}

TEST(ByteOrderMarks, EveryEditedFileReadsTheSameWithAnyMark) {
    const std::string dir = FileUtil::MakeTempDir("byte-order-marks");
    struct Reader {
        const char* file;
        std::string text;
        std::function<std::string(const std::string& path)> read;  // what the reader made of it
    } readers[] = {
        {"Level 001.json",
         R"({"playerHP": 7, "towers": [{"player": true, "floorsList": [{}]}, )"
         R"({"floorsList": [{"ListEnemy": [{"HP": 5, "enemiesPrefab": "Normal"}]}, {"princess": true}]}]})",
         [](const std::string& p) { return std::to_string(LevelFile::Load(p).playerHP); }},
        {"solutions.json", R"({"Level 001.json": "1:0"})",
         [](const std::string& p) { return LevelTools::LoadSolutions(p).at("Level 001.json"); }},
        {"simulator.json", R"({"seed": 42})",
         [](const std::string& p) { return std::to_string(AdSimulatorConfig::Load(p).seed); }},
    };
    const char* marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (const auto& r : readers) {
        SCOPED_TRACE(r.file);
        const std::string path = FileUtil::Join(dir, r.file);
        FileUtil::WriteAtomic(path, r.text);
        const std::string plain = r.read(path);
        for (const char* mark : marks) {
            SCOPED_TRACE(testing::PrintToString(std::string(mark)));
            FileUtil::WriteAtomic(path, Marked(mark, r.text));
            try {
                EXPECT_EQ(r.read(path), plain);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    FileUtil::RemoveAll(dir);
}

}  // namespace
