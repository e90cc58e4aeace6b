#include "game/battlefield/OccupantKind.h"

#include <stdexcept>
#include <string>

namespace {

using Art = OccupantKind::Art;

// The hero beats only strictly smaller numbers: equal loses.
bool Beats(float hero, int value) {
    return hero > static_cast<float>(value);
}

// An enemy: beaten, it is added to him by a count as he strikes; otherwise it strikes him down.
Meeting Fight(float hero, int value, bool) {
    if (Beats(hero, value))
        return {Meeting::Count, true};
    return {Meeting::Die};
}

// A weapon or a trap counts him up or down; one worth as much as he is or more is added at once.
// A weapon's sprite is the look it gives him.
Meeting PickUp(float hero, int value, bool) {
    if (!Beats(hero, value))
        return {Meeting::AddAtOnce, false, true};
    return {Meeting::Count, false, value >= 1};
}

// A multiplier multiplies; one met while another multiplication is still counting, or one of 0
// (multiplying by it would wipe him out), is picked up as a weapon is.
Meeting Multiply(float hero, int value, bool canMultiply) {
    if (Beats(hero, value) && canMultiply && value != 0)
        return {Meeting::Multiply, false, false, true};
    return PickUp(hero, value, canMultiply);
}

// A key is taken by any hero still standing.
Meeting TakeKey(float hero, int, bool) {
    return hero > 0.0f ? Meeting{Meeting::TakeKey} : Meeting{};
}

constexpr Art kPlain[] = {
    {"Enemy1", "Enemy1"}, {"Enemy2", "Enemy2"}, {"Enemy3", "Enemy3"}, {"Enemy4", "Enemy4"}};
constexpr Art kBaby[] = {{"Baby", "Char_Baby"}};
constexpr Art kBunny[] = {{"Bunny", "Char_Bunny"}};
constexpr Art kDaddy[] = {{"Daddy", "Char_Daddy"}};
constexpr Art kFlower[] = {{"Flower", "Char_Flower"}};
constexpr Art kFreddy[] = {{"Freddy", "Char_Freddy"}};
constexpr Art kKing[] = {{"King", "Char_King"}};
constexpr Art kLizard[] = {{"Lizard", "Char_Lizard"}};
constexpr Art kLongArm[] = {{"LongArm", "Char_LongArm"}};
constexpr Art kMommy[] = {{"Mommy", "Char_Mommy"}};
constexpr Art kPoppy[] = {{"Poppy", "Char_Poppy"}};
constexpr Art kRetile[] = {{"Retile", "Char_Retile"}};
constexpr Art kSnackeGuy[] = {{"SnackeGuy", "Char_SnackeGuy"}};
constexpr Art kFourArm[] = {{"FourArm", "Char_FourArm"}};
constexpr Art kWeapons[] = {{"Weapon Skin_Sword2", "Skin_Sword2"},   {"Weapon Skin_Ax1", "Skin_Ax1"},
                            {"Weapon Skin_Hammer2", "Skin_Hammer2"}, {"Weapon Skin_Knife2", "Skin_Knife2"},
                            {"Weapon Skin_Pistol", "Skin_Pistol"},   {"Weapon Skin_Sword5", "Skin_Sword5"}};
constexpr Art kMultipliers[] = {{"Multiplier", "Item_Multiplier"}, {"Multiplier Gem", "Item_MultiplierGem"}};
constexpr Art kTraps[] = {{"Spikes", "Trap_Spikes"}, {"Saw", "Trap_Saw"}};
constexpr Art kKey[] = {{"Key", "Key"}};

// He walks up to 1.1 left of what he meets, and closer in, 0.5, to take an item.
constexpr float kToEnemy = 1.1f, kToItem = 0.5f;

using K = OccupantKind;

constexpr K Enemy(std::string_view name, std::span<const Art> art) {
    return {name,     K::EnemyList, "Enemy",  art,  K::Number, Fight,
            kToEnemy, K::Attack,    K::Falls, true, true,      true};
}

// Row v of the enemy kinds is enemiesPrefab value v.
constexpr K kKinds[] = {
    Enemy("Normal", kPlain),
    Enemy("Baby", kBaby),
    Enemy("Bunny", kBunny),
    Enemy("Daddy", kDaddy),
    Enemy("Flower", kFlower),
    Enemy("Freddy", kFreddy),
    Enemy("King", kKing),
    Enemy("Lizard", kLizard),
    Enemy("LongArm", kLongArm),
    Enemy("Mommy", kMommy),
    Enemy("Poppy", kPoppy),
    Enemy("Retile", kRetile),
    Enemy("SnackeGuy", kSnackeGuy),
    Enemy("FourArm", kFourArm),
    {"Weapon", K::Weapon, "Obstacle", kWeapons, K::Plus, PickUp, kToItem, K::TrapTouch, K::Shrinks, false,
     true, false},
    {"Multiplier", K::Multiplier, "Obstacle", kMultipliers, K::Times, Multiply, kToItem, K::Silent,
     K::Shrinks, false, true, false},
    {"Trap", K::Trap, "Obstacle", kTraps, K::Plus, PickUp, kToItem, K::TrapTouch, K::Shrinks, false, true,
     false},
    {"Key", K::KeyFlag, "Key", kKey, K::NoLabel, TakeKey, kToEnemy, K::PickUp, K::Stays, false, false, false},
    // The boss's templates are the level's boss kinds (CharacterTemplates); the match fights him.
    {"Boss",
     K::BossOfLevel,
     "Boss",
     {},
     K::Number,
     Fight,
     kToEnemy,
     K::Attack,
     K::SwitchesOff,
     true,
     true,
     false},
};

constexpr size_t CountEnemyKinds() {
    size_t n = 0;
    while (n < std::size(kKinds) && kKinds[n].source == K::EnemyList) ++n;
    return n;
}

constexpr size_t kEnemyKinds = CountEnemyKinds();

// The enemy rows come first, and the kinds the code names keep their values: level files and
// templates rely on them.
constexpr bool EnemyRowsInPlace() {
    for (size_t i = kEnemyKinds; i < std::size(kKinds); ++i)
        if (kKinds[i].source == K::EnemyList)
            return false;
    for (const auto& [value, name] : Tower::Floor::EnemyInFl::kEnemiesPrefabNames)
        if (static_cast<size_t>(value) >= kEnemyKinds || kKinds[value].name != name)
            return false;
    return true;
}
static_assert(EnemyRowsInPlace(), "the enemy rows must come first, in enemiesPrefab order");

}  // namespace

