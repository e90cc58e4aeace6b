/*
 * Sends analytics events, session totals, property updates and queries to the game server, and
 * hands replies to listeners and waiting callbacks. Apart from the handshake, records pass through
 * SendInSession, which emits at once only in an open session with nothing waiting and otherwise
 * queues them in waiting_. A new connection leads to SendHandshake; its answer, OnInitSession,
 * opens the session and starts Drain, which Update continues at a limited rate. A query with a
 * callback is also kept in pending_ under a ticket, marked once emitted, and ended by its reply, a
 * server error or a lost connection.
 */
#include "TovrenSdk/ServerLogger.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/message/Records.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/services/Services.h"

namespace Tovren {

using Core::Pref::RemotePref;
using namespace com::tovren::sdk::message;

ServerLogger* ServerLogger::Instance = nullptr;

namespace {

constexpr int32_t AndroidPlatform = 4;

// The pairs of a key/value list as text, in order; a pair with an absent key or value is
// skipped. `what` names the operation in the error for a repeated key.
StringMap PairsAsText(const KeyValues& list, const std::string& what) {
    StringMap map;
    // Only whole pairs are read, so callers refuse odd lists beforehand. The list "a", 1, "b",
    // null, "c", 2 gives a = "1" and c = "2". The null test comes before the duplicate test, so a
    // repeated key with a null value does not throw.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i].isNull() || list[i + 1].isNull())
            continue;
        std::string key = list[i].ToText();
        if (map.find(key) != map.end())
            throw std::invalid_argument(what + ": the key \"" + key + "\" is given twice");
        map.emplace(std::move(key), list[i + 1].ToText());
    }
    return map;
}

// A positive whole number from the environment, or `fallback`.
std::size_t SizeSetting(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    // strtoull stops at the first character it cannot use, so "12x" leaves end on the "x" and is
    // refused. It would accept "-5" and wrap it to a huge number, hence the separate test for a
    // minus sign.
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value == 0 || text[0] == '-') {
        Debug::LogWarning(std::string("ServerLogger: ") + name + " is not a positive whole number: \"" +
                          text + "\"; using " + std::to_string(fallback));
        return fallback;
    }
    return static_cast<std::size_t>(value);
}

// Records that report to the server outlive the run; queries are answered to whoever asked, who
// is gone after a restart.
bool OutlivesTheRun(const std::string& eventName) {
    return eventName == CSLog::eventIO.Name || eventName == CSGameSession::eventIO.Name ||
           eventName == CSUpdateProperty::eventIO.Name;
}

