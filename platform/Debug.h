#pragma once
// The application log. Every diagnostic of the game and the SDK goes through here so that a
// front end can show it, a file can keep it and a test can read it back.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class LogType { Log, Warning, Error };

struct LogEntry {
    LogType type;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogType type, std::string_view message);
    // Runs `call` and logs whatever it throws as an error "<what>: <message>" (just "<what>" for
    // something that is no std::exception). False when it threw. The runtime's promise that no
    // hook, tween, scene builder or queued callback stops the frame rests on this.
    static bool RunLogged(std::string_view what, const std::function<void()>& call);

    // Sinks are process-wide; a sink removes itself when its owner lets go of the handle.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    // With no sink installed, messages go to stderr.
    static void ClearSinks();
};

class StderrLogSink : public LogSink {
public:
    void Write(const LogEntry& entry) override;
};

class FileLogSink : public LogSink {
public:
    explicit FileLogSink(std::string path);
    void Write(const LogEntry& entry) override;

private:
    std::string path_;
    std::mutex mutex_;
};

// Keeps every entry in memory; tests install one to read back what was logged.
class CaptureLogSink : public LogSink {
public:
    void Write(const LogEntry& entry) override;
    std::vector<LogEntry> Entries() const;
    // True when some entry of that type (any type when none is given) contains `text`.
    bool Contains(std::string_view text) const;
    bool Contains(LogType type, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};
