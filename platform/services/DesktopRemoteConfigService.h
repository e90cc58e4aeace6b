#pragma once
// The desktop remote configuration service. A fetch is an HTTP GET of a URL that answers with
// one JSON object (key to value); activating makes those the active values and writes them to
// a cache file, which the next run starts from. So a run that cannot reach the server works on
// the values activated last time (or on none).
//
// The URL defaults to the game server's "/remote-config" and can be set with the environment
// variable TOVREN_REMOTE_CONFIG_URL. The fetch runs on a worker thread; its task completes there (in the
// browser build the browser fetches and the task completes on the main thread).

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/http/HttpClient.h"
#include "platform/services/RemoteConfigService.h"

class DesktopRemoteConfigService : public IRemoteConfigService {
public:
    static constexpr const char* DefaultUrl = "http://127.0.0.1:8888/remote-config";
    static constexpr const char* UrlVariable = "TOVREN_REMOTE_CONFIG_URL";

    // The environment's URL, or DefaultUrl.
    static std::string ConfiguredUrl();

    // An empty cache path uses "remote-config.json" in the data folder of the world current at
    // the first operation.
    explicit DesktopRemoteConfigService(std::string url = ConfiguredUrl(), std::string cachePath = "");
    ~DesktopRemoteConfigService() override;

    AsyncTask SetConfigSettingsAsync(const RemoteConfigSettings& settings) override;
    AsyncTask SetDefaultsAsync(const std::map<std::string, std::string>& defaults) override;
    // Fails (with the reason) when the server cannot be reached, answers with an error status or
    // with something other than a JSON object; the active values then stay as they were. Within
    // the minimum fetch interval of the last good fetch it completes without asking the server,
    // unless the player's token has changed since.
    AsyncTask FetchAndActivateAsync() override;
    // Sent as X-Player-Token by every later fetch.
    void SetPlayerToken(const std::string& token) override;
    std::optional<std::vector<std::string>> Keys() const override;
    RemoteConfigValue GetValue(const std::string& key) const override;

    const std::string& url() const { return url_; }
    std::string cachePath() const;
    // Waits for a fetch in flight (tools and tests).
    void Join();

    // The text form of each member of a JSON object: strings as they are, other values as JSON.
    static std::map<std::string, std::string> ValuesFromJson(const std::string& body, std::string& error);
    // The values kept from an earlier run (the cache file's text) into `values`, and when they
    // were fetched; why the text cannot be used when it cannot (then nothing is set).
    static std::string ValuesFromCache(const std::string& text, std::map<std::string, std::string>& values,
                                       int64_t& fetchedAtMs);

private:
    // A fetch asked for: its task, its place in the order of asking, and the token it carries.
    struct Fetched {
        AsyncTask task;
        uint64_t asked = 0;
        std::string token;
    };
    void Finish(const Fetched& fetched, const HttpResponse& response);
    void LoadCacheLocked() const;
    // A cache that cannot be used is moved aside beside itself and logged with the reason.
    void SetCacheAsideLocked(const std::string& damage) const;
    void ActivateLocked(std::map<std::string, std::string> values, int64_t fetchedAtMs);

    std::string url_;
    mutable std::string cachePath_;
    mutable std::mutex mutex_;
    mutable bool cacheLoaded_ = false;
    RemoteConfigSettings settings_;
    std::map<std::string, std::string> defaults_;
    mutable std::map<std::string, std::string> active_;
    mutable int64_t lastFetchMs_ = 0;
    std::string playerToken_;
    // The token the active values were fetched with; none until known.
    std::optional<std::string> activeFor_;
    uint64_t lastAsked_ = 0;
    uint64_t lastActivated_ = 0;
    std::thread worker_;
};