KeyValues Concat(KeyValues head, const KeyValues& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

// A copy takes over the settings and user properties, not the waiting records or pending queries:
// those belong to the original, and two owners would send or answer them twice.
ServerLogger::ServerLogger(const ServerLogger& other)
    : Behaviour<ServerLogger, SocketConnection>(other),
      ILogger(),
      GameServerClient(),
      userProperties(other.userProperties),
      maxWaitingRecords(other.maxWaitingRecords),
      maxWaitingBytes(other.maxWaitingBytes),
      drainBurst(other.drainBurst),
      drainPerSecond(other.drainPerSecond) {
    appVersion = other.appVersion;
    appId = other.appId;
}

ServerLogger::~ServerLogger() {
    if (Instance == this)
        Instance = nullptr;
    // The connection goes first: its callbacks point into this object.
    if (socketManager)
        socketManager->Close();
}

HandlerTable ServerLogger::OwnHandlers() {
    return EventHandlers(*this);
}

// Four of these methods also finish waiting queries: ReceiveLeaderBoard, ReceiveMyRank,
// ReceiveUserInfo and OnServerError. Without its binding, a query's callback would wait until the
// connection is lost.
HandlerTable EventHandlers(ServerLogger& s) {
    return Handlers(Bind(s, "OnInitSession", &ServerLogger::OnInitSession),
                    Bind(s, "OnGameSession", &ServerLogger::OnGameSession),
                    Bind(s, "ReceiveLeaderBoard", &ServerLogger::ReceiveLeaderBoard),
                    Bind(s, "ReceiveMyRank", &ServerLogger::ReceiveMyRank),
                    Bind(s, "ReceiveRankNotify", &ServerLogger::ReceiveRankNotify),
                    Bind(s, "ReceiveUpdateRank", &ServerLogger::ReceiveUpdateRank),
                    Bind(s, "ReceiveRangeBoard", &ServerLogger::ReceiveRangeBoard),
                    Bind(s, "ReceiveUserInfo", &ServerLogger::ReceiveUserInfo),
                    Bind(s, "OnServerError", &ServerLogger::OnServerError));
}

// ---- life cycle --------------------------------------------------------------------------

void ServerLogger::Awake() {
    SocketConnection::Awake();
    Instance = this;
    GameServerClient::Register(this);
    // The limits are settled here because Start passes them to Load. An unset or refused
    // environment value keeps the member's present value.
    maxWaitingRecords = SizeSetting("TOVREN_SERVER_QUEUE_RECORDS", maxWaitingRecords);
    maxWaitingBytes = SizeSetting("TOVREN_SERVER_QUEUE_BYTES", maxWaitingBytes);
}

void ServerLogger::Start() {
    InitConnection();
    // What an earlier run could not send goes first.
    waiting_ = WaitingRecords(FileUtil::Join(Application::persistentDataPath(), WaitingFile));
    waiting_.Load(WaitingLimits());
    // Opened only after the earlier run's records are loaded; otherwise a session could begin with
    // an empty queue and newer records would overtake them. The connect flag prevents a second
    // opening.
    if (autoConnect && !connect) {
        connect = true;
        socketManager->Open();
    }
    auto& pref = RemotePref::Instance();
    pref.LaunchCount += 1;
    pref.Save();
}

void ServerLogger::OnDestroy() {
    SocketConnection::OnDestroy();
    // Keeps what is still waiting for the next run's Start to load. Drops are reported now because
    // no later Drain will do it.
    waiting_.Save();
    ReportDropped();
    if (Instance == this)
        Instance = nullptr;
    GameServerClient::Unregister(this);
}

void ServerLogger::Update() {
    sessionTime += Time::deltaTime();
    // Tokens refill only while records wait in an open session, up to drainBurst. With
    // drainPerSecond at 10, a frame of 0.05 s adds 0.5, so one record leaves every second frame.
    // Unscaled time keeps this going while game time stands still.
    if (inSession_ && !waiting_.empty()) {
        drainTokens_ = std::min(static_cast<float>(drainBurst),
                                drainTokens_ + Time::unscaledDeltaTime() * drainPerSecond);
        Drain();
    }
}

void ServerLogger::OnApplicationFocus(bool focused) {
    if (!focused)
        SendGameSession();
}

void ServerLogger::OnApplicationPause(bool paused) {
    if (paused)
        SendGameSession();
}

// ---- connection and handshake ------------------------------------------------------------

void ServerLogger::OnServerConnect(const nlohmann::json& args) {
    SocketConnection::OnServerConnect(args);
    SendHandshake();
}

void ServerLogger::OnReconnect(const nlohmann::json& args) {
    SocketConnection::OnReconnect(args);
    SendHandshake();
}

void ServerLogger::OnServerDisconnect(const nlohmann::json& args) {
    SocketConnection::OnServerDisconnect(args);
    // The session is closed before FailSentQueries runs callbacks, so a query started by one of
    // them is queued for the next session. Clearing handshakeFor_ allows a new handshake even if
    // the next connection has the same id.
    inSession_ = false;
    handshakeFor_.reset();
    FailSentQueries();
}

void ServerLogger::SendHandshake() {
    if (!socketManager)
        return;
    const std::string& id = socketManager->Id();
    // Both OnServerConnect and OnReconnect lead here. A second call for the same connection id
    // returns; a new id closes the session until the server has answered its handshake.
    if (handshakeFor_ && *handshakeFor_ == id)
        return;
    handshakeFor_ = id;
    inSession_ = false;

    auto& pref = RemotePref::Instance();
    CSInitSession record;
    record.appId = appId;
    record.accessToken = pref.AccessToken;
    record.platform = AndroidPlatform;
    record.properties = userProperties;
    record.version = appVersion;
    // The attribution id is optional: if the service throws, the handshake still goes out, since
    // without it no session would open.
    try {
        record.advertId = Services::Attribution()->GetAdid();
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("ServerLogger: no attribution id: ") + e.what());
    }
    record.launchCount = pref.LaunchCount;
    record.remoteConfigId = pref.RemoteConfigId;
    // Sent directly, because SendInSession would queue it until the session opens, and this is the
    // record that opens it.
    Send(record);
}

