#include "TovrenSdk/FirebaseManager.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/TextValues.h"
#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/services/Services.h"

namespace Tovren {

std::atomic<bool> FirebaseManager::firebaseInitialized{false};
std::map<std::string, std::any> FirebaseManager::defaultConfig;

void FirebaseManager::Init() {
    _InitFirebase();
}

void FirebaseManager::_InitFirebase() {
    Debug::Log("InitFirebase");
    try {
        // Until the service says otherwise, a check that ends without a status counts as failed.
        auto status = std::make_shared<DependencyStatus>(DependencyStatus::UnavailableOther);
        // The two lambdas share status through the pointer: the check writes it and the
        // continuation reads it, possibly after this function has returned and its locals are
        // gone.
        Services::Analytics()
            ->CheckAndFixDependenciesAsync([status](DependencyStatus s) { *status = s; })
            .ContinueWith([status](const AsyncTask&) {
                Debug::Log(std::string("InitFirebase Success: ") + ToString(*status));
                if (*status != DependencyStatus::Available) {
                    firebaseInitialized = false;
                    Debug::Log(std::string("Could not resolve all Firebase dependencies: ") +
                               ToString(*status));
                    return;
                }
                // Of the methods here only Log tests this flag; EventLogin and InitRemoteConfig
                // rely on being called after the status check above.
                firebaseInitialized = true;
                EventLogin();
                InitRemoteConfig();
            });
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
    }
}

void FirebaseManager::EventLogin() {
    Services::Analytics()->LogEvent(IAnalyticsService::EventLogin);
}

void FirebaseManager::Log(const std::string& key) {
    // Events logged before the check succeeds are dropped, not queued for later.
    if (!firebaseInitialized)
        return;
    Services::Analytics()->LogEvent(key, {AnalyticsParameter("success", int64_t{1})});
}

void FirebaseManager::InitRemoteConfig() {
    Debug::Log("InitRemoteConfig");
    FetchDataAsync();
}

void FirebaseManager::FetchDataAsync() {
    Debug::Log("Firebase Fetching Data...");
    auto service = Services::RemoteConfig();
    auto load = [](const AsyncTask&) {
        try {
            LoadRemoteConfig();
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
        }
    };
    if (!service) {
        // No service to fetch from: the last step still runs, and finds nothing to load.
        AsyncTask::Completed().ContinueWithOnMainThread(load);
        return;
    }
    // The game server's session token from the last handshake: the answer then carries the
    // values of the player's experiment groups.
    service->SetPlayerToken(Core::Pref::RemotePref::Instance().AccessToken.value_or(""));
    std::map<std::string, std::string> defaults;
    RemoteConfigSettings settings;
    settings.fetchTimeoutInMilliseconds = 10000;
    settings.minimumFetchIntervalInMilliseconds = 1000;
    // Each step starts when the task of the one before it ends, whether or not it succeeded.
    service->SetConfigSettingsAsync(settings).ContinueWith([service, defaults, load](const AsyncTask&) {
        service->SetDefaultsAsync(defaults).ContinueWith([service, load](const AsyncTask&) {
            service->FetchAndActivateAsync().ContinueWithOnMainThread(load);
        });
    });
}

void FirebaseManager::LoadRemoteConfig() {
    Debug::Log("LoadRemoteConfig");
    auto service = Services::RemoteConfig();
    if (!service)
        return;
    auto keys = service->Keys();
    if (!keys)
        return;
    std::map<std::string, std::string> values;
    for (const auto& key : *keys) values[key] = service->GetValue(key).StringValue();
    std::vector<std::string> refused;
    RemoteConfig next = RemoteConfig::FromValues(values, &refused);
    for (const auto& why : refused) Debug::LogError("LoadRemoteConfig: " + why + "; its default applies");
    RemoteConfig::CONFIG = next;
    Debug::Log("LoadRemoteConfig Complete: " + next.ToJson().dump());
}

std::string FirebaseManager::GetStringValueConfig(const std::string& key, const std::string& def) {
    try {
        auto service = Services::RemoteConfig();
        if (!service)
            throw std::runtime_error("no remote configuration service");
        std::string text = service->GetValue(key).StringValue();
        // An empty value gives def at once; defaultConfig is consulted only after an exception,
        // which includes the one thrown above for a missing service.
        return text.empty() ? def : text;
    } catch (const std::exception&) {
        try {
            auto it = defaultConfig.find(key);
            if (it == defaultConfig.end())
                return def;
            // any_cast matches the exact stored type and returns null otherwise, so each type
            // needs its own test: a stored int is not found by the int64_t one.
            const std::any& v = it->second;
            if (auto* s = std::any_cast<std::string>(&v))
                return *s;
            // A string literal put into std::any is held as const char*, not std::string; a null
            // pointer reads as empty text.
            if (auto* c = std::any_cast<const char*>(&v))
                return *c ? *c : "";
            if (auto* i = std::any_cast<int>(&v))
                return std::to_string(*i);
            if (auto* l = std::any_cast<int64_t>(&v))
                return std::to_string(*l);
            if (auto* f = std::any_cast<float>(&v))
                return TextValues::FloatText(*f);
            if (auto* d = std::any_cast<double>(&v))
                return TextValues::DoubleText(*d);
            if (auto* b = std::any_cast<bool>(&v))
                return *b ? "true" : "false";
            // Caught just below, so a type without a text form is logged and the caller still gets
            // def.
            throw std::invalid_argument("defaultConfig[\"" + key + "\"] has no text form");
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
            return def;
        }
    }
}

namespace {

// The service's value under `key` as `read` takes it; `def` when there is no service or the
// value does not read that way (a missing key, text where a number was asked for).
template <class T, class Read>
T ValueOr(const std::string& key, T def, Read read) {
    try {
        auto service = Services::RemoteConfig();
        // The cast brings the reader's result to the type of def, which for GetFloatValueConfig
        // narrows a double to a float.
        return service ? static_cast<T>(read(service->GetValue(key))) : def;
    } catch (const std::exception&) {
        return def;
    }
}

}  // namespace

int FirebaseManager::GetIntValueConfig(const std::string& key, int def) {
    // A value past 32 bits wraps to its low 32 bits instead of reading as the default.
    return ValueOr(key, def, [](const auto& v) {
        // For example 4294967301, which is 2^32 + 5, gives 5, and 2147483648 gives -2147483648.
        // Going through unsigned types makes the cut plain modular arithmetic.
        return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v.LongValue())));
    });
}

bool FirebaseManager::GetBoolValueConfig(const std::string& key, bool def) {
    // A value that cannot be read as a boolean makes BooleanValue throw, and ValueOr then returns
    // def.
    return ValueOr(key, def, [](const auto& v) { return v.BooleanValue(); });
}

float FirebaseManager::GetFloatValueConfig(const std::string& key, float def) {
    return ValueOr(key, def, [](const auto& v) {
        // A double past the float's range has no float to narrow to: it reads as the default.
        const double d = v.DoubleValue();
        if (std::fabs(d) > std::numeric_limits<float>::max())
            throw std::out_of_range("past the range of a float");
        return d;
    });
}

}  // namespace Tovren