float Meeting::After(float hero, int value) const {
    const float y = static_cast<float>(value);
    switch (act) {
        case Count:
            return hero + y > 0.0f ? hero + y : 0.0f;
        case Multiply:
            return hero * y;
        case AddAtOnce:
            return Takes(hero, value) ? hero + y : 0.0f;
        case Die:
            return 0.0f;
        default:
            return hero;
    }
}

bool Meeting::Takes(float hero, int value) const {
    switch (act) {
        case Count:
        case Multiply:
        case TakeKey:
            return true;
        case AddAtOnce:
            return Beats(hero + static_cast<float>(value), value);
        default:
            return false;
    }
}

std::string OccupantKind::LabelText(int number) const {
    if (label == NoLabel)
        return "";
    if (number > 0 && label != Number)
        return (label == Times ? "x" : "+") + std::to_string(number);
    return std::to_string(number);
}

namespace OccupantKinds {

std::span<const OccupantKind> All() {
    return kKinds;
}

const OccupantKind& Get(size_t index) {
    return kKinds[index < std::size(kKinds) ? index : 0];
}

size_t IndexOf(const OccupantKind& kind) {
    return static_cast<size_t>(&kind - kKinds);
}

size_t EnemyKindCount() {
    return kEnemyKinds;
}

const OccupantKind* EnemyKind(int enemiesPrefab) {
    if (enemiesPrefab < 0 || static_cast<size_t>(enemiesPrefab) >= kEnemyKinds)
        return nullptr;
    return &kKinds[enemiesPrefab];
}

std::vector<std::string> EnemyKindNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < kEnemyKinds; ++i) names.emplace_back(kKinds[i].name);
    return names;
}

const OccupantKind& Of(OccupantKind::Source source) {
    for (size_t i = kEnemyKinds; i < std::size(kKinds); ++i)
        if (kKinds[i].source == source)
            return kKinds[i];
    throw std::logic_error("occupant kinds: no row for that source");
}

