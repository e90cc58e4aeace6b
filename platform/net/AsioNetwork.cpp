// The desktop's network side of the Socket.IO client: one io_context on one thread, created by
// Open() and destroyed by Close(), carrying the session over a Beast WebSocketLink.

#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <thread>
#include <vector>

#include "platform/Debug.h"
#include "platform/net/SocketIoSession.h"
#include "platform/net/WebSocketLink.h"

namespace asio = boost::asio;
using error_code = boost::system::error_code;

namespace {

class AsioNetwork final : public SocketIoClient::Network, SocketIoTransport {
public:
    AsioNetwork(const SocketIoClient::Options& options, SocketEndpoint endpoint,
                std::shared_ptr<SocketIoClient::Impl> impl, std::vector<std::string> early)
        : ssl_(asio::ssl::context::tls_client),
          work_(asio::make_work_guard(ioc_)),
          timers_{asio::steady_timer(ioc_), asio::steady_timer(ioc_), asio::steady_timer(ioc_)},
          closeTimer_(ioc_),
          session_(options, std::move(endpoint), std::move(impl), std::move(early), *this) {
        ssl_.set_default_verify_paths();
        if (!options.extraCaFile.empty()) {
            error_code ec;
            ssl_.load_verify_file(options.extraCaFile, ec);
            if (ec)
                Debug::LogError("Socket.IO: cannot load CA file " + options.extraCaFile + ": " +
                                ec.message());
        }
        asio::post(ioc_, [this] { session_.Start(); });
        thread_ = std::thread([this] { Run(); });
    }

    ~AsioNetwork() override { Stop(); }

    // Blocks until the network thread has finished; bounded by kCloseGrace.
    void Stop() override {
        if (!thread_.joinable())
            return;
        asio::post(ioc_, [this] { BeginShutdown(); });
        thread_.join();
        link_.reset();
        closing_.clear();
    }

    void PostFrame(std::string frame) override {
        asio::post(ioc_, [this, f = std::move(frame)]() mutable { session_.Send(std::move(f)); });
    }

private:
    static constexpr std::chrono::milliseconds kCloseGrace{300};

    void Run() {
        // A throwing handler must not end the thread: every later report would be lost and
        // Close() would wait for nothing.
        for (;;) {
            try {
                ioc_.run();
                return;
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Socket.IO network thread: ") + e.what());
            }
        }
    }

    // ---- SocketIoTransport (network thread) ----

    void OpenLink(std::uint64_t gen, const std::string& target) override {
        link_ = WebSocketLink::Create(ioc_, ssl_, session_, gen, session_.endpoint(), target);
        link_->Start();
    }

    void Send(std::string frame) override {
        if (link_)
            link_->Send(std::move(frame));
    }

    void CloseLink(bool graceful) override {
        auto link = std::move(link_);
        if (!link)
            return;
        if (!graceful)
            return link->Abort();
        // Kept until its close is through, so that shutting down can wait for (or cut) it.
        closing_.push_back(link);
        link->CloseGracefully([this, raw = link.get()] {
            std::erase_if(closing_, [raw](const auto& l) { return l.get() == raw; });
            if (stopping_ && closing_.empty())
                Finish();
        });
    }

    void Arm(Timer timer, std::chrono::milliseconds after, std::function<void()> fire) override {
        auto& t = timers_[static_cast<int>(timer)];
        t.expires_after(after);
        t.async_wait([fire = std::move(fire)](error_code ec) {
            if (!ec)
                fire();
        });
    }

    void Disarm(Timer timer) override { timers_[static_cast<int>(timer)].cancel(); }

    // ---- shutting down (network thread) ----

    void BeginShutdown() {
        stopping_ = true;
        session_.Close();
        if (closing_.empty())
            return Finish();
        // A silent server must not hold up the caller for longer than the grace period.
        closeTimer_.expires_after(kCloseGrace);
        closeTimer_.async_wait([this](error_code ec) {
            if (ec)
                return;
            for (const auto& link : std::vector(closing_)) link->Abort();
            Finish();
        });
    }

    void Finish() {
        closeTimer_.cancel();
        work_.reset();
        ioc_.stop();
    }

    // Declaration order is destruction order in reverse: the io_context must outlive every
    // timer and link that refers to it, and the TLS context every stream.
    asio::ssl::context ssl_;
    asio::io_context ioc_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::array<asio::steady_timer, kTimers> timers_;
    asio::steady_timer closeTimer_;
    std::shared_ptr<WebSocketLink> link_;
    std::vector<std::shared_ptr<WebSocketLink>> closing_;
    bool stopping_ = false;
    SocketIoSession session_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SocketIoClient::Network> SocketIoClient::Network::Start(const Options& options,
                                                                        SocketEndpoint endpoint,
                                                                        std::shared_ptr<Impl> impl,
                                                                        std::vector<std::string> early) {
    return std::make_unique<AsioNetwork>(options, std::move(endpoint), std::move(impl), std::move(early));
}
