#include "app/towerhero-web/PageHooks.h"

#include <stdexcept>
#include <string>

#include "TovrenSdk/Core/Pref/EncryptUtils.h"
#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/RemoteConfig.h"
#include "game/economy/GameManager.h"
#include "game/match/ScreenReading.h"
#include "platform/LevelIndex.h"
#include "platform/World.h"
#include "platform/web/WebFrontEnd.h"

namespace PageHooks {

namespace {

using nlohmann::json;

World& Current() {
    World* world = World::current();
    if (!world)
        throw std::logic_error("no world");
    return *world;
}

json OnPage(const std::optional<ScreenReading::Point>& at) {
    return at ? WebFrontEnd::PagePoint(at->x, at->y) : json(nullptr);
}

int IntArgument(const json& args, size_t i) {
    if (args.size() <= i || !args[i].is_number_integer())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " is not a whole number");
    const auto v = args[i].get<long long>();
    return v < 0 || v > 1000000 ? -1 : static_cast<int>(v);
}

std::string TextArgument(const json& args, size_t i) {
    if (args.size() <= i || !args[i].is_string())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " is not a text");
    return args[i].get<std::string>();
}

}  // namespace

void Register(std::function<json()> levelSet) {
    // {scene, level (from 1), heroStrength, heroReady, coins, gems, levelSet: {source, version}}
    WebFrontEnd::AddHook("state", [levelSet = std::move(levelSet)](const json&) {
        World& world = Current();
        const auto hero = ScreenReading::FindHero(world);
        GameManager* wallet = GameManager::Instance.get();
        return json{{"scene", world.activeSceneName()},
                    {"level", LevelIndex::Number(LevelIndex::Stored())},
                    {"heroStrength", hero ? json(hero->strength) : json(nullptr)},
                    {"heroReady", hero && hero->ready},
                    {"coins", wallet ? wallet->Coins : 0},
                    {"gems", wallet ? wallet->Gems : 0},
                    {"levelSet", levelSet()}};
    });
    WebFrontEnd::AddHook("heroPoint", [](const json&) {
        const auto hero = ScreenReading::FindHero(Current());
        return OnPage(hero ? std::optional(hero->at) : std::nullopt);
    });
    // Where to let go to drop the hero on floor f of tower t.
    WebFrontEnd::AddHook("dropPoint", [](const json& args) {
        const auto floor = ScreenReading::FindFloor(Current(), IntArgument(args, 0), IntArgument(args, 1));
        return OnPage(floor ? std::optional(floor->at) : std::nullopt);
    });
    // The numbers floor f of tower t shows, in its order; null when it is not on screen.
    WebFrontEnd::AddHook("floorLabels", [](const json& args) {
        const auto floor = ScreenReading::FindFloor(Current(), IntArgument(args, 0), IntArgument(args, 1));
        return floor ? json(floor->labels) : json(nullptr);
    });
    // A button's centre, by its object's name, among the buttons a tap can use now.
    WebFrontEnd::AddHook("buttonPoint", [](const json& args) {
        const std::string name = TextArgument(args, 0);
        for (const ScreenReading::Element& e : ScreenReading::Interface(Current()))
            if (e.button && e.enabled && e.interactable && e.name == name)
                return WebFrontEnd::PagePoint(e.x, e.y);
        return json(nullptr);
    });
    // {player: the game server's id for this player or null, config: the remote configuration
    // the game runs on}.
    WebFrontEnd::AddHook("remote", [](const json&) {
        const auto& info = Tovren::Core::Pref::RemotePref::Instance().UserInfo;
        return json{{"player", info && info->id ? json(*info->id) : json(nullptr)},
                    {"config", Tovren::RemoteConfig::CONFIG.ToJson()}};
    });
    // The stored form of a preference value, for checking it matches the desktop build's.
    WebFrontEnd::AddHook("encrypt", [](const json& args) {
        return json(Tovren::Core::Pref::EncryptUtils::Encrypt(TextArgument(args, 0)));
    });
}

}  // namespace PageHooks
