// Handler tables: which methods get bound, how event arguments reach them, UnRegister, and
// sending by type. The connection is made but never opened; events are handed to the very
// callbacks the Socket.IO client would call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TovrenSdk/SocketConnection.h"
#include "TovrenSdk/message/SCUserInfo.h"
#include "tests/TovrenSdk/protocol/ProtocolSupport.h"
#include "tests/common/TestWorld.h"

using namespace Tovren;
using com::tovren::sdk::message::SCUserInfo;
using nlohmann::json;

namespace protocol_test {

// Checks which methods of an object a SocketConnection binds and how events and records pass
// through those bindings. EventHandlers builds the table for a Scoreboard, Register turns its
// entries into callbacks, and the Deliver helpers call them with JSON arguments. Scoreboard notes
// each call as text, so one list shows both what arrived and in which order. The fixture steps the
// world once before a test runs, because registering and sending have no effect on a connection
// that has not started.
struct Unmarked {
    int value = 0;
};
// Lives in the same namespace as Unmarked so that nlohmann finds it by argument-dependent lookup.
// The type can therefore be read from JSON, and what it lacks is only an event name.
void from_json(const json& j, Unmarked& u) {
    u.value = j.value("value", 0);
}

class Scoreboard {
public:
    std::vector<std::string> calls;
    void ReceiveUserInfo(const SCUserInfo& r) { calls.push_back("user " + r.userId.value_or("?")); }
    // Takes a valid record but returns int, and that alone keeps it out of the bindings.
    int Counted(const SCUserInfo&) {
        calls.push_back("counted");
        return 1;
    }
    void TakesUnmarked(const Unmarked&) { calls.push_back("unmarked"); }
    // Without an explicit event name a method may take only one record, so this one is left
    // unbound.
    void TwoRecords(const SCUserInfo&, const SCUserInfo&) { calls.push_back("two"); }
    void OnConnection(ConnectionEvents e) { calls.push_back(std::string("conn ") + ToString(e)); }
    void Scored(int points, const std::string& who) {
        calls.push_back("scored " + std::to_string(points) + who);
    }
    // Returns bool, so it stays unbound even though the table gives it an explicit event name.
    bool Marked(int) { return true; }
};

// Seven methods are offered and three are bound: ReceiveUserInfo under its record's event name,
// OnConnection under three connection notifications, and Scored under the name given in EventIO.
HandlerTable EventHandlers(Scoreboard& s) {
    return Handlers(
        Bind(s, "ReceiveUserInfo", &Scoreboard::ReceiveUserInfo), Bind(s, "Counted", &Scoreboard::Counted),
        Bind(s, "TakesUnmarked", &Scoreboard::TakesUnmarked), Bind(s, "TwoRecords", &Scoreboard::TwoRecords),
        Bind(s, "OnConnection", &Scoreboard::OnConnection),
        Bind(s, "Scored", EventIO{"scored"}, &Scoreboard::Scored),
        Bind(s, "Marked", EventIO{"marked"}, &Scoreboard::Marked));
}

class RegistrationTest : public ::testing::Test {
protected:
    RegistrationTest() {
        GameObject* o = GameObject::Create("Connection");
        connection = o->AddComponent<SocketConnection>();
        // Has to be set before the step below, since that step starts the component.
        connection->autoConnect = false;
        world->Step();  // start: manager made, not opened
    }

    std::vector<std::string> Bound(const void* obj) {
        std::vector<std::string> out;
        // at() throws when the object has no entry, so call this only after Register.
        for (const auto& info : connection->callbacks.at(obj)) out.push_back(info.ClientEventName());
        return out;
    }