void ServerLogger::OnInitSession(const SCInitSession& record) {
    auto& pref = RemotePref::Instance();
    // A new player's first token (or a replaced one) places the player in the server's
    // experiments: the configuration is asked for again with it, so the groups' values apply
    // from this session on rather than from the next start.
    const bool newToken = record.accessToken && record.accessToken != pref.AccessToken;
    // newToken has to be worked out before this assignment, which makes the two tokens equal.
    // Saving comes before the fetch below, so the new token is already stored when the
    // configuration is asked for.
    pref.AccessToken = record.accessToken;
    pref.UserInfo = record.userInfo;
    pref.Save();

    // The token is a credential: the log shows that one came, never what it is.
    auto shown = nlohmann::ordered_json(record);
    if (record.accessToken)
        shown["accessToken"] = "<redacted>";
    Debug::Log("OnInitSession: " + shown.dump());
    if (newToken && FirebaseManager::firebaseInitialized)
        FirebaseManager::FetchDataAsync();

    // Set before Drain, whose loop checks it. Each session starts with a full allowance: with
    // drainBurst at 20 and 50 records waiting, 20 go now and 30 are left to Update.
    inSession_ = true;
    drainTokens_ = static_cast<float>(drainBurst);
    Drain();
}

void ServerLogger::Drain() {
    bool sentAny = false;
    // Each record costs one token and a fraction is carried over: 2.5 tokens send two records and
    // leave 0.5. The session is checked on each round, so the rest stay queued if it ends
    // meanwhile.
    while (inSession_ && !waiting_.empty() && drainTokens_ >= 1.0f) {
        drainTokens_ -= 1.0f;
        WaitingRecords::Record next = waiting_.PopFront();
        Emit(next.eventName, next.payload);
        // Marks a tracked query as sent; until then Answer and FailSentQueries pass over its
        // entry.
        if (next.sent)
            next.sent();
        sentAny = true;
    }
    // The file is rewritten when the queue is empty, else once a second: a crash mid-drain sends
    // at most a second's records twice.
    const float now = Time::unscaledTime();
    if (sentAny && (waiting_.empty() || now - lastSaved_ >= 1.0f)) {
        waiting_.Save();
        lastSaved_ = now;
    }
    if (waiting_.empty())
        ReportDropped();
}

bool ServerLogger::SendInSession(const std::string& eventName, nlohmann::ordered_json payload,
                                 std::function<void()> sent) {
    // False means the record was not accepted, for want of a connection object or because the
    // queue refused it; true means emitted or queued. `sent` may run before this method returns,
    // so a caller needs its bookkeeping ready beforehand.
    if (!socketManager)
        return false;
    // Behind the records still draining, so that everything reaches the server in order.
    if (inSession_ && waiting_.empty()) {
        Emit(eventName, payload);
        if (sent)
            sent();
        return true;
    }
    return waiting_.Push(eventName, std::move(payload), std::move(sent), OutlivesTheRun(eventName),
                         WaitingLimits());
}

void ServerLogger::ReportDropped() {
    if (const std::size_t dropped = waiting_.TakeDropped())
        Debug::LogWarning("ServerLogger: " + std::to_string(dropped) +
                          " record(s) for the server dropped: at most " + std::to_string(maxWaitingRecords) +
                          " records or " + std::to_string(maxWaitingBytes) + " bytes wait for its answer");
}

// ---- game sessions -----------------------------------------------------------------------

