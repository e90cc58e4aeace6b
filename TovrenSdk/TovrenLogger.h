#pragma once
// The fan-out logger: one component whose object carries the analytics sinks (components
// implementing ILogger). On creation it keeps its object across scene loads and collects the
// sinks on that object in component order; AddLogger adds sinks from elsewhere.
//
// An error thrown by a sink stops the fan-out there and reaches the caller.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TovrenSdk/ILogger.h"
#include "platform/Object.h"

namespace Tovren {

class TovrenLogger : public Behaviour<TovrenLogger> {
public:
    // The last fan-out logger created; null once it is destroyed.
    static TovrenLogger* Instance;

    std::vector<ILogger*> loggers;

    void Awake() override;
    void OnDestroy() override;

    void AddLogger(ILogger* logger);

    // Writes "TovrenLogger: eventName=<name>, params=<compact JSON array>" and fans out.
    void Log(const std::string& eventName, const KeyValues& parameters);
    void LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                      const KeyValues& otherParameters);
    void LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                const std::string& receipt, const KeyValues& otherParameters);

private:
    bool Alive(ILogger* logger) const;
    template <class F>
    void ForEachSink(const F& send);

    // Sinks that are components are also held weakly, so that a sink destroyed before the
    // logger is skipped instead of being called through a dangling pointer.
    std::map<ILogger*, std::weak_ptr<Component>> componentSinks_;
};

}  // namespace Tovren
