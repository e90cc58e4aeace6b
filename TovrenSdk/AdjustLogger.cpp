/*
 * Turns log calls into attribution records: a method builds its record, attaches the caller's
 * pairs through AddPairs and hands it to Services::Attribution(). Events and purchases look up a
 * token in eventToTokens first, and without one the call ends silently.
 */
#include "TovrenSdk/AdjustLogger.h"

#include "platform/services/Services.h"

namespace Tovren {

AdjustLogger* AdjustLogger::Instance = nullptr;

namespace {
// An odd count is no list of pairs: then the record goes without any.
template <class Record>
void AddPairs(Record& record, const KeyValues& pairs) {
    if (pairs.size() % 2 != 0)
        return;
    // Keys sit at even positions and values right after them: a list of four gives two parameters,
    // from positions 0 and 1, then 2 and 3.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        record.AddCallbackParameter(pairs[i].ToText(), pairs[i + 1].ToText());
}
}  // namespace

void AdjustLogger::Awake() {
    Instance = this;
}

void AdjustLogger::OnDestroy() {
    // A newer logger may have taken Instance over in its own Awake; destroying the older one must
    // not clear that pointer.
    if (Instance == this)
        Instance = nullptr;
}

void AdjustLogger::Log(const std::string& eventName, const KeyValues& parameters) {
    // Attribution hears only the events it has a token for.
    auto it = eventToTokens.find(eventName);
    if (it == eventToTokens.end())
        return;
    AttributionEvent event(it->second);
    AddPairs(event, parameters);
    Services::Attribution()->TrackEvent(event);
}

void AdjustLogger::LogAdRevenue(const std::string& source, double revenue, const std::string& currencyCode,
                                const KeyValues& otherParameters) {
    AttributionAdRevenue record(source);
    record.SetRevenue(revenue, currencyCode);
    AddPairs(record, otherParameters);
    Services::Attribution()->TrackAdRevenue(record);
}

void AdjustLogger::LogIAP(const std::string& productId, double revenue, const std::string& currencyCode,
                          const std::string& /*receipt*/, const KeyValues& otherParameters) {
    // Purchases share the one token stored under this name, so product_id is what tells products
    // apart.
    auto it = eventToTokens.find(IN_APP_PURCHASE);
    if (it == eventToTokens.end())
        return;
    AttributionEvent event(it->second);
    event.AddCallbackParameter("product_id", productId);
    AddPairs(event, otherParameters);
    event.SetRevenue(revenue, currencyCode);
    Services::Attribution()->TrackEvent(event);
}

}  // namespace Tovren
