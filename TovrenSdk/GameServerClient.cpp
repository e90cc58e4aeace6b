#include "TovrenSdk/GameServerClient.h"

#include <charconv>
#include <stdexcept>

#include "TovrenSdk/TextValues.h"
#include "TovrenSdk/TovrenConfig.h"
#include "platform/Debug.h"
#include "platform/World.h"

namespace Tovren {

namespace {
GameServerClient*& Registered() {
    static GameServerClient* client = nullptr;
    return client;
}

bool ParseInt(std::string_view text, int32_t& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [p, ec] = std::from_chars(begin, end, out);
    return begin != end && ec == std::errc() && p == end;
}
}  // namespace

GameServerClient::~GameServerClient() {
    Unregister(this);
}

GameServerClient* GameServerClient::Instance() {
    return Registered();
}

void GameServerClient::Register(GameServerClient* client) {
    Registered() = client;
}

void GameServerClient::Unregister(GameServerClient* client) {
    if (Registered() == client)
        Registered() = nullptr;
}

int32_t GameServerClient::GetAppVersion() {
    auto parts = TextValues::Split(Application::version(), '.');
    int32_t major = 0, minor = 0;
    if (parts.size() == 2 && ParseInt(parts[0], major) && major == 1 && ParseInt(parts[1], minor))
        return minor;
    throw std::runtime_error("Version Code format invalid. You murst use format: 1.1, 1.2, 1.3, ...");
}

void GameServerClient::Init() {
    Debug::Log("Init ServerLogger");
    GameServerClient* client = Instance();
    if (!client)
        return;
    client->appId = TovrenConfig::CONFIG.tovrenAppId;
    client->appVersion = GetAppVersion();
    Debug::Log("tesst2  " + std::to_string(TovrenConfig::CONFIG.tovrenAppId));
}

}  // namespace Tovren
