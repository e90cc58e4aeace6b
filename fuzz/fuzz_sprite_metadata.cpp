// The root element of a sprite file: sizes, pivot and box as numbers the drawing can use, each
// finite and bounded whatever the file says.
#include <cmath>

#include "fuzz/FuzzTarget.h"
#include "platform/SpriteInfo.h"

namespace {
bool Usable(float v) {
    return std::isfinite(v) && std::fabs(v) <= 100000.0f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    SpriteInfo info = SpriteInfo::Parse(std::string(fuzz::Text(data, size)));
    fuzz::Require(Usable(info.pixels.x) && Usable(info.pixels.y) && info.pixels.x > 0 && info.pixels.y > 0,
                  "a size above zero and bounded");
    fuzz::Require(Usable(info.pivot.x) && Usable(info.pivot.y), "a finite pivot");
    fuzz::Require(Usable(info.boxAt.x) && Usable(info.boxAt.y) && Usable(info.boxSize.x) &&
                      Usable(info.boxSize.y) && info.boxSize.x >= 0 && info.boxSize.y >= 0,
                  "a usable box");
    return 0;
}
