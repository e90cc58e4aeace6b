#pragma once
// What the ads tests add to the SDK fixture: frames of a quarter second (so that every unscaled
// time is exact in a float), a fan-out logger whose events the test reads, and the fake mediation
// SDK behind the default adapter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TovrenSdk/ILogger.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenLogger.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/ads/FakeMediationSdk.h"
#include "tests/TovrenSdk/SdkFixture.h"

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

inline WorldOptions QuarterSecondFrames() {
    WorldOptions o;
    o.frameStep = 0.25;
    return o;
}

// Every test starts from a fresh SDK: default configuration records, the SDK started without
// its services (the test starts the ads itself) with its throttles open, the install time pinned, and the
// wall clock 1024 s (as the float arithmetic sees it) after install, past every time rule.
class AdsTest : public SdkTest {
protected:
    AdsTest() : SdkTest(QuarterSecondFrames(), kInstall + 1000) {
        Tovren::TovrenAdsSdk::SetAdapterFactory(nullptr);
        Tovren::SdkState::StartWithoutServices(static_cast<float>(kInstall));
        GameObject* o = GameObject::Create("TovrenLogger");
        logger = o->AddComponent<Tovren::TovrenLogger>();
        sink = o->AddComponent<RecordingSink>();
        logger->AddLogger(sink);
        sdk->SetReady(MediationAdFormat::Interstitial, Tovren::TovrenConfig::CONFIG.maxInterstitial, true);
        sdk->SetReady(MediationAdFormat::Rewarded, Tovren::TovrenConfig::CONFIG.maxRewarded, true);
    }

    // The log_ads events the SDK sent, in order.
    std::vector<LoggedEvent> AdEvents() const {
        std::vector<LoggedEvent> out;
        for (auto& e : *sink->events)
            if (e.name == "log_ads")
                out.push_back(e);
        return out;
    }

    std::shared_ptr<FakeMediationSdk> sdk = std::make_shared<FakeMediationSdk>();
    ScopedMediationSdk sdkScope{sdk};
    Tovren::TovrenLogger* logger = nullptr;
    RecordingSink* sink = nullptr;
};

}  // namespace adstest
