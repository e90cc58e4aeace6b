#pragma once
// The attribution-service sink. Only events that have a token in eventToTokens reach the
// service, with their pairs as text callback parameters; ad revenue always does.

#include <map>
#include <string>

#include "TovrenSdk/ILogger.h"
#include "platform/Object.h"

namespace Tovren {

class AdjustLogger : public Behaviour<AdjustLogger>, public ILogger {
public:
    static constexpr const char* IN_APP_PURCHASE = "in_app_purchase";
    // The last attribution sink created; null once it is destroyed.
    static AdjustLogger* Instance;

    // Event name to attribution event token (scene data).
    std::map<std::string, std::string> eventToTokens;

    void Awake() override;
    void OnDestroy() override;

    void Log(const std::string& eventName, const KeyValues& parameters) override;
    void LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                      const KeyValues& otherParameters) override;
    void LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                const std::string& receipt, const KeyValues& otherParameters) override;
};

}  // namespace Tovren
