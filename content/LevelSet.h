#pragma once
// A level set served by the game server, and where its levels are played.
//
// Every level has a stable id; a shipped level's id is its file's stem ("Level 007"). The play
// order is always the shipped levels first, in file order, each at the place it ships at: a
// served level whose id is a shipped one's replaces that level's content at its place. Served
// levels with new ids follow the shipped ones, in the set's order. So a set can never hide or
// renumber a shipped level: leaving one out plays it as shipped, and places 1..N stay the shipped
// ones whatever the set holds.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpClient.h"

namespace LevelSet {

struct Place {
    std::string id;
    int served = -1;  // the index of its level in the set; -1: the shipped file plays
};

// The play order of `served` ids (in the set's order) over the `shipped` ids (in file order).
std::vector<Place> Order(const std::vector<std::string>& shipped, const std::vector<std::string>& served);

// Whether an id is one a set may carry: 1 to 64 letters, digits, blanks, '_', '.' or '-'.
bool ValidId(const std::string& id);

// A set's whole answer is bounded like the server's (server/src/levels/set.ts).
inline constexpr size_t kMaxSetBytes = 4u << 20;

class LevelSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServedLevel {
    std::string id, name;
    std::string text;  // the level file's JSON, as the loader of the shipped files took it
};

struct Served {
    long long version = 0;
    std::vector<ServedLevel> levels;
};

// Reads the server's answer {version, levels: [{id, name, level}]}: bounded in size and depth,
// every level through the shipped files' loader. All or nothing: throws LevelSetError naming
// what is wrong.
Served Read(std::string_view text);

// The play list: the shipped files at their places, the served levels written as files into
// `folder` (its earlier ones removed). Throws LevelSetError when a file cannot be written.
std::vector<std::string> Install(const Served& set, const std::vector<std::string>& shippedFiles,
                                 const std::string& folder);

// What the game plays, and why.
struct Outcome {
    std::string source;  // "server", "kept" (the last good set) or "shipped"
    long long version = 0;
    std::vector<std::string> files;
    std::vector<std::string> notes;  // why a later choice was passed over, for the log
};

// What the server said: a set (its text and validator tag), that the set kept from its last
// answer is still the one it serves, or nothing usable (no server, an error status).
struct Answer {
    enum class Kind { None, Set, Unchanged };
    Kind kind = Kind::None;
    std::string body;
    std::string tag;  // empty when the server gave none
};

// Whether a validator tag is one the game keeps and sends back: 1 to 200 visible ASCII
// characters (blanks inside allowed).
bool ValidTag(const std::string& tag);

// The tag the server gave with the set kept in `dataDir`, to send back so that an unchanged set
// costs one small answer; none when there is none or the kept set does not read (a damaged kept
// set must be fetched whole again, never confirmed).
std::optional<std::string> KeptTag(const std::string& dataDir);

// At start: the server's set when it reads (kept in `dataDir` for the next start), else the set
// kept from the last good answer, else the shipped levels.
Outcome Choose(const Answer& answer, const std::string& dataDir,
               const std::vector<std::string>& shippedFiles);
// The same for a plain answer: none when the server could not be asked or did not answer 200.
Outcome Choose(const std::optional<std::string>& answer, const std::string& dataDir,
               const std::vector<std::string>& shippedFiles);

// Keeps a set that came when it could no longer be played (a level was under way) for the next
// start, without touching the files the game plays now. Returns why nothing was kept, if so.
std::vector<std::string> Keep(const Answer& answer, const std::string& dataDir);

// Where a game server (its origin, "http://host:port"; empty: the page's own) serves the set of
// an app.
inline std::string Address(const std::string& server, long long appId) {
    return server + "/levels?appId=" + std::to_string(appId);
}

// What the request for the set sends beside the URL: the kept set's tag, when there is one, and
// the game server's session token from the last handshake, when there is one (a player in an
// experiment's group is served that group's set). Reads the SDK's stored prefs: main thread.
HttpHeaders RequestHeaders(const std::optional<std::string>& tag);

// An HTTP answer as the game takes it: 200 is a set (with its ETag), 304 to a request that sent
// the kept set's tag confirms the kept set, anything else (or no answer) is nothing.
Answer FromHttp(HttpResponse response, bool tagSent);

// Makes the shipped folder the list every scene plays from again, and gives its files.
std::vector<std::string> Shipped();

// Makes `outcome` the list every scene plays from, and says in the log what plays and why.
void Play(const Outcome& outcome);

// The game's side of a request it does not wait for: the kept (or shipped) set plays at once,
// and an answer that comes before a level has started is played; a later one is kept for the
// next start, so a level never changes under a player.
class Waiting {
public:
    // Plays the kept or shipped set of `dataDir` now.
    explicit Waiting(std::string dataDir);
    // What the request sends back: the kept set's tag.
    const std::optional<std::string>& tag() const { return tag_; }
    // What plays now.
    const Outcome& playing() const { return playing_; }
    void Arrived(const Answer& answer, bool mayChange);

private:
    std::string dataDir_;
    std::vector<std::string> shipped_;
    std::optional<std::string> tag_;
    Outcome playing_;
};

}  // namespace LevelSet
