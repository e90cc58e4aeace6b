#pragma once
// The desktop attribution service: starts, events and ad-revenue records become JSON lines in
// "attribution.jsonl" in the data folder. The device id is made once and kept in the settings
// store under "tovren_attribution_adid", so it stays the same between runs.

#include <mutex>
#include <string>

#include "platform/services/AttributionService.h"

class DesktopAttributionService : public IAttributionService {
public:
    static constexpr const char* AdidKey = "tovren_attribution_adid";

    // An empty path writes to "attribution.jsonl" in the current data folder.
    explicit DesktopAttributionService(std::string path = "");

    void Start(const AttributionConfig& config) override;
    void TrackEvent(const AttributionEvent& event) override;
    void TrackAdRevenue(const AttributionAdRevenue& adRevenue) override;
    // Made on first start; none before the service has ever started on this device.
    std::optional<std::string> GetAdid() override;

    std::string path() const;

private:
    void Append(const std::string& line);
    std::string path_;
    std::mutex mutex_;
};
