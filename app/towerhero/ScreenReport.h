#pragma once
// Where things are on screen, written by the window for whoever drives it from outside (the
// window tests): the hero's body and whether he can be picked up, every floor by tower and floor
// (the drop lists' numbering) at the spot where his body is when he stands there, so that letting
// him go there puts him on that floor, the tutorial hand's box while it shows, and every interface
// element with its text, as game/match/ScreenReading reads them. Positions are window pixels
// with the origin top-left. The file is replaced whole after a frame that changed what it says
// (game time alone: every quarter second); only tests ask for it.

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "game/match/ScreenReading.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace ScreenReport {

namespace detail {

inline long Pixel(float v) {
    return std::lround(v);
}

inline nlohmann::ordered_json At(const ScreenReading::Point& p) {
    nlohmann::ordered_json out;
    out["x"] = Pixel(p.x);
    out["y"] = Pixel(p.y);
    out["reachable"] = p.reachable;
    return out;
}

}  // namespace detail

inline nlohmann::ordered_json Report(World& world) {
    using detail::Pixel;
    nlohmann::ordered_json r;
    r["scene"] = world.activeSceneName();
    r["time"] = std::round(world.time() * 100.0) / 100.0;
    r["screen"] = {world.screenWidth(), world.screenHeight()};
    r["freeTop"] = Pixel(ScreenReading::FreeTop(world));
    if (auto hero = ScreenReading::FindHero(world)) {
        nlohmann::ordered_json h = detail::At(hero->at);
        h["free"] = hero->ready;
        r["hero"] = std::move(h);
    }
    r["floors"] = nlohmann::ordered_json::array();
    for (const ScreenReading::Floor& f : ScreenReading::Floors(world)) {
        nlohmann::ordered_json e;
        e["tower"] = f.tower;
        e["floor"] = f.floor;
        e.update(detail::At(f.at));
        e["open"] = f.open;
        r["floors"].push_back(std::move(e));
    }
    if (auto hand = ScreenReading::TutorialHand(world)) {
        nlohmann::ordered_json e;
        e["x"] = Pixel(hand->x);
        e["y"] = Pixel(hand->y);
        e["w"] = Pixel(hand->w);
        e["h"] = Pixel(hand->h);
        if (hand->tip)
            e["tip"] = {Pixel(hand->tip->x), Pixel(hand->tip->y)};
        r["tutorialHand"] = std::move(e);
    }
    r["interface"] = nlohmann::ordered_json::array();
    for (const ScreenReading::Element& el : ScreenReading::Interface(world)) {
        nlohmann::ordered_json e;
        e["name"] = el.name;
        e["x"] = Pixel(el.x);
        e["y"] = Pixel(el.y);
        e["w"] = Pixel(el.w);
        e["h"] = Pixel(el.h);
        if (el.button) {
            e["button"] = true;
            e["interactable"] = el.interactable;
        }
        if (el.text)
            e["text"] = *el.text;
        r["interface"].push_back(std::move(e));
    }
    return r;
}

inline std::string Describe(World& world) {
    return Report(world).dump();
}

// Writes the report to `path` when it differs from the last one written.
class Writer {
public:
    explicit Writer(std::string path) : path_(std::move(path)) {}
    // Game time alone moving on rewrites the file only every quarter second: enough for a
    // reader waiting on it, without a write (and a flush to disk) in every frame.
    void Frame(World& world) {
        nlohmann::ordered_json now = Report(world);
        const double time = now["time"].get<double>();
        now.erase("time");
        std::string rest = now.dump();
        if (written_ && rest == last_ && time - lastTime_ < kTimeStep && time >= lastTime_)
            return;
        now["time"] = time;
        FileUtil::WriteAtomic(path_, now.dump());
        written_ = true;
        last_ = std::move(rest);
        lastTime_ = time;
    }
    static constexpr double kTimeStep = 0.25;

private:
    std::string path_, last_;
    double lastTime_ = 0;
    bool written_ = false;
};

}  // namespace ScreenReport
