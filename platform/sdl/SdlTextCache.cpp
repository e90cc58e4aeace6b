/*
 * Draws strings into textures and measures them through SDL_ttf, keeping fonts, textures and
 * widths in three maps so that repeated requests cost a lookup. Queries that reach a map first
 * call FollowLanguage, which empties all three when the language needs another face; that is why
 * no key holds a language. Font opens sizes on demand from the current face. A pointer returned by
 * Get stays good until a later call flushes the textures, and each flush raises generation_ so
 * that holders can notice.
 */
#include "platform/sdl/SdlTextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/Strings.h"

namespace {

void Free(SdlTextCache::Text& t) {
    if (t.fill)
        SDL_DestroyTexture(t.fill);
    if (t.outline)
        SDL_DestroyTexture(t.outline);
}

// On a failed render `w` and `h` stay untouched, so the caller's starting values stand. The
// surface is only a stepping stone and is freed whether or not the texture could be made.
SDL_Texture* Render(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int wrap, int* w,
                    int* h) {
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s =
        wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(wrap))
                 : TTF_RenderUTF8_Blended(font, text.c_str(), white);
    if (!s)
        return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    *w = s->w;
    *h = s->h;
    SDL_FreeSurface(s);
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace

std::string SdlTextCache::FindFont(const std::string& assetsDir) {
    namespace fs = std::filesystem;
    std::string tried;
    // A TH_FONT that is set but empty counts as unset; one naming a missing file is noted for the
    // error text and the search goes on.
    if (const char* env = std::getenv("TH_FONT"); env && *env) {
        if (fs::exists(env))
            return env;
        tried.append(" ").append(env);
    }
    std::error_code ec;
    fs::path fonts = fs::path(assetsDir) / "fonts";
    std::vector<std::string> own;
    // With the error code passed in, a missing fonts folder gives an empty range instead of an
    // exception.
    for (auto& e : fs::directory_iterator(fonts, ec))
        if (e.path().extension() == ".ttf")
            own.push_back(e.path().string());
    // Directory order is unspecified; sorting makes the same file win on every run.
    std::sort(own.begin(), own.end());
    if (!own.empty())
        return own.front();
    tried.append(" ").append(fonts.string()).append("/*.ttf");
    for (const char* path : {TH_DEFAULT_FONT, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (fs::exists(path))
            return path;
        tried.append(" ").append(path);
    }
    throw std::runtime_error("No font to draw text with (tried" + tried +
                             "); install the Debian package fonts-dejavu-core or set TH_FONT to a .ttf file");
}

SdlTextCache::Face SdlTextCache::FaceFor(const std::string& language, const std::string& base) {
    const char* env = std::getenv("TH_FONT");
    const bool chosen = env && *env;
    int index = language == "ja" ? 0 : language == "ko" ? 1 : language == "zh-Hans" ? 2 : -1;
    if (index >= 0 && !chosen && std::filesystem::exists(TH_CJK_FONT))
        return {TH_CJK_FONT, index};
    return {base, 0};
}

void SdlTextCache::FollowLanguage() {
    if (Strings::Current() == language_)
        return;
    language_ = Strings::Current();
    Face face = FaceFor(language_, basePath_);
    // Two languages may share a face, as those drawn from the base font do; the cached textures
    // and widths are then still right and are kept.
    if (face.path == fontPath_ && face.index == fontIndex_)
        return;
    for (auto& [_, t] : texts_) Free(t);
    texts_.clear();
    widths_.clear();
    for (auto& [_, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
    // The handles were just closed, so the map must be emptied before Font can look a size up
    // again.
    fonts_.clear();
    ++generation_;
    fontPath_ = face.path;
    fontIndex_ = face.index;
}

// fontPath_ is copied from basePath_, which relies on basePath_ being declared first. Starting
// with English and the base face matches what FaceFor gives for English, so the first query in
// another language triggers the switch.
SdlTextCache::SdlTextCache(SDL_Renderer* renderer, const std::string& assetsDir)
    : renderer_(renderer),
      basePath_(FindFont(assetsDir)),
      language_(Strings::kEnglish),
      fontPath_(basePath_) {
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    // Opening one size now makes an unreadable font fail at construction instead of at the first
    // text drawn.
    if (!Font(24))
        throw std::runtime_error("Cannot open font " + fontPath_ + ": " + TTF_GetError());
}

// Must run while the renderer and SDL_ttf are still up, since it hands textures and fonts back to
// them.
SdlTextCache::~SdlTextCache() {
    for (auto& [_, t] : texts_) Free(t);
    for (auto& [_, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
}

TTF_Font* SdlTextCache::Font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end())
        return it->second;
    TTF_Font* f = TTF_OpenFontIndex(fontPath_.c_str(), pixelSize, fontIndex_);
    // A wrapped caption reads as a block centred under its rectangle, not ragged to the left.
    if (f)
        TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    // A failed open is stored as null too, so that size isn't retried until the face changes;
    // callers must check for null.
    fonts_[pixelSize] = f;
    return f;
}

int SdlTextCache::LineWidth(const std::string& text, int pixelSize) {
    FollowLanguage();
    pixelSize = std::clamp(pixelSize, 4, 600);
    // Layout asks for the same widths every frame; shaping them again is most of a still
    // frame's cost.
    auto key = std::make_pair(text, pixelSize);
    if (auto it = widths_.find(key); it != widths_.end())
        return it->second;
    // Widths are returned by value, so dropping them invalidates nothing and generation_ stays as
    // it is.
    if (widths_.size() > 4000)
        widths_.clear();
    TTF_Font* font = Font(pixelSize);
    int w = 0, h = 0;
    if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0)
        w = 0;
    widths_[key] = w;
    return w;
}

int SdlTextCache::WidestWord(const std::string& text, int pixelSize) {
    int widest = 0;
    size_t start = 0;
    // For "ab cd" the words end at 2 and 5, and start then becomes 6, past the size, which ends
    // the loop. Neighbouring separators give end == start and are skipped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            widest = std::max(widest, LineWidth(text.substr(start, end - start), pixelSize));
        start = end + 1;
    }
    return widest;
}

int SdlTextCache::LineHeight(int pixelSize) {
    FollowLanguage();
    TTF_Font* font = Font(std::clamp(pixelSize, 4, 600));
    return font ? TTF_FontLineSkip(font) : 0;
}

int SdlTextCache::Lines(const std::string& text, int pixelSize, int wrapWidth) {
    if (text.empty())
        return 0;
    FollowLanguage();
    TTF_Font* font = Font(std::clamp(pixelSize, 4, 600));
    if (!font)
        return 0;
    // The font breaks the lines where it draws them: ask it, rather than a second copy of its rule.
    SDL_Surface* s = wrapWidth > 0 ? TTF_RenderUTF8_Solid_Wrapped(font, text.c_str(), {255, 255, 255, 255},
                                                                  static_cast<Uint32>(wrapWidth))
                                   : TTF_RenderUTF8_Solid(font, text.c_str(), {255, 255, 255, 255});
    if (!s)
        return 0;
    const int skip = std::max(1, TTF_FontLineSkip(font));
    // The first line takes the font height and each further one a skip; half a skip is added to
    // round to nearest. With height 28 and skip 30, a 58 pixel surface gives 1 + (30 + 15) / 30 =
    // 2 lines.
    const int lines = 1 + std::max(0, s->h - TTF_FontHeight(font) + skip / 2) / skip;
    SDL_FreeSurface(s);
    return lines;
}

const SdlTextCache::Text* SdlTextCache::Get(const std::string& text, int pixelSize, int wrapWidth,
                                            bool outline) {
    if (text.empty())
        return nullptr;
    FollowLanguage();
    pixelSize = std::clamp(pixelSize, 4, 600);
    auto key = std::make_tuple(text, pixelSize, wrapWidth, outline);
    if (auto it = texts_.find(key); it != texts_.end())
        return &it->second;
    // Counters and timers make new strings every frame; drop the lot now and then.
    if (texts_.size() > 1500) {
        // Flushing before the new entry is made keeps the pointer returned below valid; all
        // earlier ones die here.
        for (auto& [_, t] : texts_) Free(t);
        texts_.clear();
        ++generation_;
    }
    TTF_Font* font = Font(pixelSize);
    Text t;
    if (font) {
        t.fill = Render(renderer_, font, text, wrapWidth, &t.w, &t.h);
        if (outline) {
            // A twelfth of the size, but at least one pixel: 24 gives 2, while 8 would give 0 and
            // is raised to 1. A wrap width of 200 at size 24 thus becomes 204 for the outline.
            t.outlinePx = std::max(1, pixelSize / 12);
            TTF_SetFontOutline(font, t.outlinePx);
            // An outlined line is wider by the outline on both sides: broken at the fill's width
            // it would break elsewhere than the fill it surrounds.
            t.outline =
                Render(renderer_, font, text, wrapWidth > 0 ? wrapWidth + 2 * t.outlinePx : 0, &t.ow, &t.oh);
            // The font is shared by everything at this size, so the outline must be reset or later
            // fills and measurements would include it.
            TTF_SetFontOutline(font, 0);
        }
    }
    // Stored even when rendering failed, so the result can be non-null with a null fill. Map nodes
    // don't move, so later insertions leave the pointer valid.
    return &texts_.emplace(key, t).first->second;
}
