#pragma once
// The SDK's client of the game server, on top of SocketConnection:
//
//  * the handshake ("init_session") on every new connection, presenting the access token kept
//    in RemotePref, and keeping the token and profile the server answers with;
//  * a "game_session" report each time the app loses focus or is paused;
//  * an analytics sink of the fan-out logger: every event goes out as a "log" string map;
//  * player-property updates and leaderboard / profile queries, whose replies and the server's
//    rank notifications are published as events.
//
// Records other than the handshake wait until the server has answered the handshake of the
// current connection: the server drops anything a connection sends before that, and the client
// flushes what it buffered while down before our handshake could go out. They wait in order, up
// to a bound; those that need no reply also wait on disk, so a game closed while the server is
// away sends them on a later run (see WaitingRecords).
//
// Queries made through GameServerClient (the SDK's runtime) hand in a callback; each callback
// hears the one reply to its own request: replies are matched to waiting requests in order, per
// reply kind and board. A request the server drops (its "server_error"), or whose reply is lost
// with the connection, is answered with no record. Nothing stays registered after its answer.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TovrenSdk/GameServerClient.h"
#include "TovrenSdk/ILogger.h"
#include "TovrenSdk/KeyValues.h"
#include "TovrenSdk/SocketConnection.h"
#include "TovrenSdk/WaitingRecords.h"
#include "TovrenSdk/message/Records.h"
#include "platform/ui/UI.h"

