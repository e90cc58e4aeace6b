#include "levelrules/RuleModel.h"
#include "levelrules/ViewModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>

namespace RuleModel {

namespace {

using FloorDef = Tower::Floor;

// What a floor holds, in the order the tower puts it there (OccupantKinds::Placements, then the
// goals, the gate and the key): the floor lays its things out by how many there are, and the
// hero walks up to each occupant he meets.
struct Child {
    Layout::Held held = Layout::Held::Occupant;
    const OccupantKind* kind = nullptr;  // an occupant's
    int value = 0;
    // One of the model's occupants: an occupant whose number is 0 removes itself in the first
    // second of play, before any drop can reach it, so it never stands in the hero's way; the key
    // has no number and stays.
    bool met() const { return kind && (value != 0 || kind->source == OccupantKind::KeyFlag); }
};

std::vector<Child> Children(const FloorDef& d) {
    using H = Layout::Held;
    std::vector<Child> out;
    for (const auto& p : OccupantKinds::Placements(d).occupants)
        if (p.kind)
            out.push_back({H::Occupant, p.kind, p.value});
    for (int i = 0; i < (d.levelBonusChest ? 3 : 0); ++i) out.push_back({H::BonusChest});
    for (int i = 0; i < (d.levelBonusPrincess ? 3 : 0); ++i) out.push_back({H::BonusPrincess});
    for (int i = 0; i < d.princess + d.chest; ++i) out.push_back({H::Goal});
    if (d.locked)
        out.push_back({H::Gate});
    if (d.key)
        out.push_back({H::Occupant, &OccupantKinds::Of(OccupantKind::KeyFlag), 0});
    return out;
}

std::vector<Layout::Held> HeldBy(const std::vector<Child>& children) {
    std::vector<Layout::Held> held;
    for (const Child& k : children) held.push_back(k.held);
    return held;
}

// Where each thing on a floor stands, from the floor's middle, by the row the game's floor takes
// (Layout::RowFor); a floor with no row leaves things in the middle.
std::vector<float> Slots(const std::vector<Child>& children) {
    const std::vector<Layout::Held> held = HeldBy(children);
    const Layout::SlotRow* row = Layout::RowFor(held.data(), held.size());
    std::vector<float> x(children.size(), 0.0f);
    if (row)
        for (size_t k = 0; k < children.size() && k < row->n; ++k) x[k] = row->at[k].x;
    return x;
}

// Hero's number after a count of y onto x: a count that ends at or below 0 leaves him at 0.
float Counted(float x, int y) {
    const float z = x + static_cast<float>(y);
    return z > 0.0f ? z : 0.0f;
}

// Over a const State only the questions are instantiated.
template <class S>
class Rules {
public:
    Rules(const Level& level, S& state) : l(level), s(state) {}

    bool Movable(int f) const {
        const auto& floor = l.floors[static_cast<size_t>(f)];
        return floor.tower > 0 && s.at[static_cast<size_t>(f)] == floor.tower;
    }
    size_t Remaining(int f) const {
        return l.floors[static_cast<size_t>(f)].occupants.size() - s.taken[static_cast<size_t>(f)];
    }
    const Occupant* Front(int f) const {
        const auto& floor = l.floors[static_cast<size_t>(f)];
        size_t t = s.taken[static_cast<size_t>(f)];
        return t < floor.occupants.size() ? &floor.occupants[t] : nullptr;
    }
    bool GateStands(int f) const {
        return l.floors[static_cast<size_t>(f)].gate && !s.gateGone[static_cast<size_t>(f)];
    }
    bool KeyStands(int f) const {
        const Occupant* last = Remaining(f) ? &l.floors[static_cast<size_t>(f)].occupants.back() : nullptr;
        return last && last->kind->source == OccupantKind::KeyFlag;
    }