namespace {

// The characters the enemiesPrefab enumeration names in kind order (kind v's template is v - 1),
// then the plain ones, then the kinds added to the table after those: EOE and OEO floors take
// template v for kind v, so no template a level already uses ever moves.
struct EnemyList {
    std::vector<Art> art;
    std::vector<size_t> first;     // per enemy kind
    std::vector<const K*> kindOf;  // per template
    EnemyList() {
        first.resize(kEnemyKinds);
        auto add = [&](size_t kind) {
            first[kind] = art.size();
            for (const Art& a : kKinds[kind].art) {
                art.push_back(a);
                kindOf.push_back(&kKinds[kind]);
            }
        };
        const size_t named = Tower::Floor::EnemyInFl::kEnemiesPrefabNames.size();
        for (size_t k = 1; k < named; ++k) add(k);
        add(0);
        for (size_t k = named; k < kEnemyKinds; ++k) add(k);
    }
};

const EnemyList& Enemies() {
    static const EnemyList list;
    return list;
}

}  // namespace

const std::vector<OccupantKind::Art>& EnemyTemplates() {
    return Enemies().art;
}

size_t EnemyTemplateFirst(const OccupantKind& kind) {
    const size_t k = IndexOf(kind);
    return k < kEnemyKinds ? Enemies().first[k] : 0;
}

const OccupantKind* EnemyTemplateKind(size_t index) {
    const auto& of = Enemies().kindOf;
    return index < of.size() ? of[index] : nullptr;
}

// An enemy by its kind: its own template, or one drawn from its several. Picked by value instead
// (EOE and OEO), kind v takes template v of the list, whichever kind that one belongs to.
std::optional<Placement> EnemyPlacement(const Tower::Floor::EnemyInFl& e, bool byValue) {
    const OccupantKind* kind = EnemyKind(e.enemiesPrefab);
    if (!kind)
        return std::nullopt;
    Placement p;
    p.value = e.HP;
    if (byValue) {
        p.first = e.enemiesPrefab;
        p.kind = EnemyTemplateKind(static_cast<size_t>(p.first));
    } else {
        p.kind = kind;
        p.first = static_cast<int>(EnemyTemplateFirst(*kind));
        p.count = static_cast<int>(kind->art.size());
    }
    return p;
}

std::optional<Placement> ObstaclePlacement(const Tower::Floor::ObsInFL& o) {
    Placement p;
    p.value = o.HP;
    if (o.mutiply) {
        p.kind = &Of(K::Multiplier);
        p.count = static_cast<int>(p.kind->art.size());
    } else if (o.HP >= 1) {
        p.kind = &Of(K::Weapon);
        p.count = 0;
    } else if (o.HP < 0) {
        p.kind = &Of(K::Trap);
        p.count = 0;
    } else {
        return std::nullopt;
    }
    return p;
}

FloorPlacements Placements(const Tower::Floor& d) {
    FloorPlacements out;
    auto& o = out.occupants;
    auto add = [&](std::optional<Placement> p) {
        if (p)
            o.push_back(*p);
    };
    auto enemies = [&] {
        for (const auto& e : d.ListEnemy) add(EnemyPlacement(e, false));
    };
    auto obstacles = [&] {
        for (const auto& x : d.ListObs) add(ObstaclePlacement(x));
    };
    auto enemy = [&](size_t i) {
        if (i < d.ListEnemy.size())
            add(EnemyPlacement(d.ListEnemy[i], true));
    };
    auto obstacle = [&](size_t i) {
        if (i < d.ListObs.size())
            add(ObstaclePlacement(d.ListObs[i]));
    };
    if (d.isSorted || d.ListObs.empty() || d.ListEnemy.empty()) {
        enemies();
        obstacles();
        return out;
    }
    switch (d.sortType) {
        case Tower::Floor::OE:
            obstacles();
            enemies();
            break;
        case Tower::Floor::EO:
            enemies();
            obstacles();
            break;
        case Tower::Floor::EOE:
            enemy(0), obstacle(0), enemy(1);
            break;
        case Tower::Floor::OEO:
            obstacle(0), enemy(0), obstacle(1);
            break;
        default:
            return out;
    }
    out.sorted = true;
    return out;
}

}  // namespace OccupantKinds
