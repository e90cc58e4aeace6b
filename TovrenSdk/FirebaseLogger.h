#pragma once
// The analytics-service sink. Each key/value pair becomes one typed parameter, chosen by the
// value's exact type: 32-bit integers widen to 64-bit integers, 32-bit floats to 64-bit floats,
// everything else is sent as text. A list that is empty or of odd length sends the bare event.

#include "TovrenSdk/ILogger.h"
#include "platform/Object.h"
#include "platform/services/AnalyticsService.h"

namespace Tovren {

class FirebaseLogger : public Behaviour<FirebaseLogger>, public ILogger {
public:
    void Log(const std::string& eventName, const KeyValues& parameters) override;
    void LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                      const KeyValues& otherParameters) override;
    void LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                const std::string& receipt, const KeyValues& otherParameters) override;

    // The typed parameters Log sends for `parameters` (empty for an empty or odd-length list).
    static std::vector<AnalyticsParameter> ToParameters(const KeyValues& parameters);
};

}  // namespace Tovren