    // Nothing on the floor but its drop point (and perhaps the hero).
    bool Bare(int f) const {
        const auto& floor = l.floors[static_cast<size_t>(f)];
        return Remaining(f) == 0 && floor.goals == 0 && floor.chests == 0 && !GateStands(f) &&
               s.weaponFloor != f;
    }

    int EnemiesLeft(int tower) const {
        int n = 0;
        for (int f : l.towers[static_cast<size_t>(tower)]) {
            const auto& floor = l.floors[static_cast<size_t>(f)];
            for (size_t i = s.taken[static_cast<size_t>(f)]; i < floor.occupants.size(); ++i)
                n += floor.occupants[i].kind->holdsNextTower;
        }
        return n;
    }

    Point OriginOf(int f) const {
        const Geometry& g = l.geometry;
        int tower = s.at[static_cast<size_t>(f)];
        const auto& list = s.towers[static_cast<size_t>(tower)];
        int k = 0;
        while (k < static_cast<int>(list.size()) && list[static_cast<size_t>(k)] != f) ++k;
        if (l.sideBySide)
            return {g.towerGap * static_cast<float>(tower), g.floorHeight * static_cast<float>(k)};
        return {l.rowShift[static_cast<size_t>(tower)] + g.roomWidth * static_cast<float>(k),
                g.floorHeight * static_cast<float>(tower)};
    }

    Point PointOf(int f) const {
        const Geometry& g = l.geometry;
        const bool moved = s.at[static_cast<size_t>(f)] != l.floors[static_cast<size_t>(f)].tower;
        const float sx = moved ? g.movedScaleX : g.floorScaleX;
        const float sy = moved ? g.movedScaleY : g.floorScaleY;
        const Point o = OriginOf(f);
        return {o.x + g.pointX * sx, o.y + g.pointY * sy};
    }

    // The floor whose open point is nearest to where he is let go: -1 for the start point or for
    // no point in reach.
    int Land(Point at, Point* landedAt, bool* reached) const {
        const Geometry& g = l.geometry;
        // The start point comes first and wins ties.
        auto squared = [&](Point p) { return (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y); };
        float best = squared({g.startX, g.startY});
        int nearest = -1;
        *landedAt = {g.startX, g.startY};
        // A tower takes drops once the tower before it has no enemy left; a point that moved with its
        // floor still follows the rule of the tower it was built on. A locked floor's gate, last on
        // the floor, closes it.
        // (The tower before each is asked once for all its floors.)
        std::vector<uint8_t> shut(l.towers.size(), 0);
        for (size_t t = 1; t < l.towers.size(); ++t) shut[t] = EnemiesLeft(static_cast<int>(t) - 1) > 0;
        for (size_t f = 0; f < l.floors.size(); ++f) {
            if (shut[static_cast<size_t>(l.floors[f].tower)] ||
                (l.sideBySide && GateStands(static_cast<int>(f)) && !KeyStands(static_cast<int>(f))))
                continue;
            Point p = PointOf(static_cast<int>(f));
            float d = squared(p);
            if (d < best) {
                best = d;
                nearest = static_cast<int>(f);
                *landedAt = p;
            }
        }
        *reached = std::hypot(landedAt->x - at.x, landedAt->y - at.y) <= g.snapRange;
        return *reached ? nearest : -1;
    }

    // Emptied floors go over to the tower before theirs, one tower's floors in its order; the last
    // floor a tower has left never goes. The first that leaves a tower still holding two floors
    // may take the bonus weapon with it.
    void MoveOver() {
        if (!l.sideBySide)
            return;
        for (size_t t = 1; t < l.towers.size(); ++t) {
            for (int f : l.towers[t]) {
                if (!Movable(f) || f == s.heroFloor || !Bare(f))
                    continue;
                if (Staying(static_cast<int>(t)) < 2)
                    break;
                auto& from = s.towers[t];
                auto slot = std::find(from.begin(), from.end(), f);
                const auto k = static_cast<int8_t>(slot - from.begin());
                if (s.sinking[t] < 0 || k < s.sinking[t])
                    s.sinking[t] = k;
                from.erase(slot);
                s.towers[t - 1].push_back(f);
                s.at[static_cast<size_t>(f)] = static_cast<int8_t>(t - 1);
                if (l.bonusWeapon() && !s.weaponPlaced && Staying(static_cast<int>(t)) >= 2) {
                    s.weaponPlaced = true;
                    s.weaponFloor = f;
                }
            }
        }
    }

