// The browser's network side of the Socket.IO client: the session over the page's own
// WebSocket and timers. There is no network thread in a page, so the socket's events arrive on
// the main thread from the browser's event loop; the session still hands them to the game
// through MainThread::Post, so handlers run from the frame loop's dispatch exactly as on the
// desktop.

#include <array>

#include "platform/net/SocketIoSession.h"
#include "platform/web/WebBridge.h"

namespace {

class WebNetwork final : public SocketIoClient::Network, SocketIoTransport, WebBridge::SocketOwner {
public:
    WebNetwork(const SocketIoClient::Options& options, SocketEndpoint endpoint,
               std::shared_ptr<SocketIoClient::Impl> impl, std::vector<std::string> early)
        : session_(options, std::move(endpoint), std::move(impl), std::move(early), *this) {
        const SocketEndpoint& e = session_.endpoint();
        origin_ = (e.tls ? "wss://" : "ws://") + e.hostHeader;
        session_.Start();
    }

    ~WebNetwork() override { Stop(); }

    void Stop() override {
        if (stopped_)
            return;
        stopped_ = true;
        session_.Close();
    }

    void PostFrame(std::string frame) override { session_.Send(std::move(frame)); }

private:
    // ---- SocketIoTransport ----

    void OpenLink(std::uint64_t gen, const std::string& target) override {
        socket_ = WebBridge::SocketOpen(origin_ + target, this);
        gen_ = gen;
    }

    void Send(std::string frame) override {
        if (socket_)
            WebBridge::SocketSend(socket_, frame);
    }

    // The browser's close always sends what is queued and a close frame: graceful either way.
    void CloseLink(bool) override {
        if (socket_)
            WebBridge::SocketClose(socket_);
        socket_ = 0;
    }

    void Arm(Timer timer, std::chrono::milliseconds after, std::function<void()> fire) override {
        int& id = timers_[static_cast<int>(timer)];
        WebBridge::CancelTimer(id);
        id = WebBridge::SetTimer(static_cast<int>(after.count()), std::move(fire));
    }

    void Disarm(Timer timer) override { WebBridge::CancelTimer(timers_[static_cast<int>(timer)]); }

    // ---- WebBridge::SocketOwner ----

    void OnSocketText(int socket, std::string text) override {
        if (socket == socket_)
            session_.OnLinkText(gen_, text);
    }

    void OnSocketClosed(int socket, const std::string& reason) override {
        if (socket == socket_) {
            // The bridge forgets a closed socket itself.
            socket_ = 0;
            session_.OnLinkFailed(gen_, reason);
        }
    }

    SocketIoSession session_;
    std::string origin_;
    int socket_ = 0;
    std::uint64_t gen_ = 0;
    std::array<int, kTimers> timers_{};
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<SocketIoClient::Network> SocketIoClient::Network::Start(const Options& options,
                                                                        SocketEndpoint endpoint,
                                                                        std::shared_ptr<Impl> impl,
                                                                        std::vector<std::string> early) {
    return std::make_unique<WebNetwork>(options, std::move(endpoint), std::move(impl), std::move(early));
}
