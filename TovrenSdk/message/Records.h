#pragma once
// Every record of the game server's protocol, in one list per direction, and the queries whose
// replies a callback waits for. The connection's handlers, the `tovren` tool, the fuzz target
// and the contract check against the server's schemas all walk these lists, so a record added
// here is bound, printed, fuzzed and checked without another edit.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "TovrenSdk/message/CSFetchRank.h"
#include "TovrenSdk/message/CSGameSession.h"
#include "TovrenSdk/message/CSInitSession.h"
#include "TovrenSdk/message/CSLeaderBoard.h"
#include "TovrenSdk/message/CSLog.h"
#include "TovrenSdk/message/CSMyRank.h"
#include "TovrenSdk/message/CSRangeBoard.h"
#include "TovrenSdk/message/CSUpdateProperty.h"
#include "TovrenSdk/message/CSUserInfo.h"
#include "TovrenSdk/message/SCGameSession.h"
#include "TovrenSdk/message/SCInitSession.h"
#include "TovrenSdk/message/SCLeaderBoard.h"
#include "TovrenSdk/message/SCMyRank.h"
#include "TovrenSdk/message/SCRangeBoard.h"
#include "TovrenSdk/message/SCRankNotify.h"
#include "TovrenSdk/message/SCServerError.h"
#include "TovrenSdk/message/SCUpdateRank.h"
#include "TovrenSdk/message/SCUserInfo.h"

namespace com::tovren::sdk::message {

template <class... R>
struct RecordList {
    static constexpr std::size_t size = sizeof...(R);
    // Calls f.template operator()<Record>() for each record in turn.
    template <class F>
    static void ForEach(F&& f) {
        (f.template operator()<R>(), ...);
    }
};

// What the client sends.
using ClientRecords = RecordList<CSInitSession, CSLog, CSGameSession, CSUpdateProperty, CSLeaderBoard,
                                 CSMyRank, CSFetchRank, CSRangeBoard, CSUserInfo>;
// What the server sends; SCServerError is the server's own notice of a dropped record.
using ServerRecords = RecordList<SCInitSession, SCGameSession, SCLeaderBoard, SCMyRank, SCRankNotify,
                                 SCUpdateRank, SCRangeBoard, SCUserInfo, SCServerError>;

// A request whose reply is handed to the callback that asked: the reply comes under the request's
// event, and a server_error naming that event answers the oldest one waiting with none.
template <class Request, class Reply>
struct Query {
    using RequestRecord = Request;
    using ReplyRecord = Reply;
};
using Queries =
    std::tuple<Query<CSLeaderBoard, SCLeaderBoard>, Query<CSMyRank, SCMyRank>, Query<CSUserInfo, SCUserInfo>>;

template <class Request, class List>
struct FindReply {};
template <class Request, class Q, class... Rest>
struct FindReply<Request, std::tuple<Q, Rest...>>
    : std::conditional_t<std::is_same_v<typename Q::RequestRecord, Request>,
                         std::type_identity<typename Q::ReplyRecord>,
                         FindReply<Request, std::tuple<Rest...>>> {
    static_assert(!std::is_same_v<typename Q::RequestRecord, Request> ||
                      std::string_view(Q::RequestRecord::eventIO.Name) == Q::ReplyRecord::eventIO.Name,
                  "a query's reply comes under the request's event");
};
// The reply record of a query's request record.
template <class Request>
using ReplyOf = typename FindReply<Request, Queries>::type;

}  // namespace com::tovren::sdk::message
