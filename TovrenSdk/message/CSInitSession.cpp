#include "TovrenSdk/message/CSInitSession.h"

#include <cstdlib>
#include <filesystem>

#include "TovrenSdk/TextValues.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace com::tovren::sdk::message {

namespace {

// The zone's standard name ("Europe/Paris"): TZ when it names one, else the zone file the system
// links /etc/localtime to, else /etc/timezone; "UTC" when none of them says.
std::string LocalTimeZoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name = tz;
        if (name.front() == ':')
            name.remove_prefix(1);
        if (!name.empty())
            return std::string(name);
    }
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = target.string();
        const std::string marker = "zoneinfo/";
        if (auto at = text.find(marker); at != std::string::npos && at + marker.size() < text.size())
            return text.substr(at + marker.size());
    }
    if (auto text = FileUtil::ReadText("/etc/timezone", 4096)) {
        auto name = Tovren::TextValues::Trim(std::string_view(*text).substr(0, text->find('\n')));
        if (!name.empty())
            return std::string(name);
    }
    return "UTC";
}

}  // namespace

CSInitSession::CSInitSession() : timeZone(LocalTimeZoneName()), packageName(Application::identifier()) {}

void to_json(nlohmann::ordered_json& j, const CSInitSession& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "accessToken", r.accessToken);
    record::Put(j, "platform", r.platform);
    record::Put(j, "version", r.version);
    record::Put(j, "timeZone", r.timeZone);
    record::Put(j, "advertId", r.advertId);
    record::Put(j, "remoteConfigId", r.remoteConfigId);
    record::Put(j, "launchCount", r.launchCount);
    record::Put(j, "packageName", r.packageName);
    record::Put(j, "appId", r.appId);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, CSInitSession& r) {
    record::RequireObject(j, "CSInitSession");
    record::Get(j, "CSInitSession", "accessToken", r.accessToken);
    record::Get(j, "CSInitSession", "platform", r.platform);
    record::Get(j, "CSInitSession", "version", r.version);
    record::Get(j, "CSInitSession", "timeZone", r.timeZone);
    record::Get(j, "CSInitSession", "advertId", r.advertId);
    record::Get(j, "CSInitSession", "remoteConfigId", r.remoteConfigId);
    record::Get(j, "CSInitSession", "launchCount", r.launchCount);
    record::Get(j, "CSInitSession", "packageName", r.packageName);
    record::Get(j, "CSInitSession", "appId", r.appId);
    record::Get(j, "CSInitSession", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
