#pragma once
// The remote configuration service: settings, in-app defaults, fetch-and-activate, and the
// active values by key. Every operation that may wait is asynchronous (AsyncTask). The desktop
// implementation fetches a JSON object from an HTTP URL and keeps the activated values on disk
// between runs; tests install a FakeRemoteConfigService.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AsyncTask.h"

struct RemoteConfigSettings {
    uint64_t fetchTimeoutInMilliseconds = 30000;
    uint64_t minimumFetchIntervalInMilliseconds = 12 * 3600 * 1000;
};

enum class RemoteValueSource { Static, Default, Remote };

// One active value. The typed readers throw std::invalid_argument when the text does not read
// as that type.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(std::string text, RemoteValueSource source) : text_(std::move(text)), source_(source) {}

    const std::string& StringValue() const { return text_; }
    int64_t LongValue() const;
    double DoubleValue() const;
    bool BooleanValue() const;
    RemoteValueSource Source() const { return source_; }

private:
    std::string text_;
    RemoteValueSource source_ = RemoteValueSource::Static;
};

class IRemoteConfigService {
public:
    virtual ~IRemoteConfigService() = default;
    virtual AsyncTask SetConfigSettingsAsync(const RemoteConfigSettings& settings) = 0;
    virtual AsyncTask SetDefaultsAsync(const std::map<std::string, std::string>& defaults) = 0;
    virtual AsyncTask FetchAndActivateAsync() = 0;
    // The player's session token, sent with every later fetch so that the server can answer with
    // the values of the player's experiment groups; empty sends none.
    virtual void SetPlayerToken(const std::string& token) = 0;
    // The keys that have an active value (activated remote values and in-app defaults); none
    // when the service cannot list them.
    virtual std::optional<std::vector<std::string>> Keys() const = 0;
    // A key without a value reads as the empty static value.
    virtual RemoteConfigValue GetValue(const std::string& key) const = 0;
};
