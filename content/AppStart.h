#pragma once
// What happens once when an application starts, before its first scene loads: the SDK's build
// settings are read from the "tovren-service" resource, so that every scene, and the SDK start-up
// of the splash, sees the final TovrenConfig::CONFIG.
//
// Every executable calls Run() once, right after it has made its World (resources are read from
// that world's assets folder, or the build's when no world exists yet) and before it loads a
// scene or plays a level. `language` is the code asked for at start (empty: the saved choice or
// the device's).

#include <string>

namespace AppStart {

void Run(const std::string& language = "");

}  // namespace AppStart
