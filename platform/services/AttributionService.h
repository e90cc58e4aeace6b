#pragma once
// The attribution service: started once with an app token, then tracks events (an event token
// with text callback parameters and an optional revenue) and ad-revenue records. It keeps a
// stable id for this device. The desktop implementation appends JSON lines to a file in the data
// folder and keeps the device id in the settings store; tests install a FakeAttributionService.

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Production;
    bool allowSuppressLogLevel = false;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
};

struct AttributionEvent {
    explicit AttributionEvent(std::string token) : eventToken(std::move(token)) {}

    void AddCallbackParameter(std::string key, std::string value) {
        callbackParameters.emplace_back(std::move(key), std::move(value));
    }
    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }

    std::string eventToken;
    std::vector<std::pair<std::string, std::string>> callbackParameters;
    std::optional<double> revenue;
    std::string currency;
};

struct AttributionAdRevenue {
    explicit AttributionAdRevenue(std::string sourceName) : source(std::move(sourceName)) {}

    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
    void AddCallbackParameter(std::string key, std::string value) {
        callbackParameters.emplace_back(std::move(key), std::move(value));
    }

    std::string source;
    std::optional<double> revenue;
    std::string currency;
    std::string adRevenueNetwork;
    std::string adRevenueUnit;
    std::string adRevenuePlacement;
    std::vector<std::pair<std::string, std::string>> callbackParameters;
};

class IAttributionService {
public:
    virtual ~IAttributionService() = default;
    virtual void Start(const AttributionConfig& config) = 0;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    virtual void TrackAdRevenue(const AttributionAdRevenue& adRevenue) = 0;
    // The service's id for this device; none until the service has one.
    virtual std::optional<std::string> GetAdid() = 0;
};
