#pragma once
// The game's start-up step beside remote configuration: ask the game server for its level set
// and play it (content/LevelSet.h says which set plays when the answer cannot be used). The kept
// set's validator tag goes with the request, so an unchanged set costs one small answer. Nothing
// is shown to the player; what was passed over goes to the log.
//
// The simulator waits for the answer (Play). The window never does (Background, on
// LevelSet::Waiting as the browser build's request is).

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "TovrenSdk/TovrenConfig.h"
#include "content/LevelFile.h"
#include "content/LevelSet.h"
#include "platform/Debug.h"
#include "platform/World.h"
#include "platform/http/HttpClient.h"

namespace ServedLevels {

inline constexpr const char* DefaultServer = "http://127.0.0.1:8888";
inline constexpr const char* UrlVariable = "TOVREN_LEVELS_URL";

// The environment's URL, or `server`'s set for the app id the build's settings give (read by
// AppStart::Run, so call after it).
inline std::string ConfiguredUrl(const std::string& server = DefaultServer) {
    const char* url = std::getenv(UrlVariable);
    if (url && *url)
        return url;
    return LevelSet::Address(server, Tovren::TovrenConfig::CONFIG.tovrenAppId);
}

// Asks `url` (the whole address of the set: ".../levels?appId=N") within `timeout`, sending
// `tag` (the kept set's) when there is one. Blocks; safe on any thread.
inline LevelSet::Answer Ask(const std::string& url, std::chrono::milliseconds timeout,
                            const std::optional<std::string>& tag) {
    return LevelSet::FromHttp(HttpClient::Get(url, timeout, LevelSet::RequestHeaders(tag)), tag.has_value());
}

// Asks `url` within `timeout`, then makes the chosen list the one every scene plays from. Call
// once the world exists.
inline LevelSet::Outcome Play(const std::string& url, std::chrono::milliseconds timeout) {
    const auto shipped = LevelSet::Shipped();
    const std::string dataDir = Application::persistentDataPath();
    auto outcome = LevelSet::Choose(Ask(url, timeout, LevelSet::KeptTag(dataDir)), dataDir, shipped);
    LevelSet::Play(outcome);
    return outcome;
}

// Plays the kept (or shipped) set at once and asks `url` on a thread of its own.
class Background {
public:
    Background(const std::string& url, std::chrono::milliseconds timeout)
        : waiting_(Application::persistentDataPath()) {
        worker_ = std::thread([state = state_, url, timeout, tag = waiting_.tag()] {
            LevelSet::Answer answer = Ask(url, timeout, tag);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->answer = std::move(answer);
        });
    }
    ~Background() { Wait(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // On the main thread (every frame): once the answer has come, plays it when `mayChange`
    // (no level has started yet), else keeps it for the next start. True once it was dealt with.
    bool Poll(bool mayChange) {
        if (handled_)
            return true;
        std::optional<LevelSet::Answer> answer;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            answer.swap(state_->answer);
        }
        if (!answer)
            return false;
        handled_ = true;
        Wait();
        waiting_.Arrived(*answer, mayChange);
        return true;
    }

    // Waits for the request to end (at most its timeout).
    void Wait() {
        if (worker_.joinable())
            worker_.join();
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<LevelSet::Answer> answer;
    };
    LevelSet::Waiting waiting_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;
    bool handled_ = false;
};

}  // namespace ServedLevels
