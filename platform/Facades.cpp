// The static facades game code reads the current world through (declared in World.h).

#include <chrono>
#include <stdexcept>

#include "platform/World.h"

namespace {

// Set during static initialisation, so the startup clock counts from about program load. The
// steady clock does not jump when the system time is changed.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

}  // namespace

// Turns a missing world into a std::logic_error, so the facades can use the result unchecked. The
// world is looked up anew on each call, so nothing here keeps hold of one that has been replaced.
World& detail::CurrentWorld() {
    World* world = World::current();
    if (!world)
        throw std::logic_error("no current world");
    return *world;
}

namespace {
World& W() {
    return detail::CurrentWorld();
}
}  // namespace

float Time::deltaTime() {
    return W().deltaTime();
}
float Time::unscaledDeltaTime() {
    return W().unscaledDeltaTime();
}
// A float keeps about seven significant digits, so late in a long session small differences
// between two readings vanish.
float Time::time() {
    return static_cast<float>(W().time());
}
float Time::unscaledTime() {
    return static_cast<float>(W().unscaledTime());
}
float Time::fixedDeltaTime() {
    return W().fixedDeltaTime();
}
float Time::timeScale() {
    return W().timeScale();
}
void Time::SetTimeScale(float scale) {
    W().SetTimeScale(scale);
}
int Time::frameCount() {
    return W().frameCount();
}
// Needs no world, so unlike the other clocks here it also works before one exists.
float Time::realtimeSinceStartup() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - g_processStart).count();
}

Vector3 Input::mousePosition() {
    return Vector3(W().pointerPosition(), 0.0f);
}
// The single pointer counts as button 0. Other buttons give false before the world is looked up,
// so they do not throw without one.
bool Input::GetMouseButton(int button) {
    return button == 0 && W().pointerHeld();
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && W().pointerPressedThisFrame();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && W().pointerReleasedThisFrame();
}

int Screen::width() {
    return W().screenWidth();
}
int Screen::height() {
    return W().screenHeight();
}

int Application::targetFrameRate() {
    return W().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    W().targetFrameRate = fps;
}
// Returned by reference: a caller that needs the text beyond the life of the world must copy it.
const std::string& Application::version() {
    return W().options().version;
}
const std::string& Application::identifier() {
    return W().options().identifier;
}
const std::string& Application::persistentDataPath() {
    return W().options().dataDir;
}
const std::string& Application::assetsPath() {
    return W().options().assetsDir;
}
void Application::Quit() {
    W().RequestQuit();
}

void SceneManager::LoadScene(const std::string& name) {
    W().RequestScene(name);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return W().RequestSceneAsync(name);
}
const std::string& SceneManager::ActiveSceneName() {
    return W().activeSceneName();
}
