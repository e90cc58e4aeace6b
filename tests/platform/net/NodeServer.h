#pragma once
// Runs tests/platform/net/node/server.js (the official socket.io server) as a child process on
// 127.0.0.1, and pumps the main-thread queue with a deadline while a test waits for the client.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/MainThread.h"

extern char** environ;

namespace nettest {

inline std::string NodeDir() {
    return TH_NET_NODE_DIR;
}

// Installs the server's npm packages on first use, so that a fresh clone tests without a manual
// step. Test cases run as parallel processes; a file lock keeps them to one `npm ci`.
inline void EnsureNodeModules() {
    const std::string dir = NodeDir();
    const std::string marker = dir + "/node_modules/socket.io/package.json";
    if (access(marker.c_str(), R_OK) == 0)
        return;
    const std::string lockPath = dir + "/.npm-ci.lock";
    const int fd = open(lockPath.c_str(), O_CREAT | O_RDWR, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + lockPath);
    flock(fd, LOCK_EX);
    int rc = 0;
    if (access(marker.c_str(), R_OK) != 0) {
        const std::string command = "cd '" + dir + "' && npm ci --no-audit --no-fund --loglevel=error >&2";
        rc = std::system(command.c_str());
    }
    flock(fd, LOCK_UN);
    close(fd);
    if (rc != 0 || access(marker.c_str(), R_OK) != 0)
        throw std::runtime_error("npm ci failed in " + dir);
}

class NodeServer {
public:
    struct Config {
        int port = 0;  // 0: the system picks a free one
        int pingInterval = 25000;
        int pingTimeout = 20000;
        std::string cert;
        std::string key;
    };

    explicit NodeServer(Config config) : config_(std::move(config)) { Start(); }
    ~NodeServer() { Kill(); }
    NodeServer(const NodeServer&) = delete;
    NodeServer& operator=(const NodeServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& scheme = "ws", const std::string& host = "127.0.0.1") const {
        return scheme + "://" + host + ":" + std::to_string(port_) + "/socket.io/";
    }

    // Starts again on the same port (after Kill), the way a restarted server comes back.
    void Restart() {
        Kill();
        config_.port = port_;
        Start();
    }
    void Kill() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        close(stdin_);
        close(stdout_);
    }
    // A stopped process keeps its sockets open but never answers: a hung server.
    void Freeze() { kill(pid_, SIGSTOP); }

private:
    void Start() {
        EnsureNodeModules();
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {"node",
                                         NodeDir() + "/server.js",
                                         "--port",
                                         std::to_string(config_.port),
                                         "--ping-interval",
                                         std::to_string(config_.pingInterval),
                                         "--ping-timeout",
                                         std::to_string(config_.pingTimeout)};
        if (!config_.cert.empty()) {
            args.insert(args.end(), {"--cert", config_.cert, "--key", config_.key});
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (rc != 0)
            throw std::runtime_error("cannot start node");
        port_ = ReadPort();
    }

    int ReadPort() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{stdout_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                throw std::runtime_error("node server did not report its port");
            }
            char buffer[256];
            const auto n = read(stdout_, buffer, sizeof buffer);
            if (n <= 0)
                throw std::runtime_error("node server exited before listening");
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return nlohmann::json::parse(line.substr(0, line.find('\n'))).at("port").get<int>();
    }

    Config config_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

// Runs main-thread callbacks until `done` holds or the deadline passes; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (MainThread::Dispatch() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nettest
