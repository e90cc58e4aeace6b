// The game server's records as they go out (byte for byte) and as they are read back.

#include <gtest/gtest.h>

#include <string>

#include "TovrenSdk/JsonEncoder.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/CSFetchRank.h"
#include "TovrenSdk/message/CSGameSession.h"
#include "TovrenSdk/message/CSInitSession.h"
#include "TovrenSdk/message/CSLeaderBoard.h"
#include "TovrenSdk/message/CSMyRank.h"
#include "TovrenSdk/message/CSRangeBoard.h"
#include "TovrenSdk/message/CSUpdateProperty.h"
#include "TovrenSdk/message/CSUserInfo.h"
#include "TovrenSdk/message/SCInitSession.h"
#include "TovrenSdk/message/SCLeaderBoard.h"
#include "TovrenSdk/message/SCRangeBoard.h"
#include "TovrenSdk/message/SCRankNotify.h"
#include "TovrenSdk/message/SCUpdateRank.h"
#include "TovrenSdk/message/SCUserInfo.h"
#include "tests/common/TestWorld.h"

using namespace com::tovren::sdk::message;
using nlohmann::json;

namespace {

// Pins the JSON that client records produce and the way server records are read back. Client
// records go through ToJsonText and are compared as whole strings, so member order, nulls and
// number formats all count. JsonEncoder wraps an event name and its payload in one array and takes
// such an array apart again. Server records come from json::parse followed by get, which fills a
// record field by field and throws std::invalid_argument with the record and field name when a
// type does not fit. The last test reads a player's text properties through typed getters that
// take a default.
TEST(RecordsTest, ClientRecordsAreWrittenInFieldOrderWithNullForAbsentValues) {
    TestWorld world;  // the package name comes from the application
    CSInitSession init;
    init.timeZone = "Europe/Paris";
    init.platform = 4;
    init.version = 3;
    init.launchCount = 1;
    init.appId = 42;
    init.properties = std::vector<std::string>{"score"};

    CSGameSession game;
    // The expected text is 12.1, so the value has to be written as a float. Widened to double
    // first, it would print as 12.100000381469727.
    game.sessionTime = 12.1f;
    game.launchCount = 2;
    // An empty list and an absent one differ on the wire: this goes out as "actions":[], while the
    // sessionId left unset goes out as null.
    game.actions = std::vector<int32_t>{};

    CSUpdateProperty update;
    // "score" stands before "name" in the expected text, so StringMap has to keep insertion order;
    // a map sorted by key would turn the two around.
    update.keyValues = StringMap{{"score", "5"}, {"name", "Ann"}};

    CSRangeBoard range;
    range.leaderBoardId = 1;
    range.startScore = 10.5;
    range.startScoreInclusive = true;
    // The score is a floating-point value, so the whole number 20 is written as 20.0, while
    // integer fields such as count stay plain.
    range.endScore = 20;
    range.count = 5;

    CSLeaderBoard board;
    board.leaderBoardId = 2;
    board.from = 1;
    board.to = 10;
    CSMyRank mine;
    mine.leaderBoardId = 2;
    mine.above = 3;
    mine.below = 4;
    mine.properties = std::vector<std::string>{};
    CSFetchRank fetch;
    fetch.leaderBoardId = 1;
    CSUserInfo user;
    user.userId = "u1";

    // Each pair holds the text produced and the text wanted. The default-made CSUpdateProperty
    // shows that keyValues starts as an empty map, written {}, while its properties start absent,
    // written null.
    const std::pair<std::string, std::string> cases[] = {
        {ToJsonText(init),
         R"({"accessToken":null,"platform":4,"version":3,"timeZone":"Europe/Paris","advertId":null,)"
         R"("remoteConfigId":0,"launchCount":1,"packageName":"com.tovren.towerhero","appId":42,"properties":["score"]})"},
        {ToJsonText(game), R"({"sessionTime":12.1,"launchCount":2,"sessionId":null,"actions":[]})"},
        {ToJsonText(update), R"({"keyValues":{"score":"5","name":"Ann"},"properties":null})"},
        {ToJsonText(CSUpdateProperty{}), R"({"keyValues":{},"properties":null})"},
        {ToJsonText(range),
         R"({"leaderBoardId":1,"startScore":10.5,"startScoreInclusive":true,"endScore":20.0,)"
         R"("endScoreInclusive":false,"offset":0,"count":5,"properties":null})"},
        {ToJsonText(board), R"({"leaderBoardId":2,"from":1,"to":10,"properties":null})"},
        {ToJsonText(mine), R"({"leaderBoardId":2,"above":3,"below":4,"properties":[]})"},
        {ToJsonText(fetch), R"({"leaderBoardId":1,"userId":null})"},
        {ToJsonText(user), R"({"userId":"u1","properties":null})"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(RecordsTest, AnEventGoesOutAsTheArrayOfItsNameAndRecord) {
    Tovren::JsonEncoder encoder;
    StringMap log{{"level", "5"}, {"state", "WIN"}, {"event", "log_play"}};
    // ordered_json keeps members in the order they are added. A plain nlohmann::json object sorts
    // its keys and would put "event" first here.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    for (const auto& [k, v] : log) payload[k] = v;
    EXPECT_EQ(encoder.Encode({"log", payload}), R"(["log",{"level":"5","state":"WIN","event":"log_play"}])");

    // Decode returns the elements of the array as they are, so an event may carry several
    // arguments of different types after its name.
    auto decoded = encoder.Decode(R"(["user_info",{"userId":"u"},3])");
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], "user_info");
    EXPECT_EQ(decoded[2], 3);
    // Valid JSON is not enough: the top level has to be an array, and an object is refused with an
    // exception.
    EXPECT_THROW(encoder.Decode(R"({"a":1})"), std::invalid_argument);
}

TEST(RecordsTest, ServerRecordsIgnoreUnknownKeysAndKeepDefaultsForMissingOnes) {
    // 9000000000 is above 4294967295, the largest unsigned 32-bit number, so rank needs a 64-bit
    // field. "extra" matches no field and is skipped, and the missing total stays 0.
    auto rank =
        json::parse(R"({"id":"u2","rank":9000000000,"extra":[1,2],"leaderBoardId":3})").get<SCUpdateRank>();
    EXPECT_EQ(rank.id, std::optional<std::string>("u2"));
    EXPECT_EQ(rank.rank, 9000000000LL);
    EXPECT_EQ(rank.total, 0);
    EXPECT_EQ(rank.leaderBoardId, 3);

    // A nested record is optional. The explicit null for "above" leaves it empty, and "below" is
    // filled although it carries no properties.
    auto notify =
        json::parse(R"({"rankBelowFrom":2,"rankBelowTo":3,"below":{"id":"b","rank":3},"above":null,)"
                    R"("rankAboveFrom":0,"rankAboveTo":2,"leaderBoardId":1})")
            .get<SCRankNotify>();
    ASSERT_TRUE(notify.below);
    EXPECT_EQ(notify.below->id, std::optional<std::string>("b"));
    EXPECT_FALSE(notify.below->properties);
    EXPECT_FALSE(notify.above);

    auto init = json::parse(R"({"accessToken":"t","userInfo":{"id":"me","country":"FR",)"
                            R"("properties":{"score":"10","name":"Ann"}}})")
                    .get<SCInitSession>();
    ASSERT_TRUE(init.userInfo);
    // The properties come back as name, then score, although the input had score first:
    // json::parse builds an object sorted by key, and the map is filled from that.
    EXPECT_EQ(init.userInfo->GetProperty("name", ""), "Ann");
    // Written back in field order.
    EXPECT_EQ(ToJsonText(init), R"({"accessToken":"t","userInfo":{"id":"me","rank":0,"country":"FR",)"
                                R"("properties":{"name":"Ann","score":"10"}}})");

    auto page =
        json::parse(R"({"userInfos":[{"id":"a","rank":1},{"id":"b","rank":2}],"leaderBoardId":1,"count":2})")
            .get<SCRangeBoard>();
    ASSERT_TRUE(page.userInfos);
    ASSERT_EQ(page.userInfos->size(), 2u);
    EXPECT_EQ((*page.userInfos)[1].rank, 2);
    EXPECT_EQ(page.count, 2);
}

TEST(RecordsTest, AValueOfTheWrongTypeIsRefusedNamingTheField) {
    // Each text is valid JSON, so parsing succeeds and the refusal comes from get. 1.5 is no
    // integer, and 4294967296 is 2^32, which cut to 32 bits would silently become board 0. A fault
    // inside a list entry is reported under the entry's own record, UserInfo, not under the board.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"userInfos":[{"id":"a","rank":"first"}]})", "UserInfo.rank"},
        {R"({"leaderBoardId":1.5})", "SCLeaderBoard.leaderBoardId"},
        {R"({"leaderBoardId":4294967296})", "SCLeaderBoard.leaderBoardId"},
        {R"({"userInfos":{"id":"a"}})", "SCLeaderBoard.userInfos"},
        {R"({"userInfos":[{"properties":{"score":5}}]})", "UserInfo.properties"},
        {R"("just text")", "SCLeaderBoard"},
    };
    for (const auto& [text, field] : cases) {
        SCOPED_TRACE(text);
        try {
            json::parse(text).get<SCLeaderBoard>();
            // Reached only when get returned normally, so a record accepted by mistake fails the
            // test instead of slipping past the catch.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
        }
    }
}

TEST(RecordsTest, UserInfoGettersParseOrFallBackToTheDefault) {
    UserInfo info;
    info.properties =
        StringMap{{"int", "42"},   {"neg", "-7"},   {"plus", "+3"},  {"float", "1.5"},  {"big", "1e40"},
                  {"yes", "TRUE"}, {"no", "false"}, {"text", "abc"}, {"half", "12abc"}, {"empty", ""}};
    EXPECT_EQ(info.GetIntProperty("int", 0), 42);
    EXPECT_EQ(info.GetIntProperty("neg", 0), -7);
    EXPECT_EQ(info.GetIntProperty("plus", 0), 3);
    // The whole text has to be an integer: "1.5" is not cut to 1 and "12abc" does not give 12,
    // both yield the default. A leading plus sign is accepted.
    EXPECT_EQ(info.GetIntProperty("float", 9), 9);
    EXPECT_EQ(info.GetIntProperty("text", 0), 0);
    EXPECT_EQ(info.GetIntProperty("half", 5), 5);
    EXPECT_EQ(info.GetIntProperty("missing", 11), 11);
    EXPECT_FLOAT_EQ(info.GetFloatProperty("float", 0), 1.5f);
    EXPECT_FLOAT_EQ(info.GetFloatProperty("text", 2.5f), 2.5f);
    // 1e40 lies beyond the float range of about 3.4e38, so this passes only if the text is parsed
    // as a double all the way.
    EXPECT_DOUBLE_EQ(info.GetDoubleProperty("big", 0), 1e40);
    EXPECT_DOUBLE_EQ(info.GetDoubleProperty("empty", -1), -1);
    EXPECT_TRUE(info.GetBooleanProperty("yes", false));
    EXPECT_FALSE(info.GetBooleanProperty("no", true));
    // "42" is not read as a truth value, so the default comes back. The word itself is matched
    // without regard to case, as "TRUE" shows.
    EXPECT_TRUE(info.GetBooleanProperty("int", true));
    EXPECT_EQ(info.GetProperty("text", "d"), "abc");
    EXPECT_EQ(info.GetProperty("missing", "d"), "d");

    // Here the properties map itself is absent, not just the key, and the getters still return the
    // default.
    UserInfo none;
    EXPECT_EQ(none.GetIntProperty("int", 4), 4);
    EXPECT_EQ(none.GetProperty("text", "d"), "d");
}

}  // namespace
