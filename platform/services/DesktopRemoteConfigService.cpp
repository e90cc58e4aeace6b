#include "platform/services/DesktopRemoteConfigService.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/World.h"
#include "platform/http/HttpClient.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebBridge.h"
#endif
#include "platform/services/WallClock.h"

namespace {
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::UtcNow().time_since_epoch())
        .count();
}
}  // namespace

// A variable that is set but empty counts as unset and gives the default.
std::string DesktopRemoteConfigService::ConfiguredUrl() {
    const char* env = std::getenv(UrlVariable);
    return env && *env ? std::string(env) : std::string(DefaultUrl);
}

DesktopRemoteConfigService::DesktopRemoteConfigService(std::string url, std::string cachePath)
    : url_(std::move(url)), cachePath_(std::move(cachePath)) {}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object's members, so it is waited for first.
DesktopRemoteConfigService::~DesktopRemoteConfigService() {
    Join();
}

void DesktopRemoteConfigService::Join() {
    if (!worker_.joinable())
        return;
    // A continuation running on the worker may start the next fetch: it cannot wait for itself.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else
        worker_.join();
}

// The path is resolved once and then kept, so a later change of data folder does not move the
// cache.
std::string DesktopRemoteConfigService::cachePath() const {
    std::lock_guard lock(mutex_);
    if (cachePath_.empty())
        cachePath_ = FileUtil::Join(Application::persistentDataPath(), "remote-config.json");
    return cachePath_;
}

