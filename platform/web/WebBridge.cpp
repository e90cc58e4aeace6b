/*
 * Carries calls between the game and the page's JavaScript. Requests go out through the th_js_
 * functions; the page answers later by calling the exported th_web_ functions with the id of the
 * socket, timer or fetch. Three tables map such an id to its owner or callback, and a report whose
 * id is no longer in its table is dropped, which is how closing and cancelling silence late
 * reports. The canvas and sprite calls keep no state here and pass straight through.
 */
#include "platform/web/WebBridge.h"

#include <emscripten/emscripten.h>

#include <map>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/JsonInput.h"

// The page's half (web-library.js).
extern "C" {
int th_js_socket_open(const char* url);
void th_js_socket_send(int socket, const char* text);
void th_js_socket_close(int socket);
void th_js_timer(int id, int ms);
void th_js_timer_cancel(int id);
void th_js_http_get(int id, const char* url, int timeoutMs, const char* headers);
void th_js_save_data();
void th_js_canvas_begin(int w, int h);
void th_js_canvas_layer(int layer);
void th_js_canvas_show_backdrop();
int th_js_sprites_ready();
void th_js_canvas_fill(float x, float y, float w, float h, float r, float g, float b, float a);
void th_js_canvas_fill_turned(float cx, float cy, float w, float h, float deg, float r, float g, float b,
                              float a);
void th_js_canvas_clip(float x, float y, float w, float h);
void th_js_canvas_unclip();
void th_js_sprite_load(int id, const char* svg, int length);
int th_js_sprite_settled(int id);
void th_js_canvas_sprite(int id, float x, float y, float w, float h, float deg, float px, float py, int flip,
                         float r, float g, float b, float a, float fill);
void th_js_canvas_text(const char* text, float px, float wrap, int outline, float r, float g, float b,
                       float a, float x, float y, int align);
float th_js_text_width(const char* text, float px);
}

namespace {

std::map<int, WebBridge::SocketOwner*>& Owners() {
    static std::map<int, WebBridge::SocketOwner*> owners;
    return owners;
}
std::map<int, std::function<void()>>& Timers() {
    static std::map<int, std::function<void()>> timers;
    return timers;
}
using HttpDone = std::function<void(HttpResponse)>;
std::map<int, HttpDone>& Fetches() {
    static std::map<int, HttpDone> fetches;
    return fetches;
}
// Shared by timers and fetches, while socket ids come from the page. It starts at 1 because
// CancelTimer takes 0 to mean no timer.
int nextId = 1;

}  // namespace

// Reports from the page. Each is taken out of its table before it runs: the callback may well
// set the next timer or close the socket itself. What a callback throws is logged, never
// thrown back into the page's event loop.
extern "C" {
EMSCRIPTEN_KEEPALIVE void th_web_socket_text(int socket, const char* text) {
    auto it = Owners().find(socket);
    // The entry stays in the table, as a socket can bring many messages. The owner is looked up
    // before the call and the iterator isn't used after it, so OnSocketText may close this socket.
    if (it != Owners().end())
        Debug::RunLogged("WebSocket message", [&] { it->second->OnSocketText(socket, text); });
}
EMSCRIPTEN_KEEPALIVE void th_web_socket_closed(int socket, const char* reason) {
    auto it = Owners().find(socket);
    if (it == Owners().end())
        return;
    WebBridge::SocketOwner* owner = it->second;
    Owners().erase(it);
    Debug::RunLogged("WebSocket close", [&] { owner->OnSocketClosed(socket, reason); });
}
EMSCRIPTEN_KEEPALIVE void th_web_timer(int id) {
    auto it = Timers().find(id);
    if (it == Timers().end())
        return;
    // Moved out first because erasing the entry destroys the function stored in it.
    auto callback = std::move(it->second);
    Timers().erase(it);
    Debug::RunLogged("timer", callback);
}
// `headers`: the answer's as a JSON list of [name, value].
EMSCRIPTEN_KEEPALIVE void th_web_http_done(int id, int status, const char* body, const char* error,
                                           const char* headers) {
    auto it = Fetches().find(id);
    if (it == Fetches().end())
        return;
    auto done = std::move(it->second);
    Fetches().erase(it);
    HttpResponse response{status, body, error, {}};
    // A header list that can't be parsed is logged and leaves the headers empty, and an entry that
    // isn't a pair of strings is skipped; `done` still gets the status and body.
    try {
        for (const auto& h : JsonInput::Parse(headers ? headers : "[]", 2))
            if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
                response.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    } catch (const JsonInput::Error& e) {
        Debug::LogError(std::string("fetch: the answer's headers: ") + e.what());
    }
    Debug::RunLogged("fetch", [&] { done(std::move(response)); });
}
}

