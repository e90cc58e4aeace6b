#include "TovrenSdk/GameServerClient.h"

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
    // The version the server gets is the minor number of a "1.<minor>" version: any other form
    // would reach it as a wrong number, so it stops start-up instead.
    auto parts = TextValues::Split(Application::version(), '.');
    if (parts.size() == 2 && TextValues::ParseNumber<int32_t>(parts[0]) == 1)
        if (auto minor = TextValues::ParseNumber<int32_t>(parts[1]))
            return *minor;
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