    int Staying(int tower) const {
        int n = 0;
        for (int f : l.towers[static_cast<size_t>(tower)]) n += Movable(f);
        return n;
    }

    // One meeting with the floor's first occupant, by its kind's rule. No multiplication is still
    // counting: the hero waits for every count before the next drop.
    void Fight(int f) {
        const Occupant& o = *Front(f);
        const float x = s.hero;
        const Meeting m = o.kind->meet(x, o.value, true);
        s.hero = m.After(x, o.value);
        if (!m.Takes(x, o.value))
            return;
        ++s.taken[static_cast<size_t>(f)];
        if (m.act != Meeting::TakeKey) {
            --s.counted;
            return;
        }
        // A key removes the last gate of its tower, if it is that tower's last key.
        int tower = l.floors[static_cast<size_t>(f)].tower;
        if (l.lastKey[static_cast<size_t>(tower)] == f && l.lastGate[static_cast<size_t>(tower)] >= 0)
            s.gateGone[static_cast<size_t>(l.lastGate[static_cast<size_t>(tower)])] = 1;
    }

    void Judge() {
        if (s.status != Status::Playing)
            return;
        if (s.hero == 0.0f) {
            s.status = Status::Lost;
            return;
        }
        if (l.goalFloor >= 0) {
            // Won when he shares the goal's floor with nothing else on it.
            const int g = l.goalFloor;
            const auto& floor = l.floors[static_cast<size_t>(g)];
            if (s.heroFloor == g && s.hero > 0.0f && floor.goals == 1 && floor.chests == 0 &&
                Remaining(g) == 0 && !GateStands(g) && s.weaponFloor != g)
                s.status = Status::Won;
        } else if (l.boss != 0) {
            // The boss comes for him once the last occupant is gone; he is free for a moment
            // before that, so his number after the drop is the one he meets the boss with.
            if (s.counted == 0)
                s.status = s.hero > static_cast<float>(l.boss) ? Status::Won : Status::Lost;
        } else if (l.chestLevel()) {
            if (s.opened == l.chestsTotal)
                s.status = Status::Won;
        } else if (s.counted == 0) {
            s.status = Status::Won;
        }
    }