// Writes to error only on failure, so the caller must pass it in empty to tell the outcomes apart.
// For example, {"a":"x","b":3,"c":true} gives "x", "3" and "true"; nested objects and arrays
// become their JSON text, and an empty object is a valid answer with no values.
std::map<std::string, std::string> DesktopRemoteConfigService::ValuesFromJson(const std::string& body,
                                                                              std::string& error) {
    std::map<std::string, std::string> values;
    nlohmann::json json;
    try {
        json = JsonInput::Parse(body);
    } catch (const JsonInput::Error& e) {
        error = std::string("the answer is not valid JSON: ") + e.what();
        return values;
    }
    if (!json.is_object()) {
        error = "the answer is not a JSON object";
        return values;
    }
    for (const auto& [key, value] : json.items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return values;
}

void DesktopRemoteConfigService::LoadCacheLocked() const {
    if (cacheLoaded_)
        return;
    cacheLoaded_ = true;
    if (cachePath_.empty())
        cachePath_ = FileUtil::Join(Application::persistentDataPath(), "remote-config.json");
    auto read = FileUtil::Read(cachePath_);
    if (read.missing)
        return;
    std::string damage = read.text ? ValuesFromCache(*read.text, active_, lastFetchMs_) : read.reason;
    if (!damage.empty()) {
        active_.clear();
        lastFetchMs_ = 0;
        SetCacheAsideLocked(damage);
    }
}

std::string DesktopRemoteConfigService::ValuesFromCache(const std::string& text,
                                                        std::map<std::string, std::string>& values,
                                                        int64_t& fetchedAtMs) {
    nlohmann::json json;
    try {
        json = JsonInput::Parse(text);
    } catch (const JsonInput::Error& e) {
        return e.path().empty() ? e.what() : e.path() + ": " + e.what();
    }
    if (!json.is_object() || !json.contains("values") || !json["values"].is_object())
        return "not an object with \"values\"";
    for (const auto& [key, value] : json["values"].items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    if (json.contains("fetchedAt") && json["fetchedAt"].is_number_integer())
        fetchedAtMs = json["fetchedAt"].get<int64_t>();
    return {};
}

void DesktopRemoteConfigService::SetCacheAsideLocked(const std::string& damage) const {
    // Moved out of the way rather than left: every later start would meet it again. The values
    // are only a copy of the server's answer, so the next fetch brings them back; the defaults
    // hold until then.
    std::string aside = cachePath_ + ".bad-" + std::to_string(NowMs());
    if (std::rename(cachePath_.c_str(), aside.c_str()) == 0)
        Debug::LogWarning("RemoteConfig: damaged cache " + cachePath_ + " (" + damage + ") kept as " + aside +
                          "; the defaults apply until the next fetch");
    else
        Debug::LogWarning("RemoteConfig: ignoring damaged cache " + cachePath_ + " (" + damage + ")");
}

void DesktopRemoteConfigService::ActivateLocked(std::map<std::string, std::string> values,
                                                int64_t fetchedAtMs) {
    // Replaces the whole set, so a key the server no longer sends disappears and its default, if
    // there is one, shows again.
    active_ = std::move(values);
    lastFetchMs_ = fetchedAtMs;
    nlohmann::ordered_json cache = {{"fetchedAt", fetchedAtMs}, {"values", active_}};
    // Relies on LoadCacheLocked having resolved cachePath_, which FetchAndActivateAsync does
    // before any request. A failed write is only a warning: the new values stay active for this
    // run.
    std::string error = FileUtil::WriteAtomic(cachePath_, cache.dump(2));
    if (!error.empty())
        Debug::LogWarning("RemoteConfig: cannot keep the activated values: " + error);
}

AsyncTask DesktopRemoteConfigService::SetConfigSettingsAsync(const RemoteConfigSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    return AsyncTask::Completed();
}

AsyncTask DesktopRemoteConfigService::SetDefaultsAsync(const std::map<std::string, std::string>& defaults) {
    std::lock_guard lock(mutex_);
    defaults_ = defaults;
    return AsyncTask::Completed();
}

void DesktopRemoteConfigService::SetPlayerToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    playerToken_ = token;
}

AsyncTask DesktopRemoteConfigService::FetchAndActivateAsync() {
    Join();
    AsyncTask task;
    std::chrono::milliseconds timeout;
    HttpHeaders headers;
    Fetched fetched{task};
    {
        std::lock_guard lock(mutex_);
        LoadCacheLocked();
        // Values kept from an earlier run answered the token that run kept, which is the one the
        // first fetch of this run carries.
        if (lastFetchMs_ > 0 && !activeFor_)
            activeFor_ = playerToken_;
        // The interval stops repeated polling. Values fetched for another token are not the
        // player's (a new player's first token places them in experiments), so a fetch with a
        // new token is never held back.
        int64_t now = NowMs();
        if (lastFetchMs_ > 0 && activeFor_ == playerToken_ && now >= lastFetchMs_ &&
            static_cast<uint64_t>(now - lastFetchMs_) < settings_.minimumFetchIntervalInMilliseconds) {
            task.Complete();  // fresh enough: the cached values stay active
            return task;
        }
        timeout = std::chrono::milliseconds(settings_.fetchTimeoutInMilliseconds);
        if (!playerToken_.empty())
            headers.emplace_back("X-Player-Token", playerToken_);
        fetched.asked = ++lastAsked_;
        fetched.token = playerToken_;
    }
#ifdef __EMSCRIPTEN__
    // A page has no worker threads: the browser fetches, and answers on the main thread.
    WebBridge::HttpGet(url_, static_cast<int>(timeout.count()), headers,
                       [this, fetched](HttpResponse response) { Finish(fetched, response); });
#else
    worker_ = std::thread([this, fetched, timeout, headers = std::move(headers)] {
        Finish(fetched, HttpClient::Get(url_, timeout, headers));
    });
#endif
    return task;
}

void DesktopRemoteConfigService::Finish(const Fetched& fetched, const HttpResponse& response) {
    std::string error = response.error;
    std::map<std::string, std::string> values;
    if (error.empty() && !response.ok())
        error = url_ + " answered with status " + std::to_string(response.status);
    if (error.empty())
        values = ValuesFromJson(response.body, error);
    if (!error.empty()) {
        Debug::LogWarning("RemoteConfig: fetch failed: " + error);
        fetched.task.Fail(error);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The browser does not wait for one answer before the next request: an answer that
        // comes after a later one's would put back values asked for with an older token.
        if (fetched.asked > lastActivated_) {
            lastActivated_ = fetched.asked;
            activeFor_ = fetched.token;
            ActivateLocked(std::move(values), NowMs());
        }
    }
    fetched.task.Complete();
}

// Active keys come first, then defaults with no active value, so no key is listed twice; each
// group is in map order.
std::optional<std::vector<std::string>> DesktopRemoteConfigService::Keys() const {
    std::lock_guard lock(mutex_);
    LoadCacheLocked();
    std::vector<std::string> keys;
    for (const auto& [k, v] : active_) keys.push_back(k);
    for (const auto& [k, v] : defaults_)
        if (!active_.count(k))
            keys.push_back(k);
    return keys;
}

RemoteConfigValue DesktopRemoteConfigService::GetValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    LoadCacheLocked();
    if (auto it = active_.find(key); it != active_.end())
        return {it->second, RemoteValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end())
        return {it->second, RemoteValueSource::Default};
    return {};
}