namespace WebBridge {

int SocketOpen(const std::string& url, SocketOwner* owner) {
    int id = th_js_socket_open(url.c_str());
    // The table keeps a plain pointer, so the owner must live until SocketClose or the close
    // report has removed it.
    Owners()[id] = owner;
    return id;
}
void SocketSend(int socket, const std::string& text) {
    th_js_socket_send(socket, text.c_str());
}
void SocketClose(int socket) {
    // The owner goes first, so a close report that the next call sets off finds nobody to tell.
    Owners().erase(socket);
    th_js_socket_close(socket);
}

int SetTimer(int ms, std::function<void()> callback) {
    int id = nextId++;
    Timers()[id] = std::move(callback);
    th_js_timer(id, ms);
    return id;
}
void CancelTimer(int& timer) {
    // Erasing an id whose timer has already run does nothing, and zeroing the caller's variable
    // below makes a second cancel do nothing either.
    if (timer) {
        Timers().erase(timer);
        th_js_timer_cancel(timer);
    }
    timer = 0;
}

void HttpGet(const std::string& url, int timeoutMs, const HttpHeaders& headers,
             std::function<void(HttpResponse)> done) {
    int id = nextId++;
    Fetches()[id] = std::move(done);
    // Made an array from the start, since without headers a default json value would be sent as
    // null, not []. One header Accept: text/plain goes out as [["Accept","text/plain"]].
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, value] : headers) list.push_back({name, value});
    // The dumped text is a temporary that lives only until this call returns, so the page has to
    // read it during the call.
    th_js_http_get(id, url.c_str(), timeoutMs, list.dump().c_str());
}

void SaveDataFolder() {
    th_js_save_data();
}

void CanvasLayer(Layer layer) {
    // The enum's numbers are what the page receives, here and for Align in CanvasText, so they
    // must stay in step with the JavaScript.
    th_js_canvas_layer(static_cast<int>(layer));
}
void CanvasBegin(int width, int height) {
    th_js_canvas_begin(width, height);
}
void CanvasShowBackdrop() {
    th_js_canvas_show_backdrop();
}
int SpritesReady() {
    return th_js_sprites_ready();
}
void CanvasFill(float x, float y, float w, float h, float r, float g, float b, float a) {
    th_js_canvas_fill(x, y, w, h, r, g, b, a);
}
void CanvasFillTurned(float cx, float cy, float w, float h, float deg, float r, float g, float b, float a) {
    th_js_canvas_fill_turned(cx, cy, w, h, deg, r, g, b, a);
}
void CanvasClip(float x, float y, float w, float h) {
    th_js_canvas_clip(x, y, w, h);
}
void CanvasUnclip() {
    th_js_canvas_unclip();
}
void SpriteLoad(int id, const std::string& svg) {
    th_js_sprite_load(id, svg.data(), static_cast<int>(svg.size()));
}
bool SpriteSettled(int id) {
    return th_js_sprite_settled(id) != 0;
}
void CanvasSprite(int id, float x, float y, float w, float h, float deg, float px, float py, bool flip,
                  float r, float g, float b, float a, float fill) {
    th_js_canvas_sprite(id, x, y, w, h, deg, px, py, flip ? 1 : 0, r, g, b, a, fill);
}
void CanvasText(const std::string& text, float px, float wrap, bool outline, float r, float g, float b,
                float a, float x, float y, Align align) {
    th_js_canvas_text(text.c_str(), px, wrap, outline ? 1 : 0, r, g, b, a, x, y, static_cast<int>(align));
}
float TextWidth(const std::string& text, float px) {
    return th_js_text_width(text.c_str(), px);
}

}  // namespace WebBridge
