/*
 * Stands in for the server in memory: a fetch copies `remote` over `active` and settles its task,
 * either before the call returns or, when held, once CompleteFetch runs.
 */
#include "platform/services/FakeRemoteConfigService.h"

AsyncTask FakeRemoteConfigService::SetConfigSettingsAsync(const RemoteConfigSettings& s) {
    std::lock_guard lock(mutex_);
    settings = s;
    return AsyncTask::Completed();
}

AsyncTask FakeRemoteConfigService::SetDefaultsAsync(const std::map<std::string, std::string>& d) {
    std::lock_guard lock(mutex_);
    defaults = d;
    return AsyncTask::Completed();
}

void FakeRemoteConfigService::SetPlayerToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    playerToken = token;
}

AsyncTask FakeRemoteConfigService::FetchAndActivateAsync() {
    AsyncTask task;
    {
        std::lock_guard lock(mutex_);
        ++fetchCount;
        fetchTokens.push_back(playerToken);
        // Only one held task is kept: a second held fetch takes the place of the first.
        if (holdFetch) {
            pending_ = task;
            return task;
        }
    }
    // Called after the block has released the mutex, because Finish locks it again and it is not
    // recursive.
    Finish(task);
    return task;
}

void FakeRemoteConfigService::CompleteFetch() {
    std::optional<AsyncTask> task;
    {
        std::lock_guard lock(mutex_);
        // The swap leaves pending_ empty, so a repeated call finds no task and does nothing.
        task.swap(pending_);
    }
    if (task)
        Finish(*task);
}

void FakeRemoteConfigService::Finish(const AsyncTask& task) {
    {
        std::lock_guard lock(mutex_);
        // Replaces the whole map, so a key absent from `remote` disappears; a failed fetch keeps
        // the earlier values.
        if (!fetchFails)
            active = remote;
    }
    if (fetchFails)
        task.Fail("fake fetch failed");
    else
        task.Complete();
}

std::optional<std::vector<std::string>> FakeRemoteConfigService::Keys() const {
    std::lock_guard lock(mutex_);
    if (keysAbsent)
        return std::nullopt;
    std::vector<std::string> keys;
    // In-app defaults are not listed, and GetValue does not fall back to them either.
    for (const auto& [k, v] : active) keys.push_back(k);
    return keys;
}

RemoteConfigValue FakeRemoteConfigService::GetValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = active.find(key); it != active.end())
        return {it->second, RemoteValueSource::Remote};
    return {};
}
