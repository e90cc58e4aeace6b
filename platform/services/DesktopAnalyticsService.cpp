/*
 * Checks each event against the naming and size limits, builds one JSON object from what passes,
 * and appends it as a line to the log file. Both LogEvent overloads end in the one taking
 * parameters, where a bad event name stops everything but a bad parameter costs only itself. The
 * mutex guards the append alone; the line is built beforehand from local data.
 */
#include "platform/services/DesktopAnalyticsService.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/services/WallClock.h"

DesktopAnalyticsService::DesktopAnalyticsService(std::string path, DependencyStatus status)
    : path_(std::move(path)), status_(status) {}

// Worked out on each call when no path was given, so the file follows the data folder if that
// changes.
std::string DesktopAnalyticsService::path() const {
    return path_.empty() ? FileUtil::Join(Application::persistentDataPath(), "analytics.jsonl") : path_;
}

bool DesktopAnalyticsService::IsValidName(const std::string& name) {
    if (name.empty() || name.size() > MaxNameLength)
        return false;
    // The cast matters: passing a negative char to the cctype functions is undefined behaviour.
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The callback runs on the caller's thread before this returns, so the task handed back is already
// complete.
AsyncTask DesktopAnalyticsService::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> onStatus) {
    // Everything the desktop service needs is on the machine: the answer is known at once.
    if (onStatus)
        onStatus(status_);
    return AsyncTask::Completed();
}

void DesktopAnalyticsService::LogEvent(const std::string& name) {
    LogEvent(name, {});
}

void DesktopAnalyticsService::LogEvent(const std::string& name,
                                       const std::vector<AnalyticsParameter>& parameters) {
    if (!IsValidName(name)) {
        Debug::LogWarning("Analytics: event \"" + name +
                          "\" dropped: a name has 1 to 40 letters, digits or '_' and starts with a letter");
        return;
    }
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    size_t kept = 0;
    for (const auto& p : parameters) {
        if (!IsValidName(p.name)) {
            Debug::LogWarning("Analytics: event \"" + name + "\": parameter \"" + p.name +
                              "\" dropped (bad name)");
            continue;
        }
        // Only parameters with good names count: with one bad name among 26, the other 25 are all
        // kept.
        if (kept == MaxParameters) {
            Debug::LogWarning("Analytics: event \"" + name + "\": parameter \"" + p.name +
                              "\" dropped (more than 25 parameters)");
            continue;
        }
        ++kept;
        if (const auto* text = std::get_if<std::string>(&p.value)) {
            std::string v = *text;
            // The size is in bytes, so the cut can fall inside a multi-byte UTF-8 character.
            if (v.size() > MaxTextLength) {
                Debug::LogWarning("Analytics: event \"" + name + "\": parameter \"" + p.name +
                                  "\" cut to 100 characters");
                v.resize(MaxTextLength);
            }
            params[p.name] = v;
        } else if (const auto* i = std::get_if<int64_t>(&p.value)) {
            // Integers and doubles are stored as their own JSON types, so 3 and 3.0 stay distinct
            // in the file.
            params[p.name] = *i;
        } else {
            params[p.name] = std::get<double>(p.value);
        }
    }
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::UtcNow().time_since_epoch()).count();
    nlohmann::ordered_json line = {{"time", ms}, {"event", name}, {"params", params}};
    // Held across the append so that lines logged from several threads don't mix. The replace
    // handler writes U+FFFD for invalid UTF-8, where the default would throw.
    std::lock_guard lock(mutex_);
    if (std::string error = FileUtil::Append(
            path(), line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
        !error.empty())
        Debug::LogError("Analytics: " + error);
}
