#pragma once
// Private to platform/net: the transport under the Socket.IO client. A WebSocketLink is one
// connection attempt (name lookup, TCP, TLS for wss, the HTTP upgrade) and then the open
// WebSocket carrying text frames. It lives on the client's network thread and reports to its
// session with the generation it was made for, so reports from a link given up are ignored.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/SocketIoSession.h"

class WebSocketLink {
public:
    virtual ~WebSocketLink() = default;
    virtual void Start() = 0;
    virtual void Send(std::string frame) = 0;
    // Sends what is queued, then a WebSocket close; `done` runs when that finished or failed.
    virtual void CloseGracefully(std::function<void()> done) = 0;
    // Drops the connection at once; no further events are reported.
    virtual void Abort() = 0;

    // `ssl` is used (and must outlive the link) for wss endpoints only.
    static std::shared_ptr<WebSocketLink> Create(boost::asio::io_context& ioc, boost::asio::ssl::context& ssl,
                                                 SocketIoSession& owner, std::uint64_t gen,
                                                 SocketEndpoint endpoint, std::string target);
};
