#include "levelrules/LevelCheck.h"

#include <nlohmann/json.hpp>

#include "game/match/DropList.h"
#include "levelrules/GameGeometry.h"

namespace LevelCheck {

std::string ModelSays(const LevelDefinition& definition, const std::vector<RuleModel::Drop>& drops,
                      const std::vector<LevelTools::ScreenSize>& screens) {
    for (auto [w, h] : screens) {
        const RuleModel::Level level = RuleModel::Model(definition, {w, h}, true);
        RuleModel::State s = RuleModel::Start(level, level.WeaponValues().front());
        std::string result;
        for (auto& d : drops) {
            if (s.status != RuleModel::Status::Playing)
                break;
            const RuleModel::DropResult r = RuleModel::Play(level, s, d);
            if (r.reach != RuleModel::Reach::Yes)
                result = "unreachable " + DropList::Format(d);
            else if (!r.valid)
                result = "refused";
            if (!result.empty())
                break;
        }
        if (result.empty())
            result = RuleModel::StatusName(s.status);
        if (result != "win")
            return result + " at " + std::to_string(w) + "x" + std::to_string(h);
    }
    return "win";
}

std::string Check(const std::string& text, const std::string& name, const Solver::Bounds& given) {
    nlohmann::json out;
    LevelDefinition definition;
    try {
        definition = LevelFile::Parse(text, name);
    } catch (const LevelFileError& e) {
        out["loaded"] = false;
        out["field"] = e.field();
        out["reason"] = e.what();
        out["publishable"] = false;
        return out.dump();
    }
    out["loaded"] = true;
    const auto errors = LevelTools::Errors(definition);
    out["errors"] = errors;
    out["notes"] = LevelTools::Validate(definition);

    if (!errors.empty()) {
        // A level with an error never ships; its model may name nothing to solve.
        out["reason"] = errors.front();
        out["publishable"] = false;
        return out.dump();
    }
    // The search plays on the first screen; a list counts once the model wins it on the others too.
    const auto& screens = LevelTools::CheckedScreens();
    const RuleModel::Level level =
        RuleModel::Model(definition, {screens.front().first, screens.front().second}, true);
    Solver::Bounds bounds = given;
    bounds.accept = [&](const std::vector<RuleModel::Drop>& drops) {
        return ModelSays(definition, drops, screens) == "win";
    };
    const Solver::Solution s = Solver::Solve(level, bounds);
    nlohmann::json solution = {{"winnable", s.found}, {"proven", s.proven && s.outOfBounds.empty()}};
    if (s.found) {
        solution["drops"] = DropList::Format(s.drops);
        solution["count"] = s.drops.size();
    } else {
        solution["why"] = s.outOfBounds.empty() ? s.why : s.outOfBounds;
    }
    out["solution"] = solution;
    const Solver::Difficulty d = Solver::Measure(level, level.WeaponValues().front());
    out["difficulty"] = {
        {"score", d.score}, {"shortest", d.shortest}, {"longest", d.longest}, {"traps", d.traps}};

    std::string reason;
    if (!s.found && (!s.proven || !s.outOfBounds.empty()))
        reason = "no winning drop list within the search's bounds";
    else if (!s.found)
        reason = "no winning drop list on the checked screens: " + s.why;
    out["publishable"] = reason.empty();
    if (!reason.empty())
        out["reason"] = reason;
    return out.dump();
}

}  // namespace LevelCheck
