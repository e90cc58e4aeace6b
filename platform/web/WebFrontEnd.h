#pragma once
// The page around a world: the canvas at the device's pixel ratio, which the game fills whole
// (platform/ScreenFit.h says where things go), touch and mouse as pointer events, frames on the browser's
// animation clock, a hidden tab pausing the game (which saves) and the data folder written to
// the browser's storage, a visible one resuming. The page's test hooks (window.towerhero) are
// registered here by name by the game that runs in it.
//
//   static World world(options);
//   world.RequestScene("Splash");
//   WebFrontEnd::AddHook("state", [](const nlohmann::json&) { return nlohmann::json{...}; });
//   WebFrontEnd::Run(world, assetsDir);  // returns at once; the browser calls the frames

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class World;
class SdlOverlay;

namespace WebFrontEnd {

// `beforeDraw` runs in every frame after the world's and before it is drawn.
void Run(World& world, const std::string& assetsDir,
         std::function<void(World&, SdlOverlay&)> beforeDraw = {});

// A page hook: the page calls it by name with its arguments (a JSON array) and gets its answer
// back as JSON. A hook that throws answers null (and the reason goes to the log).
using Hook = std::function<nlohmann::json(const nlohmann::json& args)>;
void AddHook(const std::string& name, Hook hook);

// A point of the world's screen (the canvas, origin top-left) in the page's CSS pixels: {x, y};
// null when it lies off the canvas.
nlohmann::json PagePoint(float x, float y);

}  // namespace WebFrontEnd
