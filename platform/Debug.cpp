/*
 * Routes each log message to the installed sinks, or to stderr when there are none. The Log
 * helpers and RunLogged funnel into Debug::Write, which builds one entry and hands it to the sinks
 * in the order they were added. The sink list is shared by the process under one mutex, while the
 * file and capture sinks guard their own state with a mutex each.
 */
#include "platform/Debug.h"

#include <algorithm>
#include <cstdio>

#include "platform/FileUtil.h"

namespace {

// A function-local static is built on first use, so logging works even from another file's static
// initializer.
std::mutex& SinksMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<LogSink>>& Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}

const char* Prefix(LogType type) {
    switch (type) {
        case LogType::Warning:
            return "[warning] ";
        case LogType::Error:
            return "[error] ";
        default:
            return "";
    }
}

}  // namespace

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}

void Debug::Write(LogType type, std::string_view message) {
    LogEntry entry{type, std::string(message)};
    // The list is copied under the lock and written to after it is released. A sink may therefore
    // log or change the list without deadlocking, and the copied pointers keep a sink alive if it
    // is removed meanwhile; it can still receive this entry.
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(SinksMutex());
        sinks = Sinks();
    }
    if (sinks.empty()) {
        StderrLogSink().Write(entry);
        return;
    }
    for (auto& sink : sinks) sink->Write(entry);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(SinksMutex());
    Sinks().push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(SinksMutex());
    auto& sinks = Sinks();
    // Removes every occurrence, so a sink added twice goes at once; an unknown one changes
    // nothing.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Debug::ClearSinks() {
    std::lock_guard lock(SinksMutex());
    Sinks().clear();
}

void StderrLogSink::Write(const LogEntry& entry) {
    std::fprintf(stderr, "%s%s\n", Prefix(entry.type), entry.message.c_str());
}

FileLogSink::FileLogSink(std::string path) : path_(std::move(path)) {}

void FileLogSink::Write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    // A log line that cannot be written has nowhere to be reported.
    FileUtil::Append(path_, std::string(Prefix(entry.type)) + entry.message + '\n');
}

void CaptureLogSink::Write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> CaptureLogSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool CaptureLogSink::Contains(std::string_view text) const {
    // Count takes the mutex, which is not recursive, so it must not be locked here as well.
    return Count(text) > 0;
}

bool CaptureLogSink::Contains(LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.type == type && e.message.find(text) != std::string::npos;
    });
}

bool Debug::RunLogged(std::string_view what, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        // With what "Load" and an exception saying "bad", stderr shows "[error] Load: bad".
        LogError(std::string(what) + ": " + e.what());
    } catch (...) {
        LogError(what);
    }
    return false;
}

int CaptureLogSink::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.message.find(text) != std::string::npos;
    }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}
