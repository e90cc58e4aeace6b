#pragma once
// The game's start-up step beside remote configuration: ask the game server for its level set
// and play it (content/LevelSet.h says which set plays when the answer cannot be used). The kept
// set's validator tag goes with the request, so an unchanged set costs one small answer. Nothing
// is shown to the player; what was passed over goes to the log.
//
// The simulator waits for the answer (Play). The window never does (Background): the kept or
// shipped set plays from the first frame, and a set that comes before the player has started a
// level is played, one that comes later is kept for the next start, so a level never changes
// under a player.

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

// The environment's URL, or the default server's set for the app id the build's settings give
// (read by AppStart::Run, so call after it).
inline std::string ConfiguredUrl() {
    const char* url = std::getenv(UrlVariable);
    if (url && *url)
        return url;
    return std::string(DefaultServer) +
           "/levels?appId=" + std::to_string(Tovren::TovrenConfig::CONFIG.tovrenAppId);
}

// Asks `url` (the whole address of the set: ".../levels?appId=N") within `timeout`, sending
// `tag` (the kept set's) when there is one. Blocks; safe on any thread.
inline LevelSet::Answer Ask(const std::string& url, std::chrono::milliseconds timeout,
                            const std::optional<std::string>& tag) {
    HttpHeaders headers;
    if (tag)
        headers.emplace_back("If-None-Match", *tag);
    HttpResponse r = HttpClient::Get(url, timeout, headers);
    LevelSet::Answer answer;
    if (r.error.empty() && r.status == 200) {
        answer.kind = LevelSet::Answer::Kind::Set;
        answer.body = std::move(r.body);
        answer.tag = r.Header("ETag");
    } else if (r.error.empty() && r.status == 304 && tag) {
        answer.kind = LevelSet::Answer::Kind::Unchanged;
    }
    return answer;
}

inline void Report(const LevelSet::Outcome& outcome) {
    for (const auto& note : outcome.notes) Debug::Log("Level set: " + note);
    Debug::Log("Level set: playing the " + outcome.source + " levels (version " +
               std::to_string(outcome.version) + ")");
}

// Makes the list every scene plays from the shipped folder's again and gives its files.
inline std::vector<std::string> Shipped() {
    LevelFile::UseDefaultFolder();
    return LevelFile::ListFolder(LevelFile::DefaultFolder());
}

// Asks `url` within `timeout`, then makes the chosen list the one every scene plays from. Call
// once the world exists.
inline LevelSet::Outcome Play(const std::string& url, std::chrono::milliseconds timeout) {
    const auto shipped = Shipped();
    const std::string dataDir = Application::persistentDataPath();
    auto outcome = LevelSet::Choose(Ask(url, timeout, LevelSet::KeptTag(dataDir)), dataDir, shipped);
    Report(outcome);
    LevelFile::UseOnly(outcome.files);
    return outcome;
}

// Plays the kept (or shipped) set at once and asks `url` on a thread of its own.
class Background {
public:
    Background(const std::string& url, std::chrono::milliseconds timeout)
        : dataDir_(Application::persistentDataPath()), shipped_(Shipped()) {
        const auto tag = LevelSet::KeptTag(dataDir_);
        const auto now = LevelSet::Choose(LevelSet::Answer{}, dataDir_, shipped_);
        Debug::Log("Level set: asking the server meanwhile");
        Report(now);
        LevelFile::UseOnly(now.files);
        worker_ = std::thread([state = state_, url, timeout, tag] {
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
        if (worker_.joinable())
            worker_.join();
        if (answer->kind != LevelSet::Answer::Kind::Set)
            return true;
        if (mayChange) {
            const auto outcome = LevelSet::Choose(*answer, dataDir_, shipped_);
            Report(outcome);
            LevelFile::UseOnly(outcome.files);
            return true;
        }
        for (const auto& note : LevelSet::Keep(*answer, dataDir_)) Debug::Log("Level set: " + note);
        Debug::Log("Level set: the server's set came once a level had started; it plays from the next start");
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
    std::string dataDir_;
    std::vector<std::string> shipped_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;
    bool handled_ = false;
};

}  // namespace ServedLevels
