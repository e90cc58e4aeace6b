#pragma once
// An analytics service for tests: reports the status it is told to, either at once or when
// the test calls CompleteCheck (from any thread), and records every event.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AnalyticsService.h"

class FakeAnalyticsService : public IAnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };

    DependencyStatus status = DependencyStatus::Available;
    bool holdCheck = false;     // the check completes only on CompleteCheck()
    bool throwOnCheck = false;  // starting the check raises an error
    std::string throwMessage = "analytics check could not start";

    AsyncTask CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onStatus) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // Completes a held check with `status`.
    void CompleteCheck();
    std::vector<Event> events() const;
    // Events of that name, in order.
    std::vector<Event> EventsNamed(const std::string& name) const;
    int checkCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::optional<AsyncTask> pending_;
    std::function<void(DependencyStatus)> pendingStatus_;
    int checks_ = 0;
};
