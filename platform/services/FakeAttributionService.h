/*
 * Stores every call in public vectors, in call order, for a test to inspect directly.
 */
#pragma once
// An attribution service for tests: records starts, events and ad-revenue records.

#include <optional>
#include <string>
#include <vector>

#include "platform/services/AttributionService.h"

// There is no lock here, so calls and inspection are expected on one thread.
class FakeAttributionService : public IAttributionService {
public:
    std::vector<AttributionConfig> starts;
    std::vector<AttributionEvent> events;
    std::vector<AttributionAdRevenue> adRevenues;
    // Available even before Start; a test sets it to nullopt to act out a service that has no id
    // yet.
    std::optional<std::string> adid = "fake-device-id";

    void Start(const AttributionConfig& config) override { starts.push_back(config); }
    void TrackEvent(const AttributionEvent& event) override { events.push_back(event); }
    void TrackAdRevenue(const AttributionAdRevenue& adRevenue) override { adRevenues.push_back(adRevenue); }
    std::optional<std::string> GetAdid() override { return adid; }
};
