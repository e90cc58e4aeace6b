#pragma once
// What the ads tests share: a headless world with frames of a quarter second (so that every
// unscaled time is exact in a float), a pinned wall clock, recording analytics and attribution
// services, a fan-out logger whose events the test reads, and the fake mediation SDK.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TovrenSdk/ILogger.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenLogger.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/ads/FakeMediationSdk.h"
#include "platform/services/Services.h"
#include "platform/services/WallClock.h"
#include "tests/common/TestWorld.h"

namespace adstest {

// Exactly representable as a float: a multiple of 128 near 1.7e9.
constexpr double kInstall = 1700000000.0;

struct LoggedEvent {
    std::string name;
    Tovren::KeyValues parameters;
    // The text value that follows `key` in the parameters; empty when there is none.
    std::string Text(const std::string& key) const {
        for (size_t i = 0; i + 1 < parameters.size(); i += 2)
            if (parameters[i].ToText() == key)
                return parameters[i + 1].ToText();
        return "";
    }
};

class RecordingSink : public Behaviour<RecordingSink>, public Tovren::ILogger {
public:
    std::shared_ptr<std::vector<LoggedEvent>> events = std::make_shared<std::vector<LoggedEvent>>();
    void Log(const std::string& eventName, const Tovren::KeyValues& parameters) override {
        events->push_back({eventName, parameters});
    }
    void LogAdRevenue(const std::string&, double, const std::string&, const Tovren::KeyValues&) override {}
    void LogIAP(const std::string&, double, const std::string&, const std::string&,
                const Tovren::KeyValues&) override {}
};

class RecordingAnalytics : public IAnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };
    std::vector<Event> events;
    AsyncTask CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onStatus) override {
        if (onStatus)
            onStatus(DependencyStatus::Available);
        return AsyncTask::Completed();
    }
    void LogEvent(const std::string& name) override { events.push_back({name, {}}); }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
        events.push_back({name, parameters});
    }
};

class RecordingAttribution : public IAttributionService {
public:
    std::vector<AttributionConfig> starts;
    std::vector<AttributionEvent> events;
    std::vector<AttributionAdRevenue> adRevenues;
    void Start(const AttributionConfig& config) override { starts.push_back(config); }
    void TrackEvent(const AttributionEvent& event) override { events.push_back(event); }
    void TrackAdRevenue(const AttributionAdRevenue& adRevenue) override { adRevenues.push_back(adRevenue); }
    std::optional<std::string> GetAdid() override { return std::nullopt; }
};

inline WorldOptions QuarterSecondFrames() {
    WorldOptions o;
    o.frameStep = 0.25;
    return o;
}

// Every test starts from a fresh SDK: default configuration records, an initialised logging
// API whose throttle is open, the install time pinned, and the wall clock 1024 s (as the float
// arithmetic sees it) after install, past every time rule.
class AdsTest : public ::testing::Test {
protected:
    AdsTest() : w(QuarterSecondFrames()), clock(kInstall + 1000) {
        Tovren::TovrenAdsSdk::ResetForTests();
        Tovren::TovrenSdk::ResetForTests();
        Tovren::TovrenConfig::CONFIG = Tovren::TovrenConfig();
        Tovren::RemoteConfig::CONFIG = Tovren::RemoteConfig();
        Tovren::TovrenSdk::timeInstall = static_cast<float>(kInstall);
        Tovren::TovrenSdk::isInitialized = true;
        Tovren::TovrenSdk::lastTimeLogAds = -100.0f;
        GameObject* o = GameObject::Create("TovrenLogger");
        logger = o->AddComponent<Tovren::TovrenLogger>();
        sink = o->AddComponent<RecordingSink>();
        logger->AddLogger(sink);
        sdk->SetReady(MediationAdFormat::Interstitial, Tovren::TovrenConfig::CONFIG.maxInterstitial, true);
        sdk->SetReady(MediationAdFormat::Rewarded, Tovren::TovrenConfig::CONFIG.maxRewarded, true);
    }
    ~AdsTest() override {
        Tovren::TovrenAdsSdk::ResetForTests();
        Tovren::TovrenSdk::ResetForTests();
        Tovren::TovrenConfig::CONFIG = Tovren::TovrenConfig();
        Tovren::RemoteConfig::CONFIG = Tovren::RemoteConfig();
    }

    // The log_ads events the SDK sent, in order.
    std::vector<LoggedEvent> AdEvents() const {
        std::vector<LoggedEvent> out;
        for (auto& e : *sink->events)
            if (e.name == "log_ads")
                out.push_back(e);
        return out;
    }
    // Opens the logging API's 3 s throttle again, as if time had passed since the last event.
    void OpenThrottle() { Tovren::TovrenSdk::lastTimeLogAds = Time::unscaledTime() - 100.0f; }

    TestWorld w;
    ScopedWallClock clock;
    std::shared_ptr<FakeMediationSdk> sdk = std::make_shared<FakeMediationSdk>();
    ScopedMediationSdk sdkScope{sdk};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingAttribution> attribution = std::make_shared<RecordingAttribution>();
    ScopedServices services{analytics, attribution, nullptr};
    Tovren::TovrenLogger* logger = nullptr;
    RecordingSink* sink = nullptr;
};

}  // namespace adstest
