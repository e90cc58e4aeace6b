#pragma once
// The outside services the SDK talks to, process-wide like the real ones. By default they are
// the desktop implementations (files in the data folder, HTTP for remote configuration); a test
// or a tool installs its own with ScopedServices. The remote configuration service may be
// absent (the SDK then keeps its built-in tuning values).

#include <memory>

#include "platform/services/AnalyticsService.h"
#include "platform/services/AttributionService.h"
#include "platform/services/RemoteConfigService.h"

class Services {
public:
    static std::shared_ptr<IAnalyticsService> Analytics();
    static std::shared_ptr<IAttributionService> Attribution();
    // Null when no remote configuration service is installed.
    static std::shared_ptr<IRemoteConfigService> RemoteConfig();

    static void SetAnalytics(std::shared_ptr<IAnalyticsService> service);
    static void SetAttribution(std::shared_ptr<IAttributionService> service);
    static void SetRemoteConfig(std::shared_ptr<IRemoteConfigService> service);
    // Back to the desktop implementations (created again on next use).
    static void Reset();
};

// Installs services for its lifetime and puts back the previous ones afterwards. A null
// argument keeps the current service of that kind, except for remote configuration, where
// `removeRemoteConfig` installs none.
class ScopedServices {
public:
    ScopedServices(std::shared_ptr<IAnalyticsService> analytics,
                   std::shared_ptr<IAttributionService> attribution,
                   std::shared_ptr<IRemoteConfigService> remoteConfig, bool removeRemoteConfig = false);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    std::shared_ptr<IAnalyticsService> analytics_;
    std::shared_ptr<IAttributionService> attribution_;
    std::shared_ptr<IRemoteConfigService> remoteConfig_;
    bool removedBefore_ = false;
};
