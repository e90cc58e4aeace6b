/*
 * Checks the attribution tokens in TovrenConfig::CONFIG, starts the attribution service with the
 * app token and turns ad and purchase moments into events for it. Each event is built from its
 * configured token and sent through Track. The service is looked up anew on each call, so while
 * there is none, starts and events are dropped without a log line or a queue.
 */
#include "TovrenSdk/ads/AdjustManager.h"

#include <stdexcept>

#include "TovrenSdk/TovrenConfig.h"
#include "platform/Debug.h"
#include "platform/services/Services.h"

namespace Tovren {

namespace {

void Track(const AttributionEvent& event) {
    if (auto service = Services::Attribution())
        service->TrackEvent(event);
}

}  // namespace

void AdjustManager::Init() {
    Debug::Log("InitAdjust");
    const TovrenConfig& config = TovrenConfig::CONFIG;
    // The purchase token may be empty: a build that sells nothing still starts.
    if (config.adjustAppToken.empty() || config.adjustEventShowInterstitial.empty() ||
        config.adjustEventShowRewarded.empty() || config.adjustEventCompleteRewarded.empty())
        throw std::runtime_error("You mush config Adjust in TovrenConfig class");
    // The token check above throws before the service is touched, so a bad configuration never
    // half-starts it.
    AttributionConfig start;
    start.appToken = config.adjustAppToken;
    start.environment = AttributionEnvironment::Production;
    start.allowSuppressLogLevel = false;
    start.logLevel = AttributionLogLevel::Suppress;
    if (auto service = Services::Attribution())
        service->Start(start);
}

void AdjustManager::ShowInterstitial() {
    Track(AttributionEvent(TovrenConfig::CONFIG.adjustEventShowInterstitial));
}

void AdjustManager::ShowRewarded() {
    Track(AttributionEvent(TovrenConfig::CONFIG.adjustEventShowRewarded));
}

void AdjustManager::CompleteRewarded() {
    Track(AttributionEvent(TovrenConfig::CONFIG.adjustEventCompleteRewarded));
}

void AdjustManager::LogIAPRevenue(double localizedPrice, const std::string& isoCurrencyCode) {
    AttributionEvent event(TovrenConfig::CONFIG.adjustEventTokenIAP);
    event.SetRevenue(localizedPrice, isoCurrencyCode);
    Track(event);
}

}  // namespace Tovren
