#pragma once
// A remote configuration service for tests. `remote` holds what the server would answer; a
// fetch activates it unless `fetchFails` is set. `active` may be pre-filled to stand for values
// kept from an earlier run. With `holdFetch` the fetch completes only on CompleteFetch(), from
// any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/RemoteConfigService.h"

class FakeRemoteConfigService : public IRemoteConfigService {
public:
    std::map<std::string, std::string> remote;
    std::map<std::string, std::string> active;
    bool fetchFails = false;
    bool holdFetch = false;
    bool keysAbsent = false;

    // What the SDK asked for.
    std::optional<RemoteConfigSettings> settings;
    std::optional<std::map<std::string, std::string>> defaults;
    int fetchCount = 0;
    std::string playerToken;
    // The player token each fetch was made with.
    std::vector<std::string> fetchTokens;

    AsyncTask SetConfigSettingsAsync(const RemoteConfigSettings& s) override;
    AsyncTask SetDefaultsAsync(const std::map<std::string, std::string>& d) override;
    AsyncTask FetchAndActivateAsync() override;
    void SetPlayerToken(const std::string& token) override;
    std::optional<std::vector<std::string>> Keys() const override;
    RemoteConfigValue GetValue(const std::string& key) const override;

    void CompleteFetch();

private:
    void Finish(const AsyncTask& task);
    mutable std::mutex mutex_;
    std::optional<AsyncTask> pending_;
};
