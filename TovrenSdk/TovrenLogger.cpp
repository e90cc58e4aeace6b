#include "TovrenSdk/TovrenLogger.h"

#include "platform/Debug.h"

namespace Tovren {

TovrenLogger* TovrenLogger::Instance = nullptr;

void TovrenLogger::Awake() {
    Instance = this;
    DontDestroyOnLoad(gameObject());
    // The sinks on the same object join by themselves; others are added with AddLogger.
    for (const auto& component : gameObject()->components())
        if (auto* sink = dynamic_cast<ILogger*>(component.get()))
            AddLogger(sink);
}

void TovrenLogger::OnDestroy() {
    if (Instance == this)
        Instance = nullptr;
}

void TovrenLogger::AddLogger(ILogger* logger) {
    loggers.push_back(logger);
    if (auto* component = dynamic_cast<Component*>(logger))
        componentSinks_[logger] = component->weak_from_this();
}

// A sink that is a component can be destroyed without telling the fan-out; its weak handle
// says whether it is still there. Other sinks are the caller's to keep alive.
bool TovrenLogger::Alive(ILogger* logger) const {
    auto it = componentSinks_.find(logger);
    return it == componentSinks_.end() || !it->second.expired();
}

template <class F>
void TovrenLogger::ForEachSink(const F& send) {
    // Over a copy: a sink may add another while the event goes out.
    for (ILogger* sink : std::vector<ILogger*>(loggers))
        if (sink && Alive(sink))
            send(*sink);
}

void TovrenLogger::Log(const std::string& eventName, const KeyValues& parameters) {
    Debug::Log("TovrenLogger: eventName=" + eventName + ", params=" + ToJsonText(parameters));
    ForEachSink([&](ILogger& sink) { sink.Log(eventName, parameters); });
}

void TovrenLogger::LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                                const KeyValues& otherParameters) {
    ForEachSink([&](ILogger& sink) { sink.LogAdRevenue(source, revenue, currencyCode, otherParameters); });
}

void TovrenLogger::LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                          const std::string& receipt, const KeyValues& otherParameters) {
    ForEachSink(
        [&](ILogger& sink) { sink.LogIAP(productId, revenue, currencyCode, receipt, otherParameters); });
}

}  // namespace Tovren
