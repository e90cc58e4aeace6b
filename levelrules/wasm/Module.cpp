// The level rules as a WebAssembly module for Node and the browser: a small C API over
// LevelCheck, so the game server and the console answer with the very rules the level tools use.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "content/AppStart.h"
#include "content/LevelFile.h"
#include "content/LevelSet.h"
#include "game/battlefield/EnumNames.h"
#include "game/battlefield/OccupantKind.h"
#include "game/match/DropList.h"
#include "levelrules/Generator.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"
#include "platform/FileUtil.h"

namespace {

std::string& Answer() {
    static std::string answer;
    return answer;
}

}  // namespace

extern "C" {

// Once, before any check: the same start-up every executable makes.
EMSCRIPTEN_KEEPALIVE void th_levels_start() {
    AppStart::Run();
}

// Checks and solves a level's JSON text (see LevelCheck::Check for the answer). The answer lives
// until the next call. `max_work` above 0 lowers the search's work bound (0: the tools' default).
EMSCRIPTEN_KEEPALIVE const char* th_levels_check(const char* text, const char* name, double max_work) {
    Solver::Bounds bounds;
    if (max_work > 0 && max_work < static_cast<double>(bounds.maxWork))
        bounds.maxWork = static_cast<long long>(max_work);
    try {
        Answer() = LevelCheck::Check(text ? text : "", name ? name : "level", bounds);
    } catch (const std::exception& e) {
        Answer() = nlohmann::json{{"loaded", false},
                                  {"publishable", false},
                                  {"reason", std::string("the check failed: ") + e.what()}}
                       .dump();
    }
    return Answer().c_str();
}

// The checked screens as "WxH,WxH,...".
EMSCRIPTEN_KEEPALIVE const char* th_levels_screens() {
    std::string s;
    for (auto [w, h] : LevelTools::CheckedScreens())
        s += (s.empty() ? "" : ",") + std::to_string(w) + "x" + std::to_string(h);
    Answer() = s;
    return Answer().c_str();
}

// The play order of a set's ids (a JSON array of strings, in the set's order) over the shipped
// levels this module carries: a JSON array of {"id", "served"} (see LevelSet::Order), or null
// when the text is not such an array.
EMSCRIPTEN_KEEPALIVE const char* th_levels_order(const char* served_ids) {
    try {
        const auto ids = nlohmann::json::parse(served_ids ? served_ids : "").get<std::vector<std::string>>();
        std::vector<std::string> shipped;
        for (const auto& f : LevelFile::ListFolder(LevelFile::DefaultFolder()))
            shipped.push_back(std::filesystem::path(f).stem().string());
        nlohmann::json out = nlohmann::json::array();
        for (const auto& p : LevelSet::Order(shipped, ids))
            out.push_back({{"id", p.id}, {"served", p.served}});
        Answer() = out.dump();
    } catch (const std::exception&) {
        Answer() = "null";
    }
    return Answer().c_str();
}

// Whether a set may carry `id` (LevelSet::ValidId): 1 or 0.
EMSCRIPTEN_KEEPALIVE int th_levels_valid_id(const char* id) {
    return id && LevelSet::ValidId(id) ? 1 : 0;
}

// The names a level file gives its kinds, for an editor's choices: {"enemies": [...] (the
// enemiesPrefab values in order), "bosses": [...], "sortTypes": [...], "obstacles": {"weapon",
// "multiplier", "trap"} (the kinds' names for a ListObs entry that adds, multiplies, takes away)}.
EMSCRIPTEN_KEEPALIVE const char* th_levels_kinds() {
    using OccupantKinds::Of;
    const auto name = [](OccupantKind::Source s) { return std::string(Of(s).name); };
    Answer() = nlohmann::json{{"enemies", OccupantKinds::EnemyKindNames()},
                              {"bosses", EnumNames::Names(LevelController::Boss::kBossPrefabNames)},
                              {"sortTypes", EnumNames::Names(Tower::Floor::kSortTypeNames)},
                              {"obstacles",
                               {{"weapon", name(OccupantKind::Weapon)},
                                {"multiplier", name(OccupantKind::Multiplier)},
                                {"trap", name(OccupantKind::Trap)},
                                {"key", name(OccupantKind::KeyFlag)},
                                {"boss", name(OccupantKind::BossOfLevel)}}}}
                   .dump();
    return Answer().c_str();
}

// A level from the generator near `difficulty` (1 to 10) with `towers` enemy towers (0: any):
// {"level": {...the level file's JSON...}, "difficulty": N, "drops": "T:F,..."}, or null when no
// candidate of that seed can be won.
EMSCRIPTEN_KEEPALIVE const char* th_levels_generate(double seed, int difficulty, int towers, int boss,
                                                    int stacked) {
    Generator::Shape shape;
    shape.difficulty = std::clamp(difficulty, 1, 10);
    shape.towers = std::clamp(towers, 0, 6);
    shape.boss = boss != 0;
    shape.stacked = stacked != 0;
    try {
        const auto g = Generator::Nearest(static_cast<uint64_t>(seed), shape);
        Answer() = g ? nlohmann::json{{"level", nlohmann::json::parse(LevelFile::Write(g->level))},
                                      {"difficulty", g->difficulty},
                                      {"drops", DropList::Format(g->drops)}}
                           .dump()
                     : "null";
    } catch (const std::exception&) {
        Answer() = "null";
    }
    return Answer().c_str();
}

// The text of the shipped level whose id (its file's stem) is `id`, or "" when none is.
EMSCRIPTEN_KEEPALIVE const char* th_levels_shipped(const char* id) {
    Answer().clear();
    const std::string wanted = id ? id : "";
    for (const auto& f : LevelFile::ListFolder(LevelFile::DefaultFolder()))
        if (std::filesystem::path(f).stem().string() == wanted) {
            Answer() = FileUtil::ReadText(f, LevelFile::kMaxFileBytes).value_or("");
            break;
        }
    return Answer().c_str();
}

// What each floor of a level's JSON text places, in the order the hero meets it, as the game's
// towers place it: {"loaded": true, "towers": [{"player": bool, "floors": [{"meets": [{"kind",
// "label"}], "enemies": [kind or null, per ListEnemy entry], "obstacles": [kind or null, per
// ListObs entry], "sorted": bool}]}]}, or {"loaded": false, "field", "reason"}.
EMSCRIPTEN_KEEPALIVE const char* th_levels_view(const char* text) {
    nlohmann::json out;
    try {
        const LevelDefinition level = LevelFile::Parse(text ? text : "", "level");
        out["loaded"] = true;
        nlohmann::json towers = nlohmann::json::array();
        for (const auto& tower : level.towers) {
            nlohmann::json floors = nlohmann::json::array();
            for (const auto& floor : tower.floorsList) {
                const auto placed = OccupantKinds::Placements(floor);
                nlohmann::json meets = nlohmann::json::array();
                for (const auto& p : placed.occupants)
                    meets.push_back(
                        {{"kind", std::string(p.kind->name)}, {"label", p.kind->LabelText(p.value)}});
                const auto kindOf = [](const auto& placement) {
                    return placement ? nlohmann::json(std::string(placement->kind->name))
                                     : nlohmann::json(nullptr);
                };
                nlohmann::json enemies = nlohmann::json::array(), obstacles = nlohmann::json::array();
                for (const auto& e : floor.ListEnemy)
                    enemies.push_back(kindOf(OccupantKinds::EnemyPlacement(e, false)));
                for (const auto& o : floor.ListObs)
                    obstacles.push_back(kindOf(OccupantKinds::ObstaclePlacement(o)));
                floors.push_back({{"meets", meets},
                                  {"enemies", enemies},
                                  {"obstacles", obstacles},
                                  {"sorted", placed.sorted}});
            }
            towers.push_back({{"player", tower.player}, {"floors", floors}});
        }
        out["towers"] = towers;
    } catch (const LevelFileError& e) {
        out = {{"loaded", false}, {"field", e.field()}, {"reason", e.what()}};
    } catch (const std::exception& e) {
        out = {{"loaded", false}, {"reason", e.what()}};
    }
    Answer() = out.dump();
    return Answer().c_str();
}
}