void ServerLogger::SendGameSession() {
    if (!socketManager)
        return;
    CSGameSession record;
    // Actions and time are not reset here, so each record carries the totals so far: sent after 60
    // s and again after 90 s of play, sessionTime reads 60, then 90.
    record.sessionId = sessionId;
    record.actions = sessionActions;
    record.sessionTime = sessionTime;
    record.launchCount = RemotePref::Instance().LaunchCount;
    SendInSession(CSGameSession::eventIO.Name, nlohmann::ordered_json(record));
}

void ServerLogger::OnGameSession(const SCGameSession& record) {
    Debug::Log("ServerLogger: OnGameSession, sessionId=" + record.id.value_or(""));
    sessionId = record.id;
    for (const auto& cached : std::vector<EventCache>(listEventLogOffline))
        Log(cached.eventName, cached.parameters);
}

void ServerLogger::AddGameSession(const std::vector<int32_t>& actions) {
    sessionActions.insert(sessionActions.end(), actions.begin(), actions.end());
}

// ---- analytics sink ----------------------------------------------------------------------

void ServerLogger::Log(const std::string& eventName, const KeyValues& parameters) {
    // An empty or odd list is dropped without a message, whereas UpdateProperty logs an error for
    // an odd one.
    if (parameters.empty() || parameters.size() % 2 != 0 || !socketManager)
        return;
    CSLog map{PairsAsText(parameters, "ServerLogger.Log(\"" + eventName + "\")")};
    // The event name shares one flat map with the parameters. emplace does not overwrite, so
    // without this test a parameter called "event" would silently replace the name.
    if (map.find("event") != map.end())
        throw std::invalid_argument("ServerLogger.Log(\"" + eventName +
                                    "\"): \"event\" is reserved for the name");
    map.emplace("event", eventName);
    SendInSession(CSLog::eventIO.Name, nlohmann::ordered_json(map));
}

void ServerLogger::LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                                const KeyValues& otherParameters) {
    // The fixed pairs and the caller's form one list, so an extra non-null "source", "revenue" or
    // "currency" is refused by PairsAsText as a repeated key.
    Log("ad_revenue",
        Concat({"source", source, "revenue", revenue, "currency", currencyCode}, otherParameters));
}

void ServerLogger::LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                          const std::string& receipt, const KeyValues& otherParameters) {
    // With extra pairs an absent receipt reads "", without them it leaves its pair out.
    LogValue receiptValue = !otherParameters.empty() ? LogValue(receipt)
                            : receipt.empty()        ? LogValue(nullptr)
                                                     : LogValue(receipt);
    // A null receiptValue makes PairsAsText skip the pair, so no receipt key is sent.
    Log("in_app_purchase", Concat({"product_id", productId, "receipt", receiptValue, "revenue", revenue,
                                   "currency", currencyCode},
                                  otherParameters));
}

// ---- properties and queries --------------------------------------------------------------

void ServerLogger::UpdateProperty(const KeyValues& keyValues) {
    UpdateProperty(std::nullopt, keyValues);
}

void ServerLogger::UpdateProperty(const std::optional<std::vector<std::string>>& properties,
                                  const KeyValues& keyValues) {
    if (keyValues.empty())
        return;
    if (keyValues.size() % 2 != 0) {
        Debug::LogError("ServerLogger: UpdateProperty needs key/value pairs, got " +
                        std::to_string(keyValues.size()) + " entries; nothing sent");
        return;
    }
    CSUpdateProperty record;
    record.keyValues = PairsAsText(keyValues, "ServerLogger.UpdateProperty");
    record.properties = properties;
    SendInSession(CSUpdateProperty::eventIO.Name, nlohmann::ordered_json(record));
}

void ServerLogger::GetLeaderBoard(int leaderBoardId, int from, int to,
                                  const std::vector<std::string>& properties) {
    // With a null callback the query is not tracked; its reply reaches only the OnLeaderBoard
    // listeners and the log.
    GetLeaderBoard(leaderBoardId, from, to, properties, nullptr);
}

void ServerLogger::GetLeaderBoard(int leaderBoardId, int from, int to,
                                  const std::vector<std::string>& properties, LeaderBoardCallback onReply) {
    SendQuery(CSLeaderBoard{.leaderBoardId = leaderBoardId, .from = from, .to = to, .properties = properties},
              leaderBoardId, std::move(onReply));
}

