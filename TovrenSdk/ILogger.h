#pragma once
// An analytics sink. The fan-out logger (TovrenLogger) passes every event to each sink on its
// object, in component order.

#include <string>

#include "TovrenSdk/KeyValues.h"

namespace Tovren {

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void Log(const std::string& eventName, const KeyValues& parameters) = 0;
    virtual void LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                              const KeyValues& otherParameters) = 0;
    virtual void LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                        const std::string& receipt, const KeyValues& otherParameters) = 0;
};

}  // namespace Tovren