    DropResult Drop(RuleModel::Drop d) {
        DropResult r;
        int target = FloorAt(s, d.tower, d.floor);
        if (s.status != Status::Playing || target < 0) {
            r.valid = false;
            return r;
        }
        const Geometry& g = l.geometry;
        Point point = PointOf(target);
        const int sinkFrom = s.sinking[static_cast<size_t>(d.tower)];
        if (l.sideBySide && sinkFrom >= 0 && d.floor >= sinkFrom)
            point.y += g.sinkLag;
        if (l.onScreen) {
            // The finger presses on the hero's body and lets go where his feet go onto the point.
            Point feet = HeroFeet(l, s);
            if (s.walking)
                feet.x = s.walkX - g.walkBack + g.walkPress;
            r.reach = Sees(l, s.view, {feet.x, feet.y + g.grip}, {point.x, point.y + g.grip});
            if (r.reach != Reach::Yes) {
                r.valid = false;
                return r;
            }
        }
        Point release = point;
        if (s.walking)
            release.x = s.walkX;
        std::fill(s.sinking.begin(), s.sinking.end(), static_cast<int8_t>(-1));
        const Pose before = s.view;
        const int left = s.heroFloor;
        s.heroFloor = -1;
        s.walking = false;
        Point landedAt{};
        bool reached = true;
        int landed = Land(release, &landedAt, &reached);
        // Let go out of reach of every point, he is put back on the floor he left.
        const bool putBack = !reached && left >= 0;
        if (putBack) {
            landed = left;
            landedAt = PointOf(left);
        }
        s.heroFloor = landed;
        r.landed = landed >= 0;

        // The floor he left, and any other emptied floor, goes over once he is let go.
        MoveOver();

        bool counting = false, met = false;
        if (landed >= 0) {
            const auto& floor = l.floors[static_cast<size_t>(landed)];
            s.heroDx = landedAt.x - OriginOf(landed).x;
            const float dx = landedAt.x - g.startX, dy = landedAt.y - g.startY;
            const bool walk = !putBack && l.chestsTotal >= 2 && dx * dx + dy * dy >= 1e-10f;
            auto& open = s.chestsOpen[static_cast<size_t>(landed)];
            if (walk && !open && floor.chests > 0) {
                open = 1;
                s.opened += floor.chests;
                ChestsCounted(landed);
            }
            if (Movable(landed) && Front(landed)) {
                // The view settles on him while he fights; with every camera of the level off
                // afterwards, it stays there.
                s.view = Rest(l, s, HeroFeet(l, s));
                counting = Front(landed)->kind->counted;
                r.fought = met = true;
                // He walks up to what he meets, sent there again for as long as it stands: an
                // enemy outlasts a chest walk, an obstacle or a key is gone before the walk ends.
                if (!walk || Front(landed)->kind->removal == OccupantKind::Falls)
                    s.heroDx = floor.meetX[s.taken[static_cast<size_t>(landed)]];
                Fight(landed);
            }
            if (s.weaponFloor == landed) {
                s.hero = Counted(s.hero, s.weaponValue);
                s.weaponFloor = -1;
                r.fought = counting = true;
            }
            // A drop that starts no count frees him before his walk is back.
            if (walk && !counting) {
                s.walking = true;
                s.walkX = landedAt.x + g.walkBack;
            }
        }
        MoveOver();
        // A fight, a pick-up or a walk holds him until the floors have come to rest.
        if (r.fought || s.walking ||
            (landed >= 0 && l.chestsTotal >= 2 && s.status == Status::Playing &&
             (landedAt.x != g.startX || landedAt.y != g.startY)))
            std::fill(s.sinking.begin(), s.sinking.end(), static_cast<int8_t>(-1));
        Judge();
        if (s.status != Status::Playing) {
            s.walking = false;
            return r;
        }
        // A tower's camera goes off when he has met the last occupant of its last floor.
        HandOver(l, s);
        if (met && l.sideBySide && Movable(landed) && Remaining(landed) == 0 &&
            Staying(l.floors[static_cast<size_t>(landed)].tower) == 1)
            s.camOff[static_cast<size_t>(l.floors[static_cast<size_t>(landed)].tower)] = 1;
        s.view = Rest(l, s, HeroFeet(l, s));
        // A player waits for the view to rest: one that follows his chest walk, or that moves at
        // all after the drop, rests only after the walk and any sinking floors are done.
        if (s.walking) {
            Point far = HeroFeet(l, s);
            far.x += g.walkOut;
            if (!(Rest(l, s, far) == s.view))
                s.walking = false;
        }
        if (!(s.view == before))
            std::fill(s.sinking.begin(), s.sinking.end(), static_cast<int8_t>(-1));
        return r;
    }