void ServerLogger::GetMyRank(int leaderBoardId, int above, int below,
                             const std::vector<std::string>& properties) {
    GetMyRank(leaderBoardId, above, below, properties, nullptr);
}

void ServerLogger::GetMyRank(int leaderBoardId, int above, int below,
                             const std::vector<std::string>& properties, MyRankCallback onReply) {
    SendQuery(
        CSMyRank{.leaderBoardId = leaderBoardId, .above = above, .below = below, .properties = properties},
        leaderBoardId, std::move(onReply));
}

void ServerLogger::GetUserInfo(const std::optional<std::string>& userId,
                               const std::vector<std::string>& properties) {
    GetUserInfo(userId, properties, nullptr);
}

void ServerLogger::GetUserInfo(const std::optional<std::string>& userId,
                               const std::vector<std::string>& properties, UserInfoCallback onReply) {
    // No board is kept here, so replies are matched by age alone: the oldest sent user query takes
    // the next one.
    SendQuery(CSUserInfo{.userId = userId, .properties = properties}, std::nullopt, std::move(onReply));
}

void ServerLogger::FetchRank(int leaderBoardId, const std::optional<std::string>& userId) {
    SendInSession(CSFetchRank::eventIO.Name,
                  nlohmann::ordered_json(CSFetchRank{.leaderBoardId = leaderBoardId, .userId = userId}));
}

void ServerLogger::GetRangeBoard(int leaderBoardId, double startScore, bool startScoreInclusive,
                                 double endScore, bool endScoreInclusive, int offset, int count,
                                 const std::vector<std::string>& properties) {
    const CSRangeBoard record{.leaderBoardId = leaderBoardId,
                              .startScore = startScore,
                              .startScoreInclusive = startScoreInclusive,
                              .endScore = endScore,
                              .endScoreInclusive = endScoreInclusive,
                              .offset = offset,
                              .count = count,
                              .properties = properties};
    SendInSession(CSRangeBoard::eventIO.Name, nlohmann::ordered_json(record));
}

template <class R, class Callback>
std::function<void()> ServerLogger::Track(std::deque<Pending<R>>& pending, std::optional<int> board,
                                          Callback reply) {
    // The returned function refers to the queue itself, so it must not outlive this object. If the
    // entry is already gone, it does nothing.
    const uint64_t ticket = nextTicket_++;
    pending.push_back({ticket, board, std::move(reply)});
    // Found again by its ticket: entries before it may have been answered meanwhile.
    return [&pending, ticket] {
        for (auto& entry : pending)
            if (entry.ticket == ticket)
                entry.sent = true;
    };
}

template <class Record, class Callback>
void ServerLogger::SendQuery(const Record& record, std::optional<int> board, Callback onReply) {
    const std::string eventName = Record::eventIO.Name;
    auto& pending = PendingFor<typename message::ReplyOf<Record>>();
    // Here the callback gets null before the method returns, so callers must be ready for it
    // during the call.
    if (!socketManager) {
        if (onReply)
            onReply(nullptr);
        return;
    }
    std::function<void()> sent;
    // Read before Track, which advances nextTicket_ and takes over onReply. With nextTicket_ at 7,
    // the new entry gets 7 and the counter moves to 8; 7 then finds the entry again if the queue
    // refuses the record.
    const uint64_t ticket = nextTicket_;
    const bool waitsForReply = static_cast<bool>(onReply);
    if (waitsForReply)
        sent = Track(pending, board, std::move(onReply));
    if (SendInSession(eventName, nlohmann::ordered_json(record), std::move(sent)) || !waitsForReply)
        return;
    // Dropped by a full queue: no reply will come.
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->ticket != ticket)
            continue;
        // Removed before the callback runs, because the callback may start another query and
        // append to this deque, which would invalidate the iterator.
        auto reply = std::move(it->reply);
        pending.erase(it);
        if (reply)
            reply(nullptr);
        return;
    }
}

