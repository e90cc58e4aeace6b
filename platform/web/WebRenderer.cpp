#include "platform/web/WebRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/sdl/DrawWalk.h"
#include "platform/web/WebBridge.h"

namespace {

WebBridge::Align ToAlign(TextAlign a) {
    return a == TextAlign::Left    ? WebBridge::Align::Left
           : a == TextAlign::Right ? WebBridge::Align::Right
                                   : WebBridge::Align::Center;
}

}  // namespace

// The page's canvas as the walk's target: every call goes straight to the page, which keeps no
// frame of its own to compare with.
struct WebRenderer::Impl : DrawTarget {
    struct Loaded {
        int id = 0;  // the page's name for the picture
        SpriteInfo info;
    };
    std::map<std::string, Loaded> sprites;
    SpriteInfo none;
    std::vector<DrawRect> clips;
    DrawWalk walk;

    explicit Impl(const std::string& assetsDir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        int id = 1;
        for (const auto& e : fs::directory_iterator(FileUtil::Join(assetsDir, "sprites"), ec)) {
            if (e.path().extension() != ".svg")
                continue;
            auto text = FileUtil::ReadText(e.path().string());
            if (!text)
                continue;
            SpriteInfo info = SpriteInfo::Parse(*text);
            if (!info.found)
                continue;
            WebBridge::SpriteLoad(id, *text);
            sprites.emplace(e.path().stem().string(), Loaded{id++, info});
        }
    }

    const SpriteInfo& Lookup(const std::string& sprite) override {
        auto it = sprites.find(sprite);
        return it == sprites.end() ? none : it->second.info;
    }

    bool Sprite(const std::string& sprite, Use, const DrawRect& d, Color c, float ccwDegrees, DrawPoint pivot,
                bool flip, float fill) override {
        auto it = sprites.find(sprite);
        if (it == sprites.end())
            return false;
        WebBridge::CanvasSprite(it->second.id, d.x, d.y, d.w, d.h, ccwDegrees, pivot.x, pivot.y, flip, c.r,
                                c.g, c.b, c.a, fill);
        return true;
    }

    void Fill(const DrawRect& r, Color c) override {
        WebBridge::CanvasFill(r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a);
    }
    void FillTurned(const DrawRect& r, Color c, float ccwDegrees) override {
        WebBridge::CanvasFillTurned(r.x + r.w / 2, r.y + r.h / 2, r.w, r.h, ccwDegrees, c.r, c.g, c.b, c.a);
    }

    // Text at whole pixel sizes, as the window rasterises it, so both measure lines alike.
    bool Text(const std::string& s, float px, float wrap, bool outline, Color c, DrawPoint at,
              TextAlign align) override {
        WebBridge::CanvasText(s, std::round(px), wrap, outline, c.r, c.g, c.b, c.a, at.x, at.y,
                              ToAlign(align));
        return true;
    }
    float LineWidth(const std::string& s, int px) override {
        return WebBridge::TextWidth(s, static_cast<float>(px));
    }
    float WidestWord(const std::string& s, int px) override {
        float widest = 0;
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.find_first_of(" \n", start);
            if (end == std::string::npos)
                end = s.size();
            if (end > start)
                widest = std::max(widest, LineWidth(s.substr(start, end - start), px));
            start = end + 1;
        }
        return widest;
    }

    void PushClip(const DrawRect& area) override {
        DrawRect r = area;
        if (!clips.empty()) {
            const DrawRect& o = clips.back();
            float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
            float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
            r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        clips.push_back(r);
        WebBridge::CanvasClip(r.x, r.y, r.w, r.h);
    }
    void PopClip() override {
        clips.pop_back();
        WebBridge::CanvasUnclip();
    }

    void Draw(World& world, int cw, int ch, const Viewport& v, const SdlOverlay* overlay) {
        WebBridge::CanvasBegin(cw, ch);
        clips.clear();
        walk.Draw(world, *this, cw, ch, v, overlay);
    }
};

WebRenderer::WebRenderer(const std::string& assetsDir) : impl_(std::make_unique<Impl>(assetsDir)) {}
WebRenderer::~WebRenderer() = default;

void WebRenderer::Draw(World& world, int w, int h, const Viewport& view, const SdlOverlay* overlay) {
    impl_->Draw(world, w, h, view, overlay);
}
const std::set<std::string>& WebRenderer::missingSprites() const {
    return impl_->walk.missingSprites();
}
