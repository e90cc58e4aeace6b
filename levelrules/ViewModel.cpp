/*
 * Works out where the camera comes to rest for a given rule state, and whether a finger could then
 * reach the hero and the floor he is dropped on. NextTower picks the tower that matters next, and
 * both the camera hand-over and the framing depend on it. HandOver records the cameras it switches
 * off in the state, and Rest picks the live camera from those flags, so a hand-over shows only in
 * a Rest that follows it. Sees then judges two points against the pose it is given.
 */
#include "levelrules/ViewModel.h"

#include <algorithm>

#include "game/battlefield/Layout.h"
#include "game/match/PlayView.h"

namespace RuleModel {

namespace {

using PlayView::Area;

constexpr Area kNothing{0, 0, -1, -1};

// The phone's screen as the game's one rule of where things go sees it: no notch modelled.
ScreenFit Fit(const Screen& screen) {
    return {screen.width, screen.height, {}};
}

// The floor's origin is the middle of its room, so half the size goes to each side.
Area Room(const Level& l, const State& s, int f) {
    const Point o = FloorOrigin(l, s, f);
    const float hw = l.geometry.roomW * 0.5f, hh = l.geometry.roomH * 0.5f;
    return {o.x - hw, o.y - hh, o.x + hw, o.y + hh};
}

// The feet are the middle of the bottom edge: a hero 2 wide and 3 high at (5, 1) covers x 4 to 6
// and y 1 to 4.
Area Body(const Level& l, Point feet) {
    const float hw = l.geometry.heroW * 0.5f;
    return {feet.x - hw, feet.y, feet.x + hw, feet.y + l.geometry.heroH};
}

// What the keeper must keep in view of a tower: its floors. The boss never waits for a drop.
Area TowerBox(const Level& l, const State& s, int tower) {
    Area box = kNothing;
    // NextTower's -1 and kBossTower both end here, which leaves only the hero's body to frame.
    if (tower < 0 || tower >= static_cast<int>(s.towers.size()))
        return box;
    for (int f : s.towers[static_cast<size_t>(tower)]) box = box.Union(Room(l, s, f));
    return box;
}

Area Seen(const Level& l, const Pose& p) {
    return PlayView::WorldArea({p.x, p.y}, p.size, Fit(l.screen));
}

float TowerCamSize(const Screen& screen) {
    return Layout::TowerCamSize(Fit(screen));
}

// The camera the level's own rules make live, if any.
bool LevelCamera(const Level& l, const State& s, Pose* out) {
    if (!l.sideBySide) {
        *out = l.stackView;
        return true;
    }
    for (size_t t = 0; t < s.camOff.size(); ++t) {
        if (s.camOff[t])
            continue;
        // Priorities fall by tower order: the first camera still on leads.
        const float x = l.geometry.towerGap * static_cast<float>(t) +
                        (t == 0 ? l.geometry.homeCamX : l.geometry.towerCamX);
        *out = {x, l.geometry.towerCamY, TowerCamSize(l.screen), false};
        return true;
    }
    // `out` is left unset here, so the caller must check the result before using it.
    return false;
}

Area Need(const Level& l, const State& s, Point feet) {
    return Body(l, feet).Union(TowerBox(l, s, NextTower(l, s)));
}

}  // namespace

int NextTower(const Level& l, const State& s) {
    // Tower 0 is skipped: enemies there never make it the next tower.
    for (size_t t = 1; t < l.towers.size(); ++t)
        if (EnemiesLeft(l, s, static_cast<int>(t)) > 0)
            return static_cast<int>(t);
    if (l.goalFloor >= 0)
        return s.at[static_cast<size_t>(l.goalFloor)];
    // Gives the lowest tower index among the matching floors, whatever their order: matches on
    // towers 3, 1 and 2 give 1, and no match gives -1.
    auto first = [&](auto holds) {
        int best = -1;
        for (size_t f = 0; f < l.floors.size(); ++f)
            if (holds(static_cast<int>(f)) && (best < 0 || s.at[f] < best))
                best = s.at[f];
        return best;
    };
    // A chest level ends here even with -1, so neither occupants nor the boss are considered once
    // its chests are open.
    if (l.chestLevel())
        return first([&](int f) {
            return l.floors[static_cast<size_t>(f)].chests > 0 && !s.chestsOpen[static_cast<size_t>(f)];
        });
    const int needed = first([&](int f) {
        const auto& floor = l.floors[static_cast<size_t>(f)];
        // `taken` is where the remaining occupants begin: with 2 of 3 taken, only index 2 is
        // checked.
        for (size_t i = s.taken[static_cast<size_t>(f)]; i < floor.occupants.size(); ++i)
            if (floor.occupants[i].kind->counted)
                return true;
        return false;
    });
    if (needed >= 0)
        return needed;
    return l.boss != 0 ? kBossTower : -1;
}

Point HeroFeet(const Level& l, const State& s) {
    if (s.heroFloor < 0)
        return {l.geometry.startX, l.geometry.startY};
    const Point o = FloorOrigin(l, s, s.heroFloor);
    return {o.x + s.heroDx, DropPoint(l, s, s.heroFloor).y};
}

void HandOver(const Level& l, State& s) {
    if (!l.sideBySide)
        return;
    const int next = NextTower(l, s);
    for (size_t t = 1; t < s.camOff.size(); ++t) {
        // With 3 as the next tower, cameras 1 and 2 go off if no enemy is left there, and 0 goes
        // with 1. kBossTower lies past them all, while -1 switches none off.
        if ((s.camOff[t] && (t != 1 || s.camOff[0])) || EnemiesLeft(l, s, static_cast<int>(t)) > 0 ||
            next <= static_cast<int>(t))
            continue;
        s.camOff[t] = 1;
        if (t == 1)
            s.camOff[0] = 1;
    }
}

Pose StackView(const Level& l, const State& s) {
    Area box = kNothing;
    for (size_t t = 0; t < s.towers.size(); ++t) box = box.Union(TowerBox(l, s, static_cast<int>(t)));
    box = box.Union(Body(l, HeroFeet(l, s)));
    const PlayView::Framing f =
        PlayView::Frame(box.Grown(l.geometry.keeperMargin), l.geometry.stackCamSize, Fit(l.screen));
    return {f.centre.x, f.centre.y, f.size, false};
}

Pose Rest(const Level& l, const State& s, Point feet) {
    Pose level;
    const bool has = LevelCamera(l, s, &level);
    // With every camera of the level off, the view stays where it was unless it must move.
    const Pose base = has ? level : s.view;
    Area need = Need(l, s, feet);
    if (need.empty())
        return base;
    need = need.Grown(l.geometry.keeperMargin);
    // The keeper counts a view fitted to exactly this box as showing it.
    if (Seen(l, base).Grown(Layout::kKeeperSlack).Contains(need))
        return base;
    const PlayView::Framing f = PlayView::Frame(need, base.size, Fit(l.screen));
    // True marks a view framed by the keeper.
    return {f.centre.x, f.centre.y, f.size, true};
}

Reach Sees(const Level& l, const Pose& pose, Point press, Point release) {
    const Area free = Seen(l, pose);
    const Area screen = PlayView::WorldOnScreen({pose.x, pose.y}, pose.size, Fit(l.screen));
    auto where = [&](Point p, Reach under, Reach off) {
        if (free.Contains(Vector2(p.x, p.y)))
            return Reach::Yes;
        return screen.Contains(Vector2(p.x, p.y)) ? under : off;
    };
    // The press is judged first, so an unreachable hero hides any trouble with the release point.
    const Reach hero = where(press, Reach::HeroUnderInterface, Reach::HeroOffScreen);
    if (hero != Reach::Yes)
        return hero;
    return where(release, Reach::FloorUnderInterface, Reach::FloorOffScreen);
}

}  // namespace RuleModel