    // Members are built before the constructor body runs, so the world already exists when the
    // body creates its game object.
    TestWorld world;
    SocketConnection* connection = nullptr;
    Scoreboard board;
};

TEST_F(RegistrationTest, TheTableBindsWhatTheRulesBindAndNothingElse) {
    ASSERT_NE(connection->SocketManager(), nullptr);
    EXPECT_FALSE(connection->SocketManager()->Connected());
    connection->Register(&board);
    // Bindings follow the order of the table, and OnConnection expands into three in its place,
    // which makes five.
    EXPECT_EQ(Bound(&board),
              (std::vector<std::string>{"user_info", "connect", "disconnect", "connect_error", "scored"}));

    EXPECT_EQ(prototest::Deliver(*connection, "user_info", json::array({{{"userId", "u7"}, {"junk", 1}}})),
              1);
    // The method takes two parameters and the event brings three arguments; the surplus one is
    // dropped and the call still goes through.
    EXPECT_EQ(prototest::Deliver(*connection, "scored", json::array({12, "ann", "ignored"})), 1);
    EXPECT_EQ(prototest::Deliver(*connection, "marked", json::array({1})), 0);
    prototest::DeliverNotification(*connection, SocketEventType::disconnect);
    prototest::DeliverNotification(*connection, SocketEventType::error);
    prototest::DeliverNotification(*connection, SocketEventType::connect);
    EXPECT_EQ(board.calls, (std::vector<std::string>{"user u7", "scored 12ann", "conn Disconnected",
                                                     "conn Error", "conn Connected"}));

    // Twice is once.
    connection->Register(&board);
    EXPECT_EQ(Bound(&board).size(), 5u);
}

TEST_F(RegistrationTest, ArgumentsThatDoNotFitAreLoggedAndTheConnectionCarriesOn) {
    connection->Register(&board);
    // Three ways to misfit: a number where userId wants text, no argument at all, and text where
    // Scored wants an int. Each is logged and the method is not called. Arguments are numbered
    // from 1 in the message.
    prototest::Deliver(*connection, "user_info", json::array({{{"userId", 5}}}));
    prototest::Deliver(*connection, "user_info", json::array());
    prototest::Deliver(*connection, "scored", json::array({"twelve", "ann"}));
    EXPECT_TRUE(board.calls.empty());
    EXPECT_TRUE(world.log().Contains(LogType::Error, "SCUserInfo.userId"));
    EXPECT_TRUE(world.log().Contains(LogType::Error, "expects 1 argument(s), got 0"));
    EXPECT_TRUE(world.log().Contains(LogType::Error, "Scored could not take \"scored\": argument 1"));
    // Still bound and working.
    prototest::Deliver(*connection, "user_info", json::array({{{"userId", "ok"}}}));
    EXPECT_EQ(board.calls, std::vector<std::string>{"user ok"});
}

TEST_F(RegistrationTest, UnRegisterTakesEveryBindingBackAndAllowsRegisteringAgain) {
    connection->Register(&board);
    connection->UnRegister(&board);
    // The object's whole entry is gone from the map, not merely emptied.
    EXPECT_EQ(connection->callbacks.count(&board), 0u);
    EXPECT_EQ(prototest::Deliver(*connection, "user_info", json::array({json::object()})), 0);
    EXPECT_EQ(prototest::DeliverNotification(*connection, SocketEventType::disconnect), 0);
    connection->UnRegister(&board);  // nothing left: no-op

    connection->Register(&board);
    EXPECT_EQ(Bound(&board).size(), 5u);
    prototest::Deliver(*connection, "user_info", json::array({{{"userId", "again"}}}));
    EXPECT_EQ(board.calls, std::vector<std::string>{"user again"});
}

TEST_F(RegistrationTest, SendingByTypeUsesTheClassNameAndRefusesUnmarkedClasses) {
    std::vector<prototest::Emitted> sent;
    prototest::Record(*connection, sent);
    SCUserInfo record;
    record.userId = "me";
    connection->Send(record);
    // Unmarked has no event name to send under, so nothing goes out and the log names the class
    // with its namespace.
    connection->Send(Unmarked{3});
    // An explicit name takes the place of the record's own, so the same record goes out as
    // "custom".
    connection->Send("custom", record);
    // A null record is skipped, which leaves two emitted events out of four calls.
    connection->Send(static_cast<const SCUserInfo*>(nullptr));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].event, "user_info");
    EXPECT_EQ(sent[0].data, R"({"userInfo":null,"userId":"me"})");
    EXPECT_EQ(sent[1].event, "custom");
    EXPECT_TRUE(world.log().Contains("Emit unknown event: protocol_test.Unmarked"));
}

TEST_F(RegistrationTest, BeforeStartNothingIsBoundOrSent) {
    GameObject* o = GameObject::Create("Later");
    // The world is not stepped after this, so the component has not started. Register and Send
    // then leave no trace, and the binding is not kept for later either.
    auto* fresh = o->AddComponent<SocketConnection>();
    std::vector<prototest::Emitted> sent;
    prototest::Record(*fresh, sent);
    fresh->Register(&board);
    fresh->Send(SCUserInfo{});
    EXPECT_TRUE(fresh->callbacks.empty());
    EXPECT_TRUE(sent.empty());
}

}  // namespace protocol_test
