/*
 * Carries one WebSocket connection from name lookup to close, using Beast's asynchronous calls.
 * Start begins the lookup, and each completion handler starts the next step: connect, TLS where
 * wanted, the HTTP upgrade, then a loop of reads handed to the session. Outgoing frames pass
 * through outbox_ and are written one at a time. Handlers hold a shared pointer to the link, and
 * dead_, set by Abort, stops further work. There are no locks, so calls and handlers must share
 * one thread.
 */
#include "platform/net/WebSocketLink.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>

#include "platform/Debug.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Must be owned by a shared_ptr before Start, since shared_from_this throws otherwise; Create sees
// to that. Tls fixes the stream type at compile time, so a plain link has no TLS layer.
template <bool Tls>
class BeastLink final : public WebSocketLink, public std::enable_shared_from_this<BeastLink<Tls>> {
public:
    using Stream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

    BeastLink(asio::io_context& ioc, asio::ssl::context* ssl, SocketIoSession& owner, std::uint64_t gen,
              SocketEndpoint ep, std::string target)
        : resolver_(ioc),
          ws_(MakeStream(ioc, ssl)),
          owner_(owner),
          gen_(gen),
          ep_(std::move(ep)),
          target_(std::move(target)) {}

    void Start() override {
        resolver_.async_resolve(
            ep_.host, ep_.port,
            [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
                self->OnResolved(ec, std::move(r));
            });
    }

    void Send(std::string frame) override {
        if (dead_)
            return;
        // One write at a time on a WebSocket stream: frames wait their turn, and until the
        // handshake is through.
        outbox_.push_back(std::move(frame));
        // An open link that is not writing had an empty outbox, so this frame can go at once;
        // otherwise the handshake or write handler picks it up.
        if (open_ && !writing_)
            WriteNext();
    }

    void CloseGracefully(std::function<void()> done) override {
        // Before the upgrade is through nothing can be flushed, so `done` runs inside this call
        // instead of from a later handler.
        if (dead_ || !open_) {
            Abort();
            done();
            return;
        }
        // The close frame goes after what is queued (a goodbye packet, say), not before it.
        onClosed_ = std::move(done);
        closing_ = true;
        if (!writing_)
            StartClose();
    }

