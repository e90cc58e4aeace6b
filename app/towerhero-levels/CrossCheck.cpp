/*
 * Plays the same drop lists through the rule model and the simulator and reports where they first
 * part. Run draws levels and lists, queues them as jobs and hands batches to parallel workers.
 * Each worker calls Compare, and its verdict comes back as text through Encode and Decode. Compare
 * replays the list in the model once for each possible weapon value and accepts the first that
 * matches the simulator in every drop and in the ending. Results gather in one Summary, which the
 * progress callback sees after each batch.
 */
#include "app/towerhero-levels/CrossCheck.h"
#include "app/towerhero-levels/Workers.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/Generator.h"
#include "levelrules/LevelTools.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/towerhero-sim/Simulator.h"
#include "platform/FileUtil.h"

namespace CrossCheck {

using RuleModel::Drop;

namespace {

// Prints six significant digits, so 1234567 reads 1.23457e+06. Use it for messages; the comparison
// works on the floats themselves.
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The size of after is the number of drops played. At most one of invalidAt and refusedAt is set,
// and it then equals that size, since the run stops there.
struct ModelRun {
    std::vector<float> after;  // hero after each drop played
    RuleModel::Status status = RuleModel::Status::Playing;
    int invalidAt = -1;  // a drop the model found naming nothing
    int refusedAt = -1;  // a drop the model's view did not let a finger make
    std::string why;     // and why, in the simulator's words
};

// Stops at the first drop that is refused, invalid or ends the level, so after may be shorter than
// drops. The drop that ends the level is still recorded.
ModelRun PlayModel(const RuleModel::Level& level, const std::vector<Drop>& drops, int weaponValue) {
    ModelRun run;
    RuleModel::State s = RuleModel::Start(level, weaponValue);
    for (size_t i = 0; i < drops.size() && s.status == RuleModel::Status::Playing; ++i) {
        const RuleModel::DropResult r = RuleModel::Play(level, s, drops[i]);
        if (r.reach != RuleModel::Reach::Yes) {
            run.refusedAt = static_cast<int>(i);
            run.why = RuleModel::Why(r.reach, drops[i]);
            break;
        }
        if (!r.valid) {
            run.invalidAt = static_cast<int>(i);
            break;
        }
        run.after.push_back(s.hero);
    }
    run.status = s.status;
    return run;
}

std::string ScreenName(RuleModel::Screen screen) {
    return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

}  // namespace

std::string Verdict::Describe() const {
    std::string out = level + ": drops " + drops + " (seed " + std::to_string(seed) + ", " + screen + ")";
    if (agree)
        return out + ": agree";
    // firstDiff counts from 0, the message from 1: a firstDiff of 2 prints as drop 3.
    return out + ": first differs at drop " + std::to_string(firstDiff + 1) + ": " + detail;
}

Verdict Compare(const std::string& levelFile, const LevelDefinition& definition,
                const std::vector<Drop>& drops, uint64_t seed, RuleModel::Screen screen) {
    Verdict v;
    v.level = levelFile;
    v.drops = DropList::Format(drops);
    v.seed = seed;
    v.screen = ScreenName(screen);

    SimOptions sim;
    sim.levelFile = levelFile;
    sim.seed = seed;
    sim.screenWidth = screen.width;
    sim.screenHeight = screen.height;
    // The limit grows with the list: 14 drops get 20 + 5 * 14 = 90 seconds.
    sim.maxSeconds = 20.0 + 5.0 * static_cast<double>(drops.size());
    for (auto& d : drops) sim.drops.push_back({d.tower, d.floor});
    SimResult real;
    std::string simError;
    try {
        real = Simulate(sim);
    } catch (const SimInputError& e) {
        simError = e.what();
    }
    const bool simRefused = simError.empty() && real.result == "unreachable";

    const RuleModel::Level level = RuleModel::Model(definition, screen, true);
    // Below any index the walk can reach, so even a difference at drop 0 fills in the verdict.
    int bestAgreed = -1;
    // PlayModel takes the weapon value as an argument, so each candidate is tried against the one
    // simulator run.
    for (int value : level.WeaponValues()) {
        ModelRun model = PlayModel(level, drops, value);
        // Walk both to the first drop where they part.
        int i = 0;
        std::string detail;
        // -1 marks a list the simulator rejected as input: it then has no drop at any index.
        const int simDrops = simError.empty() ? static_cast<int>(real.drops.size()) : -1;
        // i ends as the index of the first difference. With strengths 5, 8 in the model and 5, 9
        // in the simulator it stops at 1, reported as drop 2.
        for (;; ++i) {
            const bool modelHas = i < static_cast<int>(model.after.size());
            const bool simHas = i < simDrops;
            if (!modelHas && !simHas)
                break;
            // One side has run out of drops. The order of the tests matters: specific reasons come
            // first, and the last branch assumes that the shorter side ended the level.
            if (modelHas != simHas) {
                if (!simError.empty())
                    detail = "the simulator refused the list (" + simError + ")";
                else if (model.refusedAt == i)
                    detail = "the model's view refuses it (" + model.why + "); the simulator played it";
                else if (simRefused)
                    detail = "the simulator finds it unreachable (" + real.why + "); the model played it";
                else if (model.invalidAt == i)
                    detail = "the model finds no such floor; the simulator played it";
                else if (modelHas && real.result == "timeout")
                    detail =
                        "the simulator stopped before this drop: the hero never came free or the view "
                        "never came to rest";
                else
                    detail = std::string(modelHas ? "the simulator" : "the model") +
                             " had already ended the level (model " + RuleModel::StatusName(model.status) +
                             ", simulator " + real.result + ")";
                break;
            }
            // Exact equality with no tolerance, so both sides must compute strength in the same
            // float steps.
            if (model.after[static_cast<size_t>(i)] != real.drops[static_cast<size_t>(i)].strengthAfter) {
                detail = "hero " + Number(model.after[static_cast<size_t>(i)]) + " in the model, " +
                         Number(real.drops[static_cast<size_t>(i)].strengthAfter) + " in the simulator";
                break;
            }
        }
        // Every drop matched, but the runs must also stop for the same reason, so the refusals and
        // final states are compared next.
        if (detail.empty() && simError.empty()) {
            const bool modelRefused = model.refusedAt >= 0;
            if (modelRefused && simRefused) {
                if (model.why != real.why)
                    detail = "both refuse it, the model because " + model.why + ", the simulator because " +
                             real.why;
            } else if (modelRefused) {
                detail =
                    "the model's view refuses it (" + model.why + "); the simulator ends with " + real.result;
            } else if (simRefused) {
                detail = "the simulator finds it unreachable (" + real.why + "); the model ends with " +
                         RuleModel::StatusName(model.status);
            } else if (RuleModel::StatusName(model.status) != real.result) {
                detail = std::string("the model ends with ") + RuleModel::StatusName(model.status) +
                         ", the simulator with " + real.result;
            }
        }
        // Gets here when the model played no drop either: the walk then found nothing to compare,
        // yet a rejected list must not count as agreement.
        if (detail.empty() && !simError.empty())
            detail = "the simulator refused the list (" + simError + ")";
        if (detail.empty()) {
            v.agree = true;  // this value of the bonus weapon explains every drop
            v.firstDiff = -1;
            v.detail.clear();
            return v;
        }
        // Keeps the candidate that matched longest, and the earlier one on a tie. If one value
        // parts at index 2 and another at 4, the report describes the second.
        if (i > bestAgreed) {
            bestAgreed = i;
            v.agree = false;
            v.firstDiff = i;
            v.detail = detail + (level.bonusWeapon() ? " (bonus weapon " + std::to_string(value) + ")" : "");
        }
    }
    return v;
}

namespace {

// A verdict through a worker's pipe: its fields one to a line (drop lists and details hold none).
std::string Encode(const Verdict& v) {
    // Decode reads these lines back in this order, so the two must change together.
    return std::string(v.agree ? "1" : "0") + "\n" + std::to_string(v.firstDiff) + "\n" + v.detail;
}

// Sets only the outcome; the caller fills in level, drops, seed and screen. Text starting with
// "error: " becomes a disagreement and leaves firstDiff untouched.
void Decode(const std::string& text, Verdict& v) {
    if (text.rfind("error: ", 0) == 0) {
        v.agree = false;
        v.detail = "the check itself failed: " + text.substr(7);
        return;
    }
    std::istringstream in(text);
    std::string agree, first;
    std::getline(in, agree);
    std::getline(in, first);
    std::getline(in, v.detail);
    v.agree = agree == "1";
    v.firstDiff = std::stoi(first);
}

struct Job {
    std::string file;
    LevelDefinition definition;
    std::vector<Drop> drops;
    uint64_t seed;
    RuleModel::Screen screen;
};

}  // namespace

Summary Run(const std::vector<std::string>& shipped, int randomLevels, int lists, uint64_t seed,
            const std::string& scratch, bool stacked, const std::function<void(const Summary&)>& progress,
            int jobs) {
    // Levels and lists are drawn here, in one sequence, so a seed names the same run however many
    // workers play it; the simulator runs go to the workers a batch of levels at a time.
    Summary summary;
    // One generator serves both drop lists and random levels, so an added draw or a changed order
    // alters everything drawn after it.
    std::mt19937_64 rng(seed);
    const auto& screens = LevelTools::CheckedScreens();
    int drawn = 0;
    std::vector<Job> batch;
    auto flush = [&] {
        auto answers = ModelTools::InParallel(static_cast<int>(batch.size()), jobs, [&](int i) {
            const Job& j = batch[static_cast<size_t>(i)];
            return Encode(Compare(j.file, j.definition, j.drops, j.seed, j.screen));
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            ++summary.lists;
            // The worker's text carries only the outcome, so what identifies the list is restored
            // from its job.
            Verdict v;
            v.level = batch[i].file;
            v.drops = DropList::Format(batch[i].drops);
            v.seed = batch[i].seed;
            v.screen = std::to_string(batch[i].screen.width) + "x" + std::to_string(batch[i].screen.height);
            Decode(answers[i], v);
            if (!v.agree)
                summary.disagreements.push_back(v);
        }
        // A batch holds whole levels, because flushing waits until a level's lists are all queued:
        // 150 jobs at 3 lists each add 50 levels.
        summary.levels += static_cast<int>(batch.size()) / std::max(1, lists);
        batch.clear();
        if (progress)
            progress(summary);
    };
    // Each list on one of the checked screens in turn.
    auto check = [&](const std::string& file, const LevelDefinition& definition) {
        // drawn runs on across levels and offsets both the screen and the simulator seed. With
        // seed 100, the sixth list overall gets 105.
        for (int i = 0; i < lists; ++i, ++drawn) {
            const auto [w, h] = screens[static_cast<size_t>(drawn) % screens.size()];
            const RuleModel::Screen screen{w, h};
            // The drops are drawn from a model built for this very screen, the one Compare will
            // use.
            const RuleModel::Level level = RuleModel::Model(definition, screen, true);
            batch.push_back({file, definition, Generator::RandomDrops(level, rng, 14),
                             seed + static_cast<uint64_t>(drawn), screen});
        }
        if (static_cast<int>(batch.size()) >= 50 * std::max(1, lists))
            flush();
    };
    for (auto& file : shipped) check(file, LevelFile::Load(file));
    std::filesystem::create_directories(scratch);
    for (int i = 0; i < randomLevels; ++i) {
        LevelDefinition definition = Generator::RandomLevel(rng, stacked);
        definition.name = "Random " + std::to_string(i);
        std::string file = FileUtil::Join(scratch, "Random " + std::to_string(i) + ".json");
        FileUtil::WriteAtomic(file, LevelFile::Write(definition));
        // The level is loaded back from its file, so the model works from the same written text
        // that the simulator is pointed to.
        check(file, LevelFile::Load(file));
    }
    // The last levels seldom fill a batch, and without this their lists would go unchecked.
    if (!batch.empty())
        flush();
    return summary;
}

}  // namespace CrossCheck
