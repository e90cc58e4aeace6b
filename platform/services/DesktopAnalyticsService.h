#pragma once
// The desktop analytics service: each event becomes one JSON line in "analytics.jsonl" in the
// data folder, {"time":<epoch ms>,"event":<name>,"params":{<name>:<typed value>,...}}. The
// limits of IAnalyticsService are enforced here: an event with a bad name is dropped, a bad or
// surplus parameter is dropped, a long text is cut; each case is logged as a warning.

#include <mutex>
#include <string>

#include "platform/services/AnalyticsService.h"

class DesktopAnalyticsService : public IAnalyticsService {
public:
    static constexpr size_t MaxNameLength = 40;
    static constexpr size_t MaxParameters = 25;
    static constexpr size_t MaxTextLength = 100;

    // An empty path writes to "analytics.jsonl" in the current data folder.
    explicit DesktopAnalyticsService(std::string path = "",
                                     DependencyStatus status = DependencyStatus::Available);

    AsyncTask CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onStatus) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    std::string path() const;
    // A name the service accepts: 1-40 characters, a letter first, then letters, digits or '_'.
    static bool IsValidName(const std::string& name);

private:
    std::string path_;
    DependencyStatus status_;
    std::mutex mutex_;
};
