#pragma once
// Starts the analytics and remote configuration services, logs the SDK's simple analytics
// events, and turns the active remote values into a new RemoteConfig::CONFIG.
//
// Start-up is a chain of asynchronous steps: the dependency check, then (when the services
// are available) settings, in-app defaults and fetch-and-activate, each starting when the one
// before it ends, successful or not. Those continuations may run on a worker thread; the last
// one, LoadRemoteConfig, runs on the main thread, the only thread that reads RemoteConfig.

#include <any>
#include <atomic>
#include <map>
#include <string>

namespace Tovren {

class FirebaseManager {
public:
    // Written by the dependency check's continuation (possibly on a worker thread).
    static std::atomic<bool> firebaseInitialized;
    // Fallback values for GetStringValueConfig. Nothing fills it.
    static std::map<std::string, std::any> defaultConfig;

    static void Init();
    static void EventLogin();
    // Logs analytics event `key` with "success" = 1, once the services are available.
    static void Log(const std::string& key);
    static void InitRemoteConfig();
    static void FetchDataAsync();
    // Rebuilds RemoteConfig::CONFIG from the active remote values. A value that does not convert
    // leaves the previous record in place and throws std::invalid_argument naming it (the fetch
    // chain logs it as an error).
    static void LoadRemoteConfig();

    static std::string GetStringValueConfig(const std::string& key, const std::string& def);
    static int GetIntValueConfig(const std::string& key, int def);
    static bool GetBoolValueConfig(const std::string& key, bool def);
    static float GetFloatValueConfig(const std::string& key, float def);

private:
    static void _InitFirebase();
};

}  // namespace Tovren
