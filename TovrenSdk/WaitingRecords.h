#pragma once
// The records for the game server that wait for the answer to the handshake (the server drops
// whatever a connection sends before it). They wait in order, up to a bound in records and in
// bytes; past it a new record is dropped and counted, so what is kept stays the oldest, unbroken
// run. Records that need no reply (logs, game sessions, property updates) are also appended to
// a file as they come, one JSON array [event, record] per line, so that a game closed while the
// server is away sends them on a later run; a query waits in memory only, since the one who
// asked is gone after a restart.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace Tovren {

class WaitingRecords {
public:
    struct Limits {
        std::size_t records = 10000;
        std::size_t bytes = 1000000;
    };
    struct Record {
        std::string eventName;
        nlohmann::ordered_json payload;
        std::function<void()> sent;  // runs when the record is handed to the connection
        bool kept = false;           // also in the file
        std::size_t bytes = 0;
    };

    // `path` empty: nothing is kept on disk.
    explicit WaitingRecords(std::string path = {}) : path_(std::move(path)) {}

    // Takes in, at the front, what earlier runs left in the file, within `limits`; what does not
    // fit, or cannot be read, is counted as dropped.
    void Load(const Limits& limits);
    // Queues a record; false when the queue is full and the record was dropped.
    bool Push(std::string eventName, nlohmann::ordered_json payload, std::function<void()> sent, bool keep,
              const Limits& limits);
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    std::size_t bytes() const { return bytes_; }
    const std::string& path() const { return path_; }
    Record PopFront();
    // Makes the file hold what still waits (removes it when nothing does).
    void Save();
    // How many records were dropped since the last call.
    std::size_t TakeDropped();

private:
    static std::string Line(const std::string& eventName, const nlohmann::ordered_json& payload);
    void Append(const std::string& line);

    std::string path_;
    std::deque<Record> queue_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;
    bool fileDirty_ = false;  // the file holds records already handed on
    bool appendFailed_ = false;
};

}  // namespace Tovren
