// The game's request for the served level set: the kept set's tag goes with it, and the window's
// request never holds up the first frame nor changes the levels once one has started.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "app/ServedLevels.h"
#include "content/LevelFile.h"
#include "platform/FileUtil.h"
#include "tests/common/LevelJson.h"
#include "tests/common/LoopbackHttp.h"
#include "tests/common/TestWorld.h"

namespace {

using namespace std::chrono_literals;

// A set of one new level whose enemy has `hp`; `version` names the set.
std::string Set(long long version, int hp) {
    const std::string level = level_json::Level(
        10, level_json::Tower(R"({"princess": true, "ListEnemy": [{"HP": )" + std::to_string(hp) + "}]}"));
    return R"({"version": )" + std::to_string(version) +
           R"(, "levels": [{"id": "Bonus", "name": "B", "level": )" + level + "}]}";
}

// The enemy's number on the last place of the list every scene plays from.
float LastEnemy() {
    const auto files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    return static_cast<float>(
        LevelFile::Load(files.back()).towers.back().floorsList.front().ListEnemy.front().HP);
}

bool Sent(const std::string& request, const std::string& header) {
    return request.find("\r\n" + header + "\r\n") != std::string::npos;
}

// Serves `set` under the tag "v<version>", and an unchanged answer to a request that names it.
LoopbackHttp::Responder Serving(long long version, int hp) {
    return [version, hp](const std::string& request) -> std::optional<std::string> {
        const std::string tag = "\"v" + std::to_string(version) + "\"";
        if (Sent(request, "If-None-Match: " + tag))
            return "HTTP/1.1 304 Not Modified\r\nETag: " + tag + "\r\nConnection: close\r\n\r\n";
        return LoopbackHttp::Json(200, Set(version, hp), "ETag: " + tag + "\r\n");
    };
}

TEST(ServedLevels, AnUnchangedSetCostsOneSmallAnswerAndADamagedKeptOneIsFetchedWhole) {
    TestWorld w;
    LevelFile::ScopedLevelList restore;
    LoopbackHttp server(Serving(4, 3));
    const std::string url = server.url("/levels?appId=1");

    EXPECT_EQ(ServedLevels::Play(url, 5s).source, "server");
    auto again = ServedLevels::Play(url, 5s);
    EXPECT_EQ(again.source, "kept");
    EXPECT_EQ(again.version, 4);
    EXPECT_EQ(LastEnemy(), 3.0f);

    const std::string kept = FileUtil::Join(w->options().dataDir, "level-set.json");
    ASSERT_EQ(FileUtil::WriteAtomic(kept, "{\"version\": 4, \"lev"), "");
    EXPECT_EQ(ServedLevels::Play(url, 5s).source, "server");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(Sent(requests[0], "If-None-Match: \"v4\""));
    EXPECT_TRUE(Sent(requests[1], "If-None-Match: \"v4\""));
    EXPECT_FALSE(Sent(requests[2], "If-None-Match: \"v4\"")) << "a damaged kept set is never confirmed";
}

TEST(ServedLevels, TheRequestCarriesTheSessionTokenOfTheLastHandshakeOnceThereIsOne) {
    TestWorld w;
    LevelFile::ScopedLevelList restore;
    using Tovren::Core::Pref::RemotePref;
    RemotePref::Unload();
    LoopbackHttp server(Serving(4, 3));
    const std::string url = server.url("/levels?appId=1");

    ServedLevels::Play(url, 5s);
    RemotePref::Instance().AccessToken = "tok_en-1";
    ServedLevels::Play(url, 5s);
    RemotePref::Unload();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("X-Player-Token"), std::string::npos) << requests[0];
    EXPECT_TRUE(Sent(requests[1], "X-Player-Token: tok_en-1")) << requests[1];
}

TEST(ServedLevelsBackground, TheKeptSetPlaysAtOnceWhileTheServerDoesNotAnswer) {
    TestWorld w;
    LevelFile::ScopedLevelList restore;
    {
        LoopbackHttp earlier(Serving(3, 3));
        ASSERT_EQ(ServedLevels::Play(earlier.url("/levels"), 5s).source, "server");
    }
    LevelFile::UseDefaultFolder();
    std::optional<LoopbackHttp> silent(std::in_place, [](const std::string&) { return std::nullopt; });
    ServedLevels::Background served(silent->url("/levels"), 60s);
    EXPECT_EQ(LastEnemy(), 3.0f);
    EXPECT_FALSE(served.Poll(true));
    // The server goes: the request ends with nothing to play, and the kept set stays.
    silent.reset();
    served.Wait();
    EXPECT_TRUE(served.Poll(true));
    EXPECT_EQ(LastEnemy(), 3.0f);
}

TEST(ServedLevelsBackground, ASetThatComesBeforeALevelStartsPlaysAndALaterOneWaitsForTheNextStart) {
    struct Case {
        bool levelStarted;
        float now;
    };
    for (const Case c : {Case{false, 7.0f}, Case{true, 3.0f}}) {
        TestWorld w;
        LevelFile::ScopedLevelList restore;
        {
            LoopbackHttp earlier(Serving(3, 3));
            ASSERT_EQ(ServedLevels::Play(earlier.url("/levels"), 5s).source, "server");
        }
        LoopbackHttp server(Serving(5, 7));
        ServedLevels::Background served(server.url("/levels"), 5s);
        served.Wait();
        EXPECT_TRUE(served.Poll(!c.levelStarted));
        EXPECT_EQ(LastEnemy(), c.now) << c.levelStarted;
        // The next start, with the server away, plays the newer set either way.
        auto next = ServedLevels::Play("http://127.0.0.1:1/levels", 2s);
        EXPECT_EQ(next.source, "kept");
        EXPECT_EQ(next.version, 5);
        EXPECT_EQ(LastEnemy(), 7.0f);
    }
}

}  // namespace
