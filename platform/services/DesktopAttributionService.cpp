/*
 * Records attribution starts, events and ad revenue by building an ordered JSON object for each
 * and passing the dumped text to Append, which adds it to the file under the mutex. Start also
 * creates the device id in PlayerPrefs if there is none, and GetAdid reads it back from there.
 * Optional fields are left out of a line when unset.
 */
#include "platform/services/DesktopAttributionService.h"

#include <random>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"
#include "platform/services/WallClock.h"

using Json = nlohmann::ordered_json;

namespace {

const char* ToString(AttributionEnvironment e) {
    return e == AttributionEnvironment::Production ? "production" : "sandbox";
}

// A repeated key keeps its first position but takes the last value.
Json Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Json out = Json::object();
    for (const auto& [k, v] : pairs) out[k] = v;
    return out;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::UtcNow().time_since_epoch())
        .count();
}

// A random version-4 UUID: the device id has no meaning beyond being stable and unique.
std::string NewDeviceId() {
    std::random_device rd;
    // The generator takes a 64-bit seed, put together from two 32-bit draws.
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
    uint64_t hi = gen(), lo = gen();
    // Sets the version digit to 4: a low half word of def0 becomes 4ef0. The next line forces the
    // top two bits of `lo` to 10, so the fourth group starts with 8, 9, a or b.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    // The text is 36 characters plus the terminator, which fits the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

}  // namespace

DesktopAttributionService::DesktopAttributionService(std::string path) : path_(std::move(path)) {}

std::string DesktopAttributionService::path() const {
    return path_.empty() ? FileUtil::Join(Application::persistentDataPath(), "attribution.jsonl") : path_;
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must not hold it.
void DesktopAttributionService::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (std::string error = FileUtil::Append(path(), line + '\n'); !error.empty())
        Debug::LogError("Attribution: " + error);
}

void DesktopAttributionService::Start(const AttributionConfig& config) {
    // An existing id is never replaced, which keeps it stable over repeated starts. It has to be
    // stored before the line below is built, since that reads it back.
    if (!PlayerPrefs::HasKey(AdidKey)) {
        PlayerPrefs::SetString(AdidKey, NewDeviceId());
        PlayerPrefs::Save();
    }
    Json line = {{"time", NowMs()},
                 {"kind", "start"},
                 {"appToken", config.appToken},
                 {"environment", ToString(config.environment)},
                 {"adid", PlayerPrefs::GetString(AdidKey)}};
    Append(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void DesktopAttributionService::TrackEvent(const AttributionEvent& event) {
    Json line = {{"time", NowMs()}, {"kind", "event"}, {"eventToken", event.eventToken}};
    if (!event.callbackParameters.empty())
        line["callbackParameters"] = Pairs(event.callbackParameters);
    // Tests whether a revenue was set, not its amount, so a revenue of 0 is still written along
    // with its currency.
    if (event.revenue) {
        line["revenue"] = *event.revenue;
        line["currency"] = event.currency;
    }
    Append(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void DesktopAttributionService::TrackAdRevenue(const AttributionAdRevenue& r) {
    Json line = {{"time", NowMs()}, {"kind", "ad_revenue"}, {"source", r.source}};
    if (r.revenue) {
        line["revenue"] = *r.revenue;
        line["currency"] = r.currency;
    }
    // Empty text means not given, so these keys are absent from the line instead of holding "".
    if (!r.adRevenueNetwork.empty())
        line["network"] = r.adRevenueNetwork;
    if (!r.adRevenueUnit.empty())
        line["unit"] = r.adRevenueUnit;
    if (!r.adRevenuePlacement.empty())
        line["placement"] = r.adRevenuePlacement;
    if (!r.callbackParameters.empty())
        line["callbackParameters"] = Pairs(r.callbackParameters);
    Append(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<std::string> DesktopAttributionService::GetAdid() {
    // The world is checked first, so without a current one the settings store isn't consulted and
    // the answer is none.
    if (!World::current() || !PlayerPrefs::HasKey(AdidKey))
        return std::nullopt;
    return PlayerPrefs::GetString(AdidKey);
}
