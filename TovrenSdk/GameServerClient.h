#pragma once
// What the SDK runtime needs from the game-server client: its start-up step, player-property
// updates, profile and leaderboard queries, and the reply events those queries listen to. The
// Socket.IO client (ServerLogger) implements it and registers itself when it is created; until
// one is registered the runtime treats the client as missing (queries answer with no record).
//
// Queries hand their callback to the client, which matches each reply to its request: a
// callback hears the one reply to its own request, and no listener outlives its reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TovrenSdk/KeyValues.h"

namespace com::tovren::sdk::message {
struct SCUserInfo;
struct SCLeaderBoard;
struct SCMyRank;
}  // namespace com::tovren::sdk::message

namespace Tovren {

namespace message = com::tovren::sdk::message;

using UserInfoCallback = std::function<void(std::shared_ptr<const message::SCUserInfo>)>;
using LeaderBoardCallback = std::function<void(std::shared_ptr<const message::SCLeaderBoard>)>;
using MyRankCallback = std::function<void(std::shared_ptr<const message::SCMyRank>)>;

class GameServerClient {
public:
    virtual ~GameServerClient();

    // The registered client, or null.
    static GameServerClient* Instance();
    // A client registers itself when it is created and unregisters when it goes away.
    static void Register(GameServerClient* client);
    static void Unregister(GameServerClient* client);

    // SDK start-up step: logs "Init ServerLogger"; with a client, sets its appId from
    // TovrenConfig::CONFIG.tovrenAppId and its appVersion from GetAppVersion() (which throws on
    // a bad version string), then logs "tesst2  <appId>".
    static void Init();
    // The minor number of an application version "1.<n>"; throws std::runtime_error with
    // "Version Code format invalid. You murst use format: 1.1, 1.2, 1.3, ..." otherwise.
    static int32_t GetAppVersion();

    int32_t appVersion = 1;
    int32_t appId = 1;

    virtual void UpdateProperty(const KeyValues& keyValues) = 0;
    // Queries. Each reply reaches the callback of its own request only, once; a client that
    // cannot send calls it with no record.
    // An absent userId asks for the player's own profile.
    virtual void GetUserInfo(const std::optional<std::string>& userId,
                             const std::vector<std::string>& properties, UserInfoCallback onReply) = 0;
    virtual void GetLeaderBoard(int leaderBoardId, int from, int to,
                                const std::vector<std::string>& properties, LeaderBoardCallback onReply) = 0;
    virtual void GetMyRank(int leaderBoardId, int above, int below,
                           const std::vector<std::string>& properties, MyRankCallback onReply) = 0;
};

}  // namespace Tovren
