#pragma once
// Renders a world without a window or a display: a software renderer drawing into a memory
// surface, for screenshots, pixel tests and benchmarks.
//
//   SdlOffscreen shot(1080, 1920);
//   shot.Render(*world);            // sets the world's screen to 1080 x 1920 first
//   shot.SavePng("menu.png");

#include <cstdint>
#include <memory>
#include <string>

class World;
class SdlOverlay;
class SdlRenderer;

class SdlOffscreen {
public:
    struct Rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    // Throws std::runtime_error when the surface or renderer cannot be made, or no font is found.
    SdlOffscreen(int width, int height, const std::string& assetsDir = {});
    ~SdlOffscreen();
    SdlOffscreen(const SdlOffscreen&) = delete;
    SdlOffscreen& operator=(const SdlOffscreen&) = delete;

    void Render(World& world, const SdlOverlay* overlay = nullptr);
    // False (and the reason logged) when the file cannot be written.
    bool SavePng(const std::string& path) const;
    // Pixel at (x, y), origin top-left as in the image file.
    Rgba PixelAt(int x, int y) const;
    int width() const;
    int height() const;
    SdlRenderer& renderer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
