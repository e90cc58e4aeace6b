#pragma once
// Starts the real game server (server/, SQLite engine) on a free loopback port with a fresh data
// folder, through its own test scripts, and stops it again. The first start in a fresh clone
// installs the server's npm packages and builds it; that is bounded in time, and concurrent test
// processes take turns through a lock file.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace gameserver {

inline bool NodeAvailable() {
    return std::system("command -v node >/dev/null 2>&1") == 0 &&
           std::system("command -v npm >/dev/null 2>&1") == 0;
}

class GameServer {
public:
    // Taken in turns by every start, which may install and build the server.
    static constexpr const char* StartLock = "/tmp/th-game-server-start.lock";

    // On `port`, or on any free one when it is 0.
    explicit GameServer(int port = 0) {
        const std::string dir = TH_GAME_SERVER_DIR;
        // -o: the lock is the start's, not the server's; a server that inherited it would keep
        // every other test's server from starting for as long as it runs.
        const std::string command = "flock -o " + std::string(StartLock) + " timeout 900 bash '" + dir +
                                    "/scripts/start-test-server.sh' " + std::to_string(port);
        FILE* out = popen(command.c_str(), "r");
        if (!out)
            throw std::runtime_error("cannot run " + command);
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.rfind("TH_SERVER_PORT=", 0) == 0)
                port_ = std::stoi(text.substr(15));
            else if (text.rfind("TH_SERVER_DIR=", 0) == 0)
                dataDir_ = text.substr(14);
        }
        const int status = pclose(out);
        if (status != 0 || port_ <= 0 || dataDir_.empty())
            throw std::runtime_error("the game server did not start (see the messages above)");
    }
    ~GameServer() {
        if (!dataDir_.empty()) {
            const std::string command = "bash '" + std::string(TH_GAME_SERVER_DIR) +
                                        "/scripts/stop-test-server.sh' '" + dataDir_ + "'";
            [[maybe_unused]] int rc = std::system(command.c_str());
        }
    }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int Port() const { return port_; }
    // The server's data folder, which also holds server.log and server.pid.
    const std::string& DataDir() const { return dataDir_; }
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/socket.io/"; }

    // The fields of every "log" record the server has stored, oldest first, read from its
    // database with the server's own driver.
    std::vector<nlohmann::json> Logs() const {
        const std::string script =
            "const D=require(process.argv[1]);const db=new D(process.argv[2],{readonly:true});"
            "for(const r of db.prepare('SELECT fields FROM logs ORDER BY id').all())console.log(r.fields)";
        const std::string command = "node -e \"" + script + "\" '" + std::string(TH_GAME_SERVER_DIR) +
                                    "/node_modules/better-sqlite3' '" + dataDir_ + "/towerhero.sqlite'";
        std::vector<nlohmann::json> logs;
        FILE* out = popen(command.c_str(), "r");
        if (!out)
            return logs;
        std::string line;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, out)) {
            line += buffer;
            if (line.back() != '\n')
                continue;
            logs.push_back(nlohmann::json::parse(line, nullptr, false));
            line.clear();
        }
        pclose(out);
        return logs;
    }

private:
    int port_ = 0;
    std::string dataDir_;
};

// Runs frames until `done` holds or `limit` of real time passes: the server answers in real
// time, whatever the world's clock says.
inline bool StepUntil(World& world, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace gameserver