namespace Tovren {

class ServerLogger : public Behaviour<ServerLogger, SocketConnection>,
                     public ILogger,
                     public GameServerClient {
public:
    // Where, in the data folder, waiting records outlive the game.
    static constexpr const char* WaitingFile = "server-queue.jsonl";

    struct EventCache {
        std::string eventName;
        KeyValues parameters;
    };

    ServerLogger() = default;
    ServerLogger(const ServerLogger& other);
    ~ServerLogger() override;

    // The client, set on creation.
    static ServerLogger* Instance;

    std::vector<int32_t> sessionActions;
    // Game-time seconds since the client was created (follows the time scale).
    float sessionTime = 0;
    std::optional<std::string> sessionId;
    // appVersion and appId: GameServerClient's, set by Init().
    // Property names sent in "init_session".
    std::vector<std::string> userProperties;
    // How many records, and how many bytes of them, may wait for the handshake's answer; past
    // either, a new record is dropped, and the drops are counted in one warning. The settings
    // TOVREN_SERVER_QUEUE_RECORDS and TOVREN_SERVER_QUEUE_BYTES override them on creation.
    std::size_t maxWaitingRecords = 10000;
    std::size_t maxWaitingBytes = 1000000;
    // After the handshake the waiting records go out at most `drainBurst` at once and then
    // `drainPerSecond` a second (unscaled time): the server refuses a socket's records past 40 at
    // once and 10 a second, and a queue from an hour offline holds thousands.
    int drainBurst = 30;
    float drainPerSecond = 8.0f;

    UIEvent<const message::SCLeaderBoard&> OnLeaderBoard;
    UIEvent<const message::SCMyRank&> OnMyRank;
    UIEvent<const message::SCRangeBoard&> OnRangeBoard;
    UIEvent<const message::SCRankNotify&> OnRankNotify;
    UIEvent<const message::SCUpdateRank&> OnUpdateRank;
    UIEvent<const message::SCUserInfo&> OnUserInfo;

    // Re-sent through Log on every "game_session" reply; nothing in the SDK adds to it.
    std::vector<EventCache> listEventLogOffline;

    // Register/UnRegister of handlers are the connection's (GameServerClient's static Register
    // is the SDK's registry of the client, reached through GameServerClient::).
    using SocketConnection::Register;
    using SocketConnection::UnRegister;

    static void Init() { GameServerClient::Init(); }
    static int32_t GetAppVersion() { return GameServerClient::GetAppVersion(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;
    void OnServerConnect(const nlohmann::json& args) override;
    void OnServerDisconnect(const nlohmann::json& args) override;
    void OnReconnect(const nlohmann::json& args) override;

    // ILogger. Log throws std::invalid_argument when a key repeats or the list holds "event".
    void Log(const std::string& eventName, const KeyValues& parameters) override;
    void LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                      const KeyValues& otherParameters) override;
    // An empty `otherParameters` counts as none given, an empty `receipt` as absent.
    void LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                const std::string& receipt, const KeyValues& otherParameters) override;

    // Pairs with an absent key or value are skipped; a list of odd length is refused (logged)
    // and a repeated key throws std::invalid_argument, so nothing half-written goes out.
    void UpdateProperty(const KeyValues& keyValues) override;
    void UpdateProperty(const std::optional<std::vector<std::string>>& properties,
                        const KeyValues& keyValues);

    // Queries whose reply arrives as an event only.
    void GetLeaderBoard(int leaderBoardId, int from, int to, const std::vector<std::string>& properties);
    void GetMyRank(int leaderBoardId, int above, int below, const std::vector<std::string>& properties);
    void FetchRank(int leaderBoardId, const std::optional<std::string>& userId);
    void GetRangeBoard(int leaderBoardId, double startScore, bool startScoreInclusive, double endScore,
                       bool endScoreInclusive, int offset, int count,
                       const std::vector<std::string>& properties);
    void GetUserInfo(const std::optional<std::string>& userId, const std::vector<std::string>& properties);
    // Queries that also answer one callback (GameServerClient).
    void GetUserInfo(const std::optional<std::string>& userId, const std::vector<std::string>& properties,
                     UserInfoCallback onReply) override;
    void GetLeaderBoard(int leaderBoardId, int from, int to, const std::vector<std::string>& properties,
                        LeaderBoardCallback onReply) override;
    void GetMyRank(int leaderBoardId, int above, int below, const std::vector<std::string>& properties,
                   MyRankCallback onReply) override;

    void AddGameSession(const std::vector<int32_t>& actions);

    // Bound by their record classes.
    void OnInitSession(const message::SCInitSession& record);
    void OnGameSession(const message::SCGameSession& record);
    void ReceiveLeaderBoard(const message::SCLeaderBoard& record);
    void ReceiveMyRank(const message::SCMyRank& record);
    void ReceiveRankNotify(const message::SCRankNotify& record);
    void ReceiveUpdateRank(const message::SCUpdateRank& record);
    void ReceiveRangeBoard(const message::SCRangeBoard& record);
    void ReceiveUserInfo(const message::SCUserInfo& record);
    // The server dropped a record: a query of that kind waiting for its reply gets none.
    void OnServerError(const message::SCServerError& record);

    // The server has answered the handshake of the current connection.
    bool InSession() const { return inSession_; }
    // Requests waiting for a reply (sent or not yet).
    std::size_t PendingQueries() const;
    // Records waiting for the handshake's answer.
    std::size_t WaitingCount() const { return waiting_.size(); }

    HandlerTable OwnHandlers() override;
    const char* TypeName() const override { return "ServerLogger"; }

private:
    template <class R>
    struct Pending {
        uint64_t ticket = 0;
        std::optional<int> board;
        std::function<void(std::shared_ptr<const R>)> reply;
        bool sent = false;
    };

    void SendHandshake();
    void SendGameSession();
    // Sends now when in session, else keeps it for the handshake's answer; `sent` runs when the
    // record is handed to the client. False when a full queue dropped it.
    bool SendInSession(const std::string& eventName, nlohmann::ordered_json payload,
                       std::function<void()> sent = {});
    WaitingRecords::Limits WaitingLimits() const { return {maxWaitingRecords, maxWaitingBytes}; }
    // Sends what waits, as far as the drain's pace allows.
    void Drain();
    void ReportDropped();
    void FailSentQueries();

    template <class R, class Callback>
    std::function<void()> Track(std::deque<Pending<R>>& pending, std::optional<int> board, Callback reply);
    // Sends a query whose reply goes to `onReply` (answered with none at once when there is no
    // connection to ask).
    template <class Record, class Callback>
    void SendQuery(const Record& record, std::optional<int> board, Callback onReply);
    template <class R>
    static void Answer(std::deque<Pending<R>>& pending, const R* record, std::optional<int> board);

    bool inSession_ = false;
    uint64_t nextTicket_ = 1;
    // The connection id the handshake went out on: "reconnect" and "connect" of one
    // reconnection send a single handshake.
    std::optional<std::string> handshakeFor_;
    WaitingRecords waiting_;
    float drainTokens_ = 0;
    float lastSaved_ = 0;  // unscaled time the file last caught up with a drain
    // One queue of waiting requests per query kind (message::Queries).
    template <class Q>
    struct QueuesOf;
    template <class... Q>
    struct QueuesOf<std::tuple<Q...>> {
        using type = std::tuple<std::deque<Pending<typename Q::ReplyRecord>>...>;
    };
    typename QueuesOf<message::Queries>::type pending_;
    template <class R>
    std::deque<Pending<R>>& PendingFor() {
        return std::get<std::deque<Pending<R>>>(pending_);
    }
};

HandlerTable EventHandlers(ServerLogger& logger);

}  // namespace Tovren
