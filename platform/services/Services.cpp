/*
 * Keeps one process-wide slot per outside service and fills an empty slot with its desktop
 * implementation when somebody first asks for it. The slots share one mutex and hand out shared
 * pointers, so a caller's copy keeps its service alive after another has been installed.
 * ScopedServices saves the slots as it is built and writes them back as it is destroyed, so nested
 * scopes must end in the reverse of the order they began.
 */
#include "platform/services/Services.h"

#include <mutex>

#include "platform/services/DesktopAnalyticsService.h"
#include "platform/services/DesktopAttributionService.h"
#include "platform/services/DesktopRemoteConfigService.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<IAnalyticsService> analytics;
    std::shared_ptr<IAttributionService> attribution;
    std::shared_ptr<IRemoteConfigService> remoteConfig;
    // Tells a slot emptied on purpose from one not filled yet. In both cases remoteConfig is null,
    // but only the unfilled one gets a desktop service on demand.
    bool remoteConfigRemoved = false;
};

Registry& Get() {
    static Registry registry;
    return registry;
}

}  // namespace

std::shared_ptr<IAnalyticsService> Services::Analytics() {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    if (!r.analytics)
        r.analytics = std::make_shared<DesktopAnalyticsService>();
    return r.analytics;
}

std::shared_ptr<IAttributionService> Services::Attribution() {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    if (!r.attribution)
        r.attribution = std::make_shared<DesktopAttributionService>();
    return r.attribution;
}

std::shared_ptr<IRemoteConfigService> Services::RemoteConfig() {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    if (!r.remoteConfig && !r.remoteConfigRemoved)
        r.remoteConfig = std::make_shared<DesktopRemoteConfigService>();
    return r.remoteConfig;
}

// Null does not mean "no analytics" here: the next call to Analytics() finds the slot empty and
// creates the desktop service.
void Services::SetAnalytics(std::shared_ptr<IAnalyticsService> service) {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    r.analytics = std::move(service);
}

void Services::SetAttribution(std::shared_ptr<IAttributionService> service) {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    r.attribution = std::move(service);
}

void Services::SetRemoteConfig(std::shared_ptr<IRemoteConfigService> service) {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    // Must come before the move, which leaves `service` null; the other way round every
    // installation would count as a removal.
    r.remoteConfigRemoved = !service;
    r.remoteConfig = std::move(service);
}

void Services::Reset() {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    r.analytics.reset();
    r.attribution.reset();
    r.remoteConfig.reset();
    r.remoteConfigRemoved = false;
}

ScopedServices::ScopedServices(std::shared_ptr<IAnalyticsService> analytics,
                               std::shared_ptr<IAttributionService> attribution,
                               std::shared_ptr<IRemoteConfigService> remoteConfig, bool removeRemoteConfig) {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    // Read straight from the slots: the accessors would lock the same mutex again and would create
    // services nobody has asked for. A slot still empty is saved as null and goes back to being
    // filled on demand.
    analytics_ = r.analytics;
    attribution_ = r.attribution;
    remoteConfig_ = r.remoteConfig;
    removedBefore_ = r.remoteConfigRemoved;
    if (analytics)
        r.analytics = std::move(analytics);
    if (attribution)
        r.attribution = std::move(attribution);
    // A given service wins over `removeRemoteConfig`. With neither, the slot and an earlier
    // removal both stay as they were.
    if (remoteConfig) {
        r.remoteConfig = std::move(remoteConfig);
        r.remoteConfigRemoved = false;
    } else if (removeRemoteConfig) {
        r.remoteConfig.reset();
        r.remoteConfigRemoved = true;
    }
}

ScopedServices::~ScopedServices() {
    auto& r = Get();
    std::lock_guard lock(r.mutex);
    r.analytics = std::move(analytics_);
    r.attribution = std::move(attribution_);
    r.remoteConfig = std::move(remoteConfig_);
    r.remoteConfigRemoved = removedBefore_;
}
