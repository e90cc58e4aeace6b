#include "app/towerhero-levels/ModelTools.h"

#include <cstdio>
#include <iostream>

#include "app/towerhero-levels/CrossCheck.h"
#include "platform/FileUtil.h"

namespace ModelTools {

namespace {

long long Number(const std::map<std::string, std::string>& flags, const char* flag, long long fallback) {
    auto it = flags.find(flag);
    if (it == flags.end())
        return fallback;
    size_t used = 0;
    long long v = std::stoll(it->second, &used);
    if (used != it->second.size())
        throw std::invalid_argument(flag);
    return v;
}

int RunCrossCheck(const std::vector<std::string>& files, const std::map<std::string, std::string>& flags) {
    const int randomLevels = static_cast<int>(Number(flags, "--levels", 1000));
    const int lists = static_cast<int>(Number(flags, "--lists", 3));
    const auto seed = static_cast<uint64_t>(Number(flags, "--seed", 1));
    std::vector<std::string> shipped = files;
    if (shipped.empty() && Number(flags, "--shipped", 1))
        shipped = LevelFile::ListFolder(LevelFile::DefaultFolder());
    std::string scratch = FileUtil::MakeTempDir("towerhero-crosscheck");
    size_t reported = 0;
    const bool stacked = Number(flags, "--stacked", 1) != 0;
    auto summary = CrossCheck::Run(
        shipped, randomLevels, lists, seed, scratch, stacked, [&](const CrossCheck::Summary& s) {
            for (; reported < s.disagreements.size(); ++reported)
                std::cout << s.disagreements[reported].Describe() << "\n";
            if (s.levels % 50 == 0)
                std::cerr << "  " << s.levels << " levels, " << s.lists << " lists, "
                          << s.disagreements.size() << " disagreements\n";
        });
    std::cout << summary.levels << " levels, " << summary.lists
              << " drop lists: " << summary.disagreements.size() << " disagreements (random levels kept in "
              << scratch << ")\n";
    return summary.disagreements.empty() ? 0 : 1;
}

// The model's view of one drop list, drop by drop: for comparing with the simulator by eye.
int Trace(const std::vector<std::string>& files, const std::map<std::string, std::string>& flags) {
    if (files.size() != 1 || !flags.count("--drops"))
        throw std::invalid_argument("trace needs one level file and --drops");
    const RuleModel::Level level = RuleModel::Build(LevelFile::Load(files[0]));
    RuleModel::State s =
        RuleModel::Start(level, static_cast<int>(Number(flags, "--weapon", level.WeaponValues().front())));
    for (auto& d : RuleModel::ParseDrops(flags.at("--drops"))) {
        auto r = RuleModel::Play(level, s, d);
        std::printf("%d:%d %s hero %g on floor %d %s\n", d.tower, d.floor, r.valid ? "" : "(invalid)", s.hero,
                    s.heroFloor, RuleModel::StatusName(s.status));
        for (size_t t = 0; t < s.towers.size(); ++t) {
            std::printf("   tower %zu:", t);
            for (int f : s.towers[t]) {
                const auto& fl = level.floors[static_cast<size_t>(f)];
                std::printf(" [#%d", f);
                for (size_t i = s.taken[static_cast<size_t>(f)]; i < fl.occupants.size(); ++i)
                    std::printf(" %c%d", "EWMTK"[static_cast<int>(fl.occupants[i].kind)],
                                fl.occupants[i].value);
                if (s.weaponFloor == f)
                    std::printf(" +%d", s.weaponValue);
                std::printf("]");
            }
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

int Run(const std::string& command, const std::vector<std::string>& files,
        const std::map<std::string, std::string>& flags) {
    if (command == "trace")
        return Trace(files, flags);
    if (command == "crosscheck")
        return RunCrossCheck(files, flags);
    return -1;
}

}  // namespace ModelTools
