#pragma once
// The game's start-up step beside remote configuration: ask the game server for its level set
// and play it (content/LevelSet.h says which set plays when the answer cannot be used). The kept
// set's validator tag goes with the request, so an unchanged set costs one small answer. Nothing
// is shown to the player; what was passed over goes to the log.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace ServedLevels
