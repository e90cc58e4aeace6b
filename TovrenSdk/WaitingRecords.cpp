#include "TovrenSdk/WaitingRecords.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

namespace {

// The lines of a file one at a time, none kept longer than a bound: a line past it is skipped
// as it is read, never held whole.
class BoundedLines {
public:
    BoundedLines(int fd, std::size_t maxLine) : fd_(fd), maxLine_(maxLine) {}
    ~BoundedLines() { ::close(fd_); }

    // The next line without its '\n' in `line`; `tooLong` when it ran past the bound (and `line`
    // holds only its start). False at the end of the file or on a read error.
    bool Next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (at_ == end_ && !Fill())
                return any;
            any = true;
            const char* from = buffer_ + at_;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
            std::size_t n = newline ? static_cast<std::size_t>(newline - from) : end_ - at_;
            if (!tooLong && line.size() + n <= maxLine_)
                line.append(from, n);
            else
                tooLong = true;
            at_ += n + (newline ? 1 : 0);
            if (newline)
                return true;
        }
    }

private:
    bool Fill() {
        for (;;) {
            ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR)
                continue;
            at_ = 0;
            end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
            return n > 0;
        }
    }

    int fd_;
    std::size_t maxLine_;
    char buffer_[64 * 1024];
    std::size_t at_ = 0, end_ = 0;
};

}  // namespace

void WaitingRecords::Load(const Limits& limits) {
    if (path_.empty() || !queue_.empty())
        return;
    std::string reason;
    bool missing = false;
    int fd = FileUtil::OpenRegular(path_, reason, &missing);
    if (fd < 0) {
        if (!missing)
            Debug::LogWarning("ServerLogger: " + path_ + " " + reason + "; the records in it are not sent");
        return;
    }
    // No record we write is longer than the byte bound: a longer line is damage.
    BoundedLines lines(fd, limits.bytes);
    std::string text;
    bool tooLong = false;
    std::size_t damaged = 0;
    while (lines.Next(text, tooLong)) {
        if (text.empty() && !tooLong)
            continue;
        // The file is ours, but a crash mid-write or a damaged disk may leave anything in it.
        nlohmann::ordered_json line;
        if (!tooLong) {
            try {
                line = OrderedJson::Parse(text);
            } catch (const JsonInput::Error&) {
            }
        }
        if (!line.is_array() || line.size() != 2 || !line[0].is_string()) {
            ++damaged;
            fileDirty_ = true;
            continue;
        }
        const std::size_t size = text.size() + 1;
        if (queue_.size() + 1 > limits.records || bytes_ + size > limits.bytes) {
            ++dropped_;
            fileDirty_ = true;
            continue;
        }
        queue_.push_back({line[0].get<std::string>(), std::move(line[1]), nullptr, true, size});
        bytes_ += size;
    }
    // Reported here as damage; the count of records dropped for the bound is another matter.
    if (damaged > 0)
        Debug::LogWarning("ServerLogger: " + std::to_string(damaged) + " damaged line(s) of " + path_ +
                          " skipped");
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
    const bool ok = FileUtil::Append(path_, line + '\n').empty();
    // Said once: a folder that cannot be written stays so, and the records still wait in memory.
    if (!ok && !appendFailed_)
        Debug::LogWarning("ServerLogger: cannot keep records for the server in " + path_ +
                          "; they wait in memory only");
    appendFailed_ = appendFailed_ || !ok;
}

}  // namespace Tovren