    // May be called more than once. Closing the socket ends pending operations with an error, and
    // their handlers release the link as they finish.
    void Abort() override {
        dead_ = true;
        resolver_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    static Stream MakeStream(asio::io_context& ioc, asio::ssl::context* ssl) {
        if constexpr (Tls) {
            return Stream(ioc, *ssl);
        } else {
            (void)ssl;
            return Stream(ioc);
        }
    }

    // A broken line can fail both a read and a write; the first call sets dead_ through Abort, so
    // the second returns. Before the upgrade the reason names the step, as in "connect: " plus the
    // error text.
    void Fail(beast::error_code ec, const char* stage) {
        if (dead_)
            return;
        const bool wasOpen = open_;
        Abort();
        std::string reason;
        if (wasOpen) {
            // The peer going away is an ordinary close; anything else is an error of the line.
            const bool closed = ec == websocket::error::closed || ec == asio::error::eof ||
                                ec == asio::error::connection_reset || ec == beast::errc::broken_pipe;
            reason = closed ? "transport close" : "transport error";
        } else {
            reason = std::string(stage) + ": " + ec.message();
        }
        // Failing while closing on purpose is the end of that close, not news for the session.
        if (onClosed_) {
            auto done = std::move(onClosed_);
            done();
            return;
        }
        // Comes last because the session may give this link up in reply; the calling handler's
        // shared pointer keeps the object alive until it returns.
        owner_.OnLinkFailed(gen_, reason);
    }

    void OnResolved(beast::error_code ec, tcp::resolver::results_type results) {
        if (dead_)
            return;
        if (ec)
            return Fail(ec, "resolve");
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = this->shared_from_this()](beast::error_code e, const tcp::endpoint&) {
                self->OnConnected(e);
            });
    }

    void OnConnected(beast::error_code ec) {
        if (dead_)
            return;
        if (ec)
            return Fail(ec, "connect");
        // Small request/answer packets: do not let Nagle hold them back.
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (Tls) {
            SSL* ssl = ws_.next_layer().native_handle();
            // Names the host in the first TLS message, so that a server with several certificates
            // can choose. It has to precede the handshake.
            SSL_set_tlsext_host_name(ssl, ep_.host.c_str());
            beast::error_code addrError;
            asio::ip::make_address(ep_.host, addrError);
            // The certificate must name the host we asked for: an address literal is matched
            // against the certificate's IP entries, a name against its DNS names.
            const int ok = addrError ? SSL_set1_host(ssl, ep_.host.c_str())
                                     : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), ep_.host.c_str());
            // Both calls return 1 on success. Going on after a failure would mean a handshake
            // without the name check.
            if (ok != 1)
                return Fail(asio::error::invalid_argument, "tls host check");
            ws_.next_layer().set_verify_mode(asio::ssl::verify_peer);
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [self = this->shared_from_this()](beast::error_code e) {
                                                 if (self->dead_)
                                                     return;
                                                 if (e)
                                                     return self->Fail(e, "tls handshake");
                                                 self->Handshake();
                                             });
        } else {
            Handshake();
        }
    }

    void Handshake() {
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "TowerHero-SocketIo/1");
        }));
        ws_.async_handshake(ep_.hostHeader, target_, [self = this->shared_from_this()](beast::error_code ec) {
            if (self->dead_)
                return;
            if (ec)
                return self->Fail(ec, "websocket handshake");
            // From here Send may write directly. Frames queued during the handshake need just one
            // WriteNext below, which chains the rest.
            self->open_ = true;
            self->ws_.text(true);
            self->ReadNext();
            if (!self->outbox_.empty())
                self->WriteNext();
        });
    }

    void ReadNext() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            if (self->dead_)
                return;
            if (ec)
                return self->Fail(ec, "read");
            if (self->ws_.got_text()) {
                std::string text = beast::buffers_to_string(self->buffer_.data());
                // Reads append to the buffer, so it is emptied after each message, or the next
                // would arrive behind the old one.
                self->buffer_.consume(self->buffer_.size());
                self->owner_.OnLinkText(self->gen_, std::move(text));
                // The session may have dropped the link over this text, for example on a close
                // packet; no new read may start then.
                if (self->dead_)
                    return;
            } else {
                self->buffer_.consume(self->buffer_.size());
                Debug::LogWarning("Socket.IO: binary frame ignored (binary payloads are not supported)");
            }
            self->ReadNext();
        });
    }

    // Needs a waiting frame and no write in flight. The frame stays at the front of outbox_ until
    // the write ends, because the buffer only points at its bytes. Send may push meanwhile:
    // push_back on a deque leaves the elements in place.
    void WriteNext() {
        writing_ = true;
        ws_.async_write(asio::buffer(outbox_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (self->dead_)
                                return;
                            if (ec)
                                return self->Fail(ec, "write");
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) {
                                self->WriteNext();
                            } else if (self->closing_) {
                                self->StartClose();
                            }
                        });
    }

    // Runs once the outbox is empty. The result is ignored, as the link is finished whether or not
    // the peer answered.
    void StartClose() {
        ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code) {
            self->Abort();
            if (auto done = std::move(self->onClosed_))
                done();
        });
    }

    tcp::resolver resolver_;
    Stream ws_;
    // Not owned: the session must live until Abort or the end of a graceful close, as text read
    // while closing is still passed to it.
    SocketIoSession& owner_;
    std::uint64_t gen_;
    SocketEndpoint ep_;
    std::string target_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::function<void()> onClosed_;
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool dead_ = false;
};

}  // namespace

// Nothing touches the network until Start. A plain link gets no TLS context, as its MakeStream
// ignores it.
std::shared_ptr<WebSocketLink> WebSocketLink::Create(asio::io_context& ioc, asio::ssl::context& ssl,
                                                     SocketIoSession& owner, std::uint64_t gen,
                                                     SocketEndpoint endpoint, std::string target) {
    if (endpoint.tls) {
        return std::make_shared<BeastLink<true>>(ioc, &ssl, owner, gen, std::move(endpoint),
                                                 std::move(target));
    }
    return std::make_shared<BeastLink<false>>(ioc, nullptr, owner, gen, std::move(endpoint),
                                              std::move(target));
}
