#pragma once
// The game server's event names. Each message record also carries its own name (EventIO).

namespace Tovren {

struct Events {
    static constexpr const char* INIT_SESSION = "init_session";
    static constexpr const char* LOG = "log";
    static constexpr const char* GAME_SESSION = "game_session";
    static constexpr const char* UPDATE_PROPERTY = "update_property";
    static constexpr const char* LEADER_BOARD = "leader_board";
    static constexpr const char* MY_RANK = "my_rank";
    static constexpr const char* FETCH_RANK = "fetch_rank";
    static constexpr const char* RANK_NOTIFY = "rank_notify";
    static constexpr const char* UPDATE_RANK = "update_rank";
    static constexpr const char* RANGE_BOARD = "range_board";
    static constexpr const char* USER_INFO = "user_info";
};

}  // namespace Tovren
