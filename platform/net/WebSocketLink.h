#pragma once
// Private to platform/net: the transport under the Socket.IO client. A WebSocketLink is one
// connection attempt (name lookup, TCP, TLS for wss, the HTTP upgrade) and then the open
// WebSocket carrying text frames. It lives on the client's network thread and reports to its
// owner with a generation number, so reports from a link the owner has given up are ignored.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Where to connect, taken from a ws://, wss://, http:// or https:// URL.
struct SocketEndpoint {
    bool tls = false;
    std::string host;  // without brackets
    std::string port;
    std::string path = "/socket.io/";
    std::string query;  // the URL's own query, without '?'
    std::string hostHeader;

    static std::optional<SocketEndpoint> Parse(const std::string& url, std::string* error);
};

// RFC 3986 unreserved characters pass, everything else is %XX (query keys and values).
std::string PercentEncode(std::string_view text);

struct WebSocketLinkOwner;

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
                                                 WebSocketLinkOwner& owner, std::uint64_t gen,
                                                 SocketEndpoint endpoint, std::string target);
};

// What a link reports to its owner; `gen` tells a current link from an abandoned one.
struct WebSocketLinkOwner {
    virtual ~WebSocketLinkOwner() = default;
    virtual void OnLinkText(std::uint64_t gen, std::string text) = 0;
    // `reason` is "transport close" / "transport error" once open, else the failing step.
    virtual void OnLinkFailed(std::uint64_t gen, const std::string& reason) = 0;
};
