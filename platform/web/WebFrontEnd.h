#pragma once
// The page around a world: the canvas at the device's pixel ratio with the game view
// letterboxed in it (9:16), touch and mouse as pointer events, frames on the browser's
// animation clock, a hidden tab pausing the game (which saves) and the data folder written to
// the browser's storage, a visible one resuming. Also answers the page's test hook
// (window.towerhero): the state of play and where things are on screen, in CSS pixels.
//
//   static World world(options);
//   world.RequestScene("Splash");
//   WebFrontEnd::Run(world);  // returns at once; the browser calls the frames

#include <string>

class World;

namespace WebFrontEnd {

void Run(World& world, const std::string& assetsDir);

}  // namespace WebFrontEnd