std::size_t ServerLogger::PendingQueries() const {
    // Counts queries not yet sent as well: two leaderboard queries and one user query give 3.
    return std::apply([](const auto&... queue) { return (queue.size() + ...); }, pending_);
}

// ---- replies -----------------------------------------------------------------------------

namespace {

// Every reply goes to the game's listeners and into the log, whether or not a query waits for it.
template <class R>
void Announce(const char* what, UIEvent<const R&>& event, const R& record) {
    event.Invoke(record);
    Debug::Log(std::string(what) + ": " + ToJsonText(record));
}

}  // namespace

template <class R>
void ServerLogger::Answer(std::deque<Pending<R>>& pending, const R* record, std::optional<int> board) {
    // The oldest request already sent for that board (any board when none is given).
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        // With queries for boards 3 and 5 sent in that order, a reply for 5 passes over the first
        // and answers the second. Unsent entries are passed over because the server has not seen
        // them.
        if (!it->sent || (board && it->board && *it->board != *board))
            continue;
        auto reply = std::move(it->reply);
        pending.erase(it);
        // The callback gets a shared copy that it may keep after the received record is gone. A
        // null record, as OnServerError passes, arrives as null.
        if (reply)
            reply(record ? std::make_shared<const R>(*record) : nullptr);
        return;
    }
}

void ServerLogger::ReceiveLeaderBoard(const SCLeaderBoard& record) {
    Announce("ReceiveLeaderBoard", OnLeaderBoard, record);
    Answer(PendingFor<SCLeaderBoard>(), &record, record.leaderBoardId);
}

void ServerLogger::ReceiveMyRank(const SCMyRank& record) {
    Announce("ReceiveMyRank", OnMyRank, record);
    Answer(PendingFor<SCMyRank>(), &record, record.leaderBoardId);
}

void ServerLogger::ReceiveRankNotify(const SCRankNotify& record) {
    Announce("ReceiveRankNotify", OnRankNotify, record);
}

void ServerLogger::ReceiveUpdateRank(const SCUpdateRank& record) {
    Announce("ReceiveUpdateRank", OnUpdateRank, record);
}

void ServerLogger::ReceiveRangeBoard(const SCRangeBoard& record) {
    Announce("ReceiveRangeBoard", OnRangeBoard, record);
}

void ServerLogger::ReceiveUserInfo(const SCUserInfo& record) {
    Announce("ReceiveUserInfo", OnUserInfo, record);
    Answer(PendingFor<SCUserInfo>(), &record, std::nullopt);
}

void ServerLogger::OnServerError(const SCServerError& record) {
    const std::string event = record.event.value_or("");
    Debug::LogWarning("ServerLogger: the server dropped \"" + event + "\": " + record.error.value_or("") +
                      " " + record.message.value_or(""));
    // The server handles one connection's records in order, so the dropped request is the
    // oldest one of its kind still waiting.
    std::apply(
        [&](auto... query) {
            // Runs once for each type in Queries: a matching request name selects the pending
            // queue through the reply type. No board is passed, so the oldest sent entry gets null
            // whichever board it asked for.
            auto answer = [&]<class Q>(Q) {
                using Reply = typename Q::ReplyRecord;
                if (event == Q::RequestRecord::eventIO.Name)
                    Answer<Reply>(PendingFor<Reply>(), nullptr, std::nullopt);
            };
            (answer(query), ...);
        },
        message::Queries{});
}

void ServerLogger::FailSentQueries() {
    // Their replies went down with the connection; the ones not sent yet wait for the next one.
    auto fail = [](auto& pending) {
        using Entry = typename std::remove_reference_t<decltype(pending)>::value_type;
        // Entries are collected first and called afterwards, because a callback may append a query
        // to the deque being walked. If A was sent and B was not, A gets null and B stays for the
        // next session.
        std::vector<Entry> lost;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->sent) {
                lost.push_back(std::move(*it));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& entry : lost)
            if (entry.reply)
                entry.reply(nullptr);
    };
    std::apply([&](auto&... queue) { (fail(queue), ...); }, pending_);
}

}  // namespace Tovren
