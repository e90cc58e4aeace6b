// The rules every reader of stored or outside data goes through: only regular files, never more
// than a bound, and JSON that means one thing only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/SpriteInfo.h"

namespace {

// gtest builds a new fixture for each test and destroys it after a failed ASSERT too, so the
// folder goes and file names may repeat between tests.
class FileReading : public ::testing::Test {
protected:
    FileReading() : dir_(FileUtil::MakeTempDir("file-reading")) {}
    ~FileReading() override { FileUtil::RemoveAll(dir_); }
    std::string Path(const std::string& name) const { return FileUtil::Join(dir_, name); }

private:
    std::string dir_;
};

TEST_F(FileReading, OnlyRegularFilesWithinTheBoundAreReadAndEachRefusalSaysWhy) {
    FileUtil::WriteAtomic(Path("plain"), "content");
    FileUtil::WriteAtomic(Path("big"), std::string(101, 'x'));
    // With no writer on the fifo, an ordinary blocking open for reading would wait here for good,
    // so a wrong reader shows as a hang.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // A device that yields zero bytes without end. The kind is judged after following a link: this
    // one is refused, while the one to "plain" is read.
    ASSERT_EQ(::symlink("/dev/zero", Path("zero").c_str()), 0);
    ASSERT_EQ(::symlink(Path("plain").c_str(), Path("link").c_str()), 0);
    ASSERT_TRUE(FileUtil::MakeDirs(Path("folder")));
    struct Case {
        const char* name;
        const char* text;    // what is read; null for a refusal
        const char* reason;  // the start of the refusal's reason
        bool missing;
    } cases[] = {
        {"plain", "content", "", false},
        {"link", "content", "", false},  // a link to a regular file is that file
        {"fifo", nullptr, "is not a regular file", false},
        {"zero", nullptr, "is not a regular file", false},
        {"folder", nullptr, "is a folder", false},
        {"big", nullptr, "is larger than 100 bytes", false},
        {"none", nullptr, "cannot be opened: No such file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "big" holds 101 bytes, one past this bound, and is refused rather than cut to 100.
        auto read = FileUtil::Read(Path(c.name), 100);
        EXPECT_EQ(read.text.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*read.text, c.text);
        }
        EXPECT_TRUE(read.reason.starts_with(c.reason)) << read.reason;
        EXPECT_EQ(read.missing, c.missing);
        if (!c.text) {
            EXPECT_EQ(read.Message(), Path(c.name) + ": " + read.reason);
        }
    }
}

// Append returns an empty string on success and the error's text otherwise. Opening a fifo for
// writing can block until a reader comes, and a write to /dev/null succeeds while the line is
// lost, so both must be turned down.
TEST_F(FileReading, AppendingNeverBlocksOnAFifoNorWritesIntoADevice) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", Path("null").c_str()), 0);
    EXPECT_NE(FileUtil::Append(Path("fifo"), "line\n"), "");
    EXPECT_NE(FileUtil::Append(Path("null"), "line\n"), "");
    EXPECT_EQ(FileUtil::Append(Path("log"), "one\n"), "");
    EXPECT_EQ(FileUtil::Append(Path("log"), "two\n"), "");
    EXPECT_EQ(FileUtil::ReadText(Path("log")), "one\ntwo\n");
}

TEST(JsonInputRules, AKeyTwiceAndANulByteAreRefusedNamingWhereTheyAre) {
    // The rows with a NUL pass their length, since the constructor would otherwise stop at that
    // byte. Offsets count from 0: {"a": 1} fills bytes 0 to 7, which puts the NUL at byte 8.
    struct Case {
        std::string text, path, reason;
    } cases[] = {
        {R"({"playerHP": 5, "playerHP": 9})", "playerHP", R"(the key "playerHP" appears more than once)"},
        {R"({"towers": [{}, {"HP": 1, "x": [1, 2], "HP": 2}]})", "towers[1].HP",
         R"(the key "HP" appears more than once)"},
        {std::string("{\"a\": 1}\0garbage", 16), "", "a NUL byte at byte 8; not valid JSON"},
        {std::string("{\"a\": \"x\0y\"}", 12), "", "a NUL byte at byte 8; not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        for (bool ordered : {false, true}) {
            try {
                if (ordered)
                    JsonInput::ParseOrdered(c.text);
                else
                    JsonInput::Parse(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const JsonInput::Error& e) {
                // The path leads to the repeated key, with array elements counted from 0; a NUL is
                // a fault of the whole text and has an empty path.
                EXPECT_EQ(e.path(), c.path);
                EXPECT_EQ(e.reason(), c.reason);
            }
        }
    }
    // The same key in two objects is two keys; the order of the text is kept where asked for.
    EXPECT_EQ(JsonInput::Parse(R"({"a": {"k": 1}, "b": {"k": 2}})")["b"]["k"], 2);
    EXPECT_EQ(JsonInput::ParseOrdered(R"({"b": [1, {"c": null}], "a": true})").dump(),
              R"({"b":[1,{"c":null}],"a":true})");
}

// The bare x breaks the text. In t, the last array is element 2, after [1] and the object; inside
// it the number 2 is element 0 and the second object is 1, whose b fails at its first element.
TEST(JsonInputRules, ThePathOfAnErrorCountsTheElementsBeforeIt) {
    try {
        JsonInput::Parse(R"({"t": [[1], {"a": 1}, [2, {"b": [x]}]]})");
        ADD_FAILURE() << "accepted";
    } catch (const JsonInput::Error& e) {
        EXPECT_EQ(e.path(), "t[2][1].b[0]");
    }
}

// Defaults are 100 by 100 pixels, a pivot of 0.5 and an empty box. 1e39 is past what a float
// holds, but 1e30 is finite and still refused, so size has an upper limit as well. A pivot keeps
// its good half ("nan 0.25" gives 0.5 and 0.25), while one bad number in data-box drops the whole
// box.
TEST(SpriteMetadata, ANumberThatIsNotAFiniteSizeLeavesTheDefault) {
    struct Case {
        const char* attributes;
        Vector2 pixels, pivot, boxSize;
    } cases[] = {
        {R"(width="120px" height=" 80")", {120, 80}, {0.5f, 0.5f}, {0, 0}},
        {R"(width="nan" height="inf")", {100, 100}, {0.5f, 0.5f}, {0, 0}},
        {R"(width="1e30" height="-5")", {100, 100}, {0.5f, 0.5f}, {0, 0}},
        {R"(width="0" height="1e39" data-pivot="nan 0.25")", {100, 100}, {0.5f, 0.25f}, {0, 0}},
        {R"(data-box="0 0 nan 10")", {100, 100}, {0.5f, 0.5f}, {0, 0}},
        {R"(data-box="-4 2 50 10")", {100, 100}, {0.5f, 0.5f}, {50, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        SpriteInfo info = SpriteInfo::Parse(std::string("<svg ") + c.attributes + ">");
        EXPECT_TRUE(info.found);
        EXPECT_EQ(info.pixels.x, c.pixels.x);
        EXPECT_EQ(info.pixels.y, c.pixels.y);
        EXPECT_EQ(info.pivot.x, c.pivot.x);
        EXPECT_EQ(info.pivot.y, c.pivot.y);
        EXPECT_EQ(info.boxSize.x, c.boxSize.x);
        EXPECT_EQ(info.boxSize.y, c.boxSize.y);
    }
}

}  // namespace
