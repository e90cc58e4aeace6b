/*
 * Sends events to the analytics service with typed parameters: Log passes its pairs through
 * ToParameters and picks the call with or without parameters by whether anything came back. The
 * revenue methods do nothing.
 */
#include "TovrenSdk/FirebaseLogger.h"

#include "platform/services/Services.h"

namespace Tovren {

std::vector<AnalyticsParameter> FirebaseLogger::ToParameters(const KeyValues& parameters) {
    std::vector<AnalyticsParameter> out;
    if (parameters.empty() || parameters.size() % 2 != 0)
        return out;
    // The list {"score", int32 7, "mode", "hard"} yields two parameters: score as the 64-bit
    // integer 7 and mode as text.
    for (size_t i = 0; i + 1 < parameters.size(); i += 2) {
        std::string name = parameters[i].ToText();
        const LogValue& value = parameters[i + 1];
        // Numbers stay numbers (the service takes 64-bit integers and doubles); the rest is text.
        if (value.is<int32_t>())
            out.emplace_back(std::move(name), static_cast<int64_t>(value.as<int32_t>()));
        else if (value.is<int64_t>())
            out.emplace_back(std::move(name), value.as<int64_t>());
        else if (value.is<float>())
            out.emplace_back(std::move(name), static_cast<double>(value.as<float>()));
        else if (value.is<double>())
            out.emplace_back(std::move(name), value.as<double>());
        else
            out.emplace_back(std::move(name), value.ToText());
    }
    return out;
}

void FirebaseLogger::Log(const std::string& eventName, const KeyValues& parameters) {
    auto analytics = Services::Analytics();
    auto typed = ToParameters(parameters);
    // Empty stands for both no pairs and an odd count, so a malformed list costs the event its
    // parameters but not the event itself.
    if (typed.empty())
        analytics->LogEvent(eventName);
    else
        analytics->LogEvent(eventName, typed);
}

// Ad revenue is accepted and dropped, so calling this sink produces no analytics event.
void FirebaseLogger::LogAdRevenue(const std::string&, double, const std::string&, const KeyValues&) {}

void FirebaseLogger::LogIAP(const std::string&, double, const std::string&, const std::string&,
                            const KeyValues&) {}

}  // namespace Tovren
