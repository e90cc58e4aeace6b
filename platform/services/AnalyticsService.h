#pragma once
// The analytics service: named events with typed parameters (text, 64-bit integer, 64-bit
// float), a predefined login event, and an asynchronous check that its dependencies are
// available. The desktop implementation appends events as JSON lines to a file in the data
// folder; tests install a FakeAnalyticsService.
//
// Limits the service enforces (and reports in the log when an event breaks them):
// - event and parameter names: 1 to 40 characters, a letter first, then letters, digits or '_';
// - at most 25 parameters per event;
// - text values: at most 100 characters (longer ones are cut).

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/AsyncTask.h"

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t, double> value;

    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    AnalyticsParameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
    bool operator==(const AnalyticsParameter&) const = default;
};

// What the dependency check reports. Available is the only good value.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* ToString(DependencyStatus status);

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;

    static constexpr const char* EventLogin = "login";

    // Completes the task once the status is known; `onStatus` runs first, on the completing
    // thread. The task fails only when the check itself could not run.
    virtual AsyncTask CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onStatus) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};