    // The tower counts the chests opened on its floors and switches its camera off when the
    // count reaches three for each floor it has left.
    void ChestsCounted(int f) {
        if (!l.sideBySide)
            return;
        const int tower = l.floors[static_cast<size_t>(f)].tower;
        auto& seen = s.chestsSeen[static_cast<size_t>(tower)];
        for (int i = 0; i < l.floors[static_cast<size_t>(f)].chests; ++i)
            if (++seen == 3 * Staying(tower))
                s.camOff[static_cast<size_t>(tower)] = 1;
    }

private:
    const Level& l;
    S& s;
};

}  // namespace

std::vector<Layout::Held> Held(const Tower::Floor& floor) {
    return HeldBy(Children(floor));
}

long long Level::WeaponValueCount() const {
    // Drawn from min up to max - 1; bounds that hold none give min.
    const long long span = static_cast<long long>(weaponMax) - weaponMin;
    return bonusWeapon() && span > 1 ? span : 1;
}

int Level::WeaponValue(long long i) const {
    return bonusWeapon() ? static_cast<int>(weaponMin + i) : 0;
}

std::vector<int> Level::WeaponValues() const {
    std::vector<int> values;
    for (long long i = 0; i < WeaponValueCount(); ++i) values.push_back(WeaponValue(i));
    return values;
}

Level Build(const LevelDefinition& d, const Geometry& geometry, Screen screen, bool onScreen) {
    Level l;
    l.screen = screen;
    l.onScreen = onScreen;
    l.name = d.name;
    l.hero = static_cast<float>(d.playerHP);
    l.sideBySide = d.canDestroy;
    l.weaponMin = d.weaponValueMin;
    l.weaponMax = d.weaponValueMax;
    if (d.boss.HP != 0 && d.boss.bossPrefab >= LevelController::Boss::Bunny &&
        d.boss.bossPrefab <= LevelController::Boss::SnackeGuy)
        l.boss = d.boss.HP;
    l.geometry = geometry;
    for (size_t t = 0; t < d.towers.size(); ++t) {
        const auto& tower = d.towers[t];
        l.towers.emplace_back();
        l.lastKey.push_back(-1);
        l.lastGate.push_back(-1);
        const size_t n = tower.floorsList.size();
        l.rowShift.push_back(n == 3 ? -geometry.roomWidth : n == 2 ? -geometry.pairShift : 0.0f);
        for (size_t k = 0; k < n; ++k) {
            const auto& def = tower.floorsList[k];
            Level::Floor f;
            f.tower = static_cast<int>(t);
            f.index = static_cast<int>(k);
            {
                const std::vector<Child> children = Children(def);
                const std::vector<float> slots = Slots(children);
                for (size_t c = 0; c < children.size(); ++c)
                    if (children[c].met()) {
                        f.occupants.push_back({children[c].kind, children[c].value});
                        f.meetX.push_back(slots[c] - children[c].kind->walkUp);
                    }
            }
            for (auto& o : f.occupants) l.counted += o.kind->counted;
            f.chests = (def.levelBonusChest ? 3 : 0) + (def.levelBonusPrincess ? 3 : 0);
            f.goals = (def.princess ? 1 : 0) + (def.chest ? 1 : 0);
            f.gate = def.locked;
            const int id = static_cast<int>(l.floors.size());
            if (def.key)
                l.lastKey[t] = id;
            if (def.locked)
                l.lastGate[t] = id;
            if (f.goals > 0 && l.goalFloor < 0)
                l.goalFloor = id;
            l.chestsTotal += f.chests;
            l.towers[t].push_back(id);
            l.floors.push_back(std::move(f));
        }
    }
    if (!l.sideBySide)
        l.stackView = StackView(l, Start(l));
    return l;
}

State Start(const Level& level, int weaponValue) {
    State s;
    s.hero = level.hero;
    const size_t n = level.floors.size();
    s.taken.assign(n, 0);
    s.chestsOpen.assign(n, 0);
    s.gateGone.assign(n, 0);
    s.at.resize(n);
    for (size_t f = 0; f < n; ++f) s.at[f] = static_cast<int8_t>(level.floors[f].tower);
    s.towers = level.towers;
    s.sinking.assign(level.towers.size(), -1);
    s.counted = level.counted;
    s.weaponValue = weaponValue;
    s.heroDx = level.geometry.pointX * level.geometry.floorScaleX;
    s.camOff.assign(level.towers.size(), 0);
    s.chestsSeen.assign(level.towers.size(), 0);
    // A tower whose key is missing loses its gate in the first frame.
    for (size_t t = 0; t < level.towers.size(); ++t)
        if (level.lastKey[t] < 0 && level.lastGate[t] >= 0)
            s.gateGone[static_cast<size_t>(level.lastGate[t])] = 1;
    Rules rules(level, s);
    rules.MoveOver();
    rules.Judge();
    std::fill(s.sinking.begin(), s.sinking.end(), static_cast<int8_t>(-1));  // settled before play
    HandOver(level, s);
    s.view = Rest(level, s, HeroFeet(level, s));
    return s;
}

int FloorAt(const State& state, int tower, int index) {
    if (tower < 0 || tower >= static_cast<int>(state.towers.size()))
        return -1;
    const auto& list = state.towers[static_cast<size_t>(tower)];
    if (index < 0 || index >= static_cast<int>(list.size()))
        return -1;
    return list[static_cast<size_t>(index)];
}

Point FloorOrigin(const Level& level, const State& state, int floor) {
    return Rules(level, state).OriginOf(floor);
}

Point DropPoint(const Level& level, const State& state, int floor) {
    return Rules(level, state).PointOf(floor);
}

int EnemiesLeft(const Level& level, const State& state, int tower) {
    return Rules(level, state).EnemiesLeft(tower);
}

int Remaining(const Level& level, const State& state, int floor) {
    return static_cast<int>(Rules(level, state).Remaining(floor));
}

DropResult Play(const Level& level, State& state, Drop drop) {
    return Rules(level, state).Drop(drop);
}

std::vector<Drop> Drops(const State& state) {
    std::vector<Drop> out;
    for (size_t t = 0; t < state.towers.size(); ++t)
        for (size_t k = 0; k < state.towers[t].size(); ++k)
            out.push_back({static_cast<int>(t), static_cast<int>(k)});
    return out;
}

std::string State::Key(bool withHero) const {
    std::string k;
    k.reserve(64 + 4 * taken.size() + 2 * towers.size() + camOff.size() + sinking.size());
    auto put = [&](const void* p, size_t n) { k.append(static_cast<const char*>(p), n); };
    if (withHero)
        put(&hero, sizeof hero);
    put(&status, sizeof status);
    put(&heroFloor, sizeof heroFloor);
    k.append(taken.begin(), taken.end());
    k.append(chestsOpen.begin(), chestsOpen.end());
    k.append(gateGone.begin(), gateGone.end());
    for (auto& t : towers) {
        for (int f : t) k.push_back(static_cast<char>(f));
        k.push_back('|');
    }
    put(&weaponFloor, sizeof weaponFloor);
    k.push_back(static_cast<char>(weaponPlaced));
    k.push_back(static_cast<char>(walking));
    k.append(sinking.begin(), sinking.end());
    if (walking)
        put(&walkX, sizeof walkX);
    put(&heroDx, sizeof heroDx);
    k.append(camOff.begin(), camOff.end());
    k.append(chestsSeen.begin(), chestsSeen.end());
    put(&view.x, sizeof view.x);  // field by field: no padding bytes in a key
    put(&view.y, sizeof view.y);
    put(&view.size, sizeof view.size);
    k.push_back(static_cast<char>(view.keeper));
    return k;
}

std::string Why(Reach reach, Drop drop) {
    const std::string floor = "floor " + DropList::Format(drop) + " is ";
    switch (reach) {
        case Reach::HeroUnderInterface:
            return "the hero is under the interface";
        case Reach::HeroOffScreen:
            return "the hero is off screen";
        case Reach::FloorUnderInterface:
            return floor + "under the interface";
        case Reach::FloorOffScreen:
            return floor + "off screen";
        default:
            return "";
    }
}

const char* StatusName(Status status) {
    switch (status) {
        case Status::Won:
            return "win";
        case Status::Lost:
            return "lose";
        default:
            return "timeout";
    }
}

}  // namespace RuleModel
