#pragma once
// What the browser build asks of the page, and what the page reports back: WebSocket
// connections, timers, HTTP fetches, saving the data folder to the browser's storage, and the
// canvas the game is drawn on. The JavaScript half is platform/web/web-library.js. Everything
// runs on the page's one thread; reports come from the browser's event loop between frames.

#include <functional>
#include <string>

#include "platform/http/HttpClient.h"

namespace WebBridge {

// ---------------------------------------------------------------- network

struct SocketOwner {
    virtual ~SocketOwner() = default;
    virtual void OnSocketText(int socket, std::string text) = 0;
    // Once per socket, when it closed or failed ("transport close" / "transport error").
    virtual void OnSocketClosed(int socket, const std::string& reason) = 0;
};

// A new WebSocket (never 0). `owner` hears of it until SocketClose().
int SocketOpen(const std::string& url, SocketOwner* owner);
void SocketSend(int socket, const std::string& text);
// Closes it and forgets its owner: nothing more is reported.
void SocketClose(int socket);

// Runs `callback` once after `ms` milliseconds; the id is never 0.
int SetTimer(int ms, std::function<void()> callback);
// Cancels it if it has not run, and sets `timer` to 0.
void CancelTimer(int& timer);

// An asynchronous GET with `headers` beside the browser's own: `done` gets the answer as
// HttpClient gives it on the desktop (status 0 and an error when no response came).
void HttpGet(const std::string& url, int timeoutMs, const HttpHeaders& headers,
             std::function<void(HttpResponse)> done);

// ---------------------------------------------------------------- storage

// Mounted at this path and filled from the browser's storage before the game starts.
inline constexpr const char* kDataDir = "/data";
// Writes the data folder to the browser's storage, as one transaction, soon (several requests
// within one frame make one write).
void SaveDataFolder();

// ---------------------------------------------------------------- canvas (device pixels)

enum class Align { Left = 0, Center = 1, Right = 2 };
// Where the calls below draw: the canvas shown, or a layer of the page as large, kept between
// frames (the backdrop while it stays put).
enum class Layer { Screen = 0, Backdrop = 1 };

void CanvasLayer(Layer layer);
// Clears the layer drawn on to black, at this size.
void CanvasBegin(int width, int height);
// Copies the backdrop layer onto the screen, over all of it.
void CanvasShowBackdrop();
// How many sprites the page has decoded so far.
int SpritesReady();
void CanvasFill(float x, float y, float w, float h, float r, float g, float b, float a);
void CanvasFillTurned(float cx, float cy, float w, float h, float ccwDegrees, float r, float g, float b,
                      float a);
void CanvasClip(float x, float y, float w, float h);
void CanvasUnclip();
// Registers a sprite's SVG text under `id` (the page decodes it into an image once, when it is
// first drawn or asked about, or after the first frame).
void SpriteLoad(int id, const std::string& svg);
// Whether the page is done decoding sprite `id` (failed counts as done); starts it if not begun.
bool SpriteSettled(int id);
// Draws sprite `id` into the rectangle, turned about `pivot` (inside the rectangle), tinted,
// `fill` of it from the left.
void CanvasSprite(int id, float x, float y, float w, float h, float ccwDegrees, float pivotX, float pivotY,
                  bool flip, float r, float g, float b, float a, float fill);
// Text centred on its line's middle at `y`; `wrap` > 0 breaks lines at that width.
void CanvasText(const std::string& text, float px, float wrap, bool outline, float r, float g, float b,
                float a, float x, float y, Align align);
float TextWidth(const std::string& text, float px);

}  // namespace WebBridge
