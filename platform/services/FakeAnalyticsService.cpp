/*
 * Simulates the dependency check and records events in memory for tests. A check either finishes
 * inside the call or is parked in pending_ and pendingStatus_ until CompleteCheck takes it out. In
 * both cases the status callback runs before the task completes, and outside the mutex, so it may
 * call back into this object.
 */
#include "platform/services/FakeAnalyticsService.h"

#include <stdexcept>

AsyncTask FakeAnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onStatus) {
    // Thrown before the counter is raised, so a check that could not start is not counted.
    if (throwOnCheck)
        throw std::runtime_error(throwMessage);
    AsyncTask task;
    {
        std::lock_guard lock(mutex_);
        ++checks_;
        if (holdCheck) {
            pending_ = task;
            pendingStatus_ = std::move(onStatus);
            return task;
        }
    }
    if (onStatus)
        onStatus(status);
    task.Complete();
    return task;
}

void FakeAnalyticsService::CompleteCheck() {
    std::optional<AsyncTask> task;
    std::function<void(DependencyStatus)> onStatus;
    {
        std::lock_guard lock(mutex_);
        // Swapping with empty locals clears the slot, so a second call finds no task and returns
        // without doing anything.
        task.swap(pending_);
        onStatus.swap(pendingStatus_);
    }
    if (!task)
        return;
    if (onStatus)
        onStatus(status);
    task->Complete();
}

void FakeAnalyticsService::LogEvent(const std::string& name) {
    LogEvent(name, {});
}

void FakeAnalyticsService::LogEvent(const std::string& name,
                                    const std::vector<AnalyticsParameter>& parameters) {
    std::lock_guard lock(mutex_);
    // Stored as given, with none of the name, count or length limits applied.
    events_.push_back({name, parameters});
}

std::vector<FakeAnalyticsService::Event> FakeAnalyticsService::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<FakeAnalyticsService::Event> FakeAnalyticsService::EventsNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const auto& e : events_)
        if (e.name == name)
            out.push_back(e);
    return out;
}

int FakeAnalyticsService::checkCount() const {
    std::lock_guard lock(mutex_);
    return checks_;
}
