#include "TovrenSdk/WaitingRecords.h"

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/OrderedJson.h"

namespace Tovren {

std::string WaitingRecords::Line(const std::string& eventName, const nlohmann::ordered_json& payload) {
    nlohmann::ordered_json line = nlohmann::ordered_json::array();
    line.push_back(eventName);
    line.push_back(payload);
    // Bad UTF-8 in a value is replaced, not thrown: one odd record must not stop the queue.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void WaitingRecords::Load(const Limits& limits) {
    if (path_.empty() || !queue_.empty())
        return;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return;
    std::string text;
    std::size_t damaged = 0;
    while (std::getline(in, text)) {
        if (text.empty())
            continue;
        const std::size_t size = text.size() + 1;
        if (queue_.size() + 1 > limits.records || bytes_ + size > limits.bytes) {
            ++dropped_;
            fileDirty_ = true;
            continue;
        }
        // The file is ours, but a crash mid-write or a damaged disk may leave anything in it.
        nlohmann::ordered_json line;
        try {
            line = OrderedJson::Parse(text);
        } catch (const JsonInput::Error&) {
        }
        if (!line.is_array() || line.size() != 2 || !line[0].is_string()) {
            ++damaged;
            fileDirty_ = true;
            continue;
        }
        queue_.push_back({line[0].get<std::string>(), std::move(line[1]), nullptr, true, size});
        bytes_ += size;
    }
    if (damaged > 0)
        Debug::LogWarning("ServerLogger: " + std::to_string(damaged) + " unreadable line(s) of " + path_ +
                          " skipped");
    dropped_ += damaged;
    // Written again without what was dropped or damaged, so the next start does not meet it.
    Save();
}

bool WaitingRecords::Push(std::string eventName, nlohmann::ordered_json payload, std::function<void()> sent,
                          bool keep, const Limits& limits) {
    std::string line = Line(eventName, payload);
    const std::size_t size = line.size() + 1;
    if (queue_.size() + 1 > limits.records || bytes_ + size > limits.bytes) {
        ++dropped_;
        return false;
    }
    keep = keep && !path_.empty();
    if (keep)
        Append(line);
    queue_.push_back({std::move(eventName), std::move(payload), std::move(sent), keep, size});
    bytes_ += size;
    return true;
}

WaitingRecords::Record WaitingRecords::PopFront() {
    Record front = std::move(queue_.front());
    queue_.pop_front();
    bytes_ -= front.bytes;
    if (front.kept)
        fileDirty_ = true;
    return front;
}

void WaitingRecords::Save() {
    if (!fileDirty_ || path_.empty())
        return;
    fileDirty_ = false;
    std::string text;
    for (const auto& r : queue_)
        if (r.kept)
            text += Line(r.eventName, r.payload) + "\n";
    if (text.empty()) {
        std::remove(path_.c_str());
        return;
    }
    if (std::string error = FileUtil::WriteAtomic(path_, text); !error.empty())
        Debug::LogWarning("ServerLogger: cannot rewrite " + path_ + ": " + error);
}

std::size_t WaitingRecords::TakeDropped() {
    return std::exchange(dropped_, 0);
}

void WaitingRecords::Append(const std::string& line) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << line << '\n';
    out.flush();
    // Said once: a folder that cannot be written stays so, and the records still wait in memory.
    if (!out && !appendFailed_)
        Debug::LogWarning("ServerLogger: cannot keep records for the server in " + path_ +
                          "; they wait in memory only");
    appendFailed_ = appendFailed_ || !out;
}

}  // namespace Tovren
