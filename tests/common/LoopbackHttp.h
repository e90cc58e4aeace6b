/*
 * Listens on a free loopback port and answers one connection at a time from a background thread.
 * The port is open before the constructor returns, so a test can connect at once. Serve reads
 * until the blank line that ends a request's head, stores what came, asks the responder, then
 * either sends and closes or parks the socket until destruction. The responder runs on the
 * server's thread, so state it shares with the test needs its own synchronisation.
 */
#pragma once
// A loopback HTTP server for tests: each request's head is kept, and a responder gives the whole
// response to send, or none to hold the connection open without a word (a server that never
// answers) until the server goes.
//
//   LoopbackHttp server([](const std::string&) { return LoopbackHttp::Json(200, "{}"); });
//   HttpClient::Get(server.url("/levels"), 1s);

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttp {
public:
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    explicit LoopbackHttp(Responder respond) : respond_(std::move(respond)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so tests running side by side do not collide;
        // getsockname then reads back which it was.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The same response to every request.
    explicit LoopbackHttp(std::string response)
        : LoopbackHttp([response = std::move(response)](const std::string&) { return response; }) {}
    ~LoopbackHttp() {
        // Set before the shutdown, so Serve leaves its loop even if accept hands it a connection
        // rather than an error. Held sockets wait for the join, after which no other thread
        // touches the list.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(fd_);
        for (int c : held_) ::close(c);
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    std::string url(const std::string& target = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }
    // Every request's head so far, in order.
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // `headers` is spliced in as it stands, so each one must bring its own \r\n. The length counts
    // bytes: a body of {} gives 2.
    static std::string Json(int status, const std::string& body, const std::string& headers = "") {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n" + headers + "Connection: close\r\n\r\n" + body;
    }

    std::atomic<int> requests{0};

private:
    void Serve() {
        for (;;) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0 || stop_) {
                if (c >= 0)
                    ::close(c);
                return;
            }
            char buf[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            // Counted after it is stored, so a test that reads 2 here finds at least two entries
            // in Requests().
            ++requests;
            if (auto response = respond_(request)) {
                ::send(c, response->data(), response->size(), MSG_NOSIGNAL);
                ::close(c);
            } else {
                held_.push_back(c);
            }
        }
    }

    Responder respond_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
    std::thread thread_;
};
