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

// This also runs for a record about to be read, so JSON without these two keys leaves the local
// device's values in place; null clears them.
CSInitSession::CSInitSession() : timeZone(LocalTimeZoneName()), packageName(Application::identifier()) {}

}  // namespace com::tovren::sdk::message
