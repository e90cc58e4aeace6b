#pragma once
// Text as textures: one font file opened at each pixel size asked for, each string rendered
// once in white (tinted when drawn), optionally with a dark outline so numbers stay readable
// over any sprite.

#include <map>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

class SdlTextCache {
public:
    struct Text {
        SDL_Texture* fill = nullptr;
        SDL_Texture* outline = nullptr;
        int w = 0, h = 0;    // of the fill
        int ow = 0, oh = 0;  // of the outline
        int outlinePx = 0;
    };

    // Throws std::runtime_error naming the paths tried when no font can be found.
    SdlTextCache(SDL_Renderer* renderer, const std::string& assetsDir);
    ~SdlTextCache();
    SdlTextCache(const SdlTextCache&) = delete;
    SdlTextCache& operator=(const SdlTextCache&) = delete;

    // `wrapWidth` > 0 breaks lines at that many pixels, each line centred in the block. Null for
    // an empty string.
    const Text* Get(const std::string& text, int pixelSize, int wrapWidth, bool outline);
    // The width in pixels of `text` on one line, and of its widest word.
    int LineWidth(const std::string& text, int pixelSize);
    int WidestWord(const std::string& text, int pixelSize);
    // How many lines `text` takes when broken at `wrapWidth` (0: one line) and the height of
    // one line (the font's line skip), at that size.
    int Lines(const std::string& text, int pixelSize, int wrapWidth);
    int LineHeight(int pixelSize);
    const std::string& fontPath() const { return fontPath_; }
    // Moves on whenever textures handed out before were let go (their addresses may come back
    // holding other text).
    size_t generation() const { return generation_; }

    // The font file: $TH_FONT, a .ttf in <assets>/fonts, then the system's DejaVu.
    static std::string FindFont(const std::string& assetsDir);
    // The face a language is drawn with: Japanese, Korean and Chinese from the system's Noto
    // CJK collection (fonts-noto-cjk), each in its own face of it; every other shipped language
    // (and these when the collection is missing or TH_FONT is set) from `base`.
    struct Face {
        std::string path;
        int index = 0;
    };
    static Face FaceFor(const std::string& language, const std::string& base);

private:
    // Takes up the face of the language shown when it has changed since the last text.
    void FollowLanguage();
    TTF_Font* Font(int pixelSize);
    SDL_Renderer* renderer_;
    std::string basePath_;
    std::string language_;
    std::string fontPath_;
    int fontIndex_ = 0;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, int, int, bool>, Text> texts_;
    std::map<std::pair<std::string, int>, int> widths_;
    size_t generation_ = 0;
};
