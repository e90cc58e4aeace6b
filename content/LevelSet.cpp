/*
 * Turns the server's level-set answer into the list of level files the game plays, falling back to
 * the set kept on disk and then to the shipped files. An answer goes from FromHttp to Choose,
 * which has Read check the text and Install write its levels as files in the order that Order
 * gives. Play then hands the resulting Outcome to LevelFile and the SDK. On disk the state is the
 * kept text, its tag and the folder of served files; Waiting holds the in-memory side and decides
 * whether a late answer is played or only kept.
 */
#include "content/LevelSet.h"

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>

namespace LevelSet {

// Two passes: the shipped ids first, each looked up among the served ones, then the served ids not
// yet placed. With shipped {"Level 001", "Level 002"} and served {"Bonus", "Level 002"} the result
// is Level 001 with -1, Level 002 with 1, Bonus with 0.
std::vector<Place> Order(const std::vector<std::string>& shipped, const std::vector<std::string>& served) {
    std::map<std::string, int> index;
    // emplace leaves an existing key alone, so an id served twice keeps its first index.
    for (size_t i = 0; i < served.size(); ++i) index.emplace(served[i], static_cast<int>(i));
    std::vector<Place> out;
    std::map<std::string, bool> placed;
    for (const auto& id : shipped) {
        auto it = index.find(id);
        out.push_back({id, it == index.end() ? -1 : it->second});
        placed[id] = true;
    }
    // Looking up an unseen id in `placed` inserts false; marking it true at once keeps a repeated
    // id from being placed twice.
    for (size_t i = 0; i < served.size(); ++i)
        if (!placed[served[i]]) {
            placed[served[i]] = true;
            out.push_back({served[i], static_cast<int>(i)});
        }
    return out;
}

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    // The unsigned type matters: std::isalnum is undefined for negative values other than EOF,
    // which a plain char above 0x7f can become.
    for (unsigned char c : id)
        if (!(std::isalnum(c) || c == ' ' || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

}  // namespace LevelSet

#include <filesystem>
#include <set>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/TovrenSdk.h"
#include "content/LevelFile.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"

namespace LevelSet {

Served Read(std::string_view text) {
    // Checked before parsing, so an oversized answer costs no parse.
    if (text.size() > kMaxSetBytes)
        throw LevelSetError("the level set is larger than " + std::to_string(kMaxSetBytes) + " bytes");
    nlohmann::json doc;
    try {
        // The answer, its list and an entry hold the level, which has its own bound.
        doc = JsonInput::Parse(text, LevelFile::kMaxDepth + 3);
    } catch (const JsonInput::Error& e) {
        throw LevelSetError("the level set is not valid JSON: " + std::string(e.what()));
    }
    // The order of the tests carries the check: each key is looked up only after the document is
    // known to be an object that contains it, and the version is compared only once it is known to
    // be an integer.
    if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<long long>() < 0 || !doc.contains("levels") || !doc["levels"].is_array())
        throw LevelSetError("the level set is not {version, levels}");
    Served out;
    out.version = doc["version"].get<long long>();
    std::set<std::string> seen;
    for (size_t i = 0; i < doc["levels"].size(); ++i) {
        const auto& e = doc["levels"][i];
        const std::string where = "levels[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("level") ||
            !e["level"].is_object())
            throw LevelSetError(where + " is not {id, name, level}");
        ServedLevel level;
        level.id = e["id"].get<std::string>();
        // insert reports false for an id already seen, so the ids of a set that reads are unique
        // and Order never has to choose between two of them.
        if (!ValidId(level.id) || !seen.insert(level.id).second)
            throw LevelSetError(where + ".id is not a valid id, or is given twice");
        level.name = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : level.id;
        // The level is written out again from the parsed document, so this is equivalent JSON and
        // not the server's exact bytes.
        level.text = e["level"].dump();
        // The parsed level is dropped; the call is there for its checks. Its error is rethrown as
        // a LevelSetError, the one type that Choose, Keep and KeptTag catch.
        try {
            LevelFile::Parse(level.text, level.id);
        } catch (const LevelFileError& err) {
            throw LevelSetError(where + ": " + err.what());
        }
        out.levels.push_back(std::move(level));
    }
    return out;
}

std::vector<std::string> Install(const Served& set, const std::vector<std::string>& shippedFiles,
                                 const std::string& folder) {
    // Errors from preparing the folder are not reported here; a folder that cannot be used shows
    // up when a served level is written below.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("served-", 0) == 0)
            std::filesystem::remove(entry.path(), ec);
    std::vector<std::string> shipped, ids;
    for (const auto& f : shippedFiles) shipped.push_back(std::filesystem::path(f).stem().string());
    for (const auto& l : set.levels) ids.push_back(l.id);
    std::vector<std::string> files;
    const auto order = Order(shipped, ids);
    // Order puts the shipped ids first and in their own order, so a place with no served level has
    // the same index k in shippedFiles.
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k].served < 0) {
            files.push_back(shippedFiles[k]);
            continue;
        }
        // Named by the set's index: an id never becomes part of a path.
        const std::string path =
            FileUtil::Join(folder, "served-" + std::to_string(order[k].served) + ".json");
        if (auto error = FileUtil::WriteAtomic(path, set.levels[static_cast<size_t>(order[k].served)].text);
            !error.empty())
            throw LevelSetError(error);
        files.push_back(path);
    }
    return files;
}

bool ValidTag(const std::string& tag) {
    if (tag.empty() || tag.size() > 200)
        return false;
    // Control characters such as line breaks are refused because the tag goes back to the server
    // as a header value.
    for (unsigned char c : tag)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

namespace {

std::string KeptPath(const std::string& dataDir) {
    return FileUtil::Join(dataDir, "level-set.json");
}

std::string TagPath(const std::string& dataDir) {
    return FileUtil::Join(dataDir, "level-set.etag");
}

// The set's text and then its tag: a tag on disk is always the kept text's (it goes first, so a
// crash between the two leaves no tag and the next start asks for the whole set).
void KeepText(const std::string& dataDir, const Answer& answer, std::vector<std::string>& notes) {
    std::error_code ec;
    std::filesystem::remove(TagPath(dataDir), ec);
    if (auto error = FileUtil::WriteAtomic(KeptPath(dataDir), answer.body); !error.empty()) {
        notes.push_back("kept: " + error);
        return;
    }
    // A set with a missing or unfit tag is still kept; without a tag file the next request is
    // simply unconditional.
    if (ValidTag(answer.tag))
        if (auto error = FileUtil::WriteAtomic(TagPath(dataDir), answer.tag); !error.empty())
            notes.push_back("kept tag: " + error);
}

}  // namespace

std::optional<std::string> KeptTag(const std::string& dataDir) {
    auto tag = FileUtil::ReadText(TagPath(dataDir), 256);
    if (!tag || !ValidTag(*tag))
        return std::nullopt;
    auto kept = FileUtil::ReadText(KeptPath(dataDir), kMaxSetBytes);
    if (!kept)
        return std::nullopt;
    // The kept text is read in full just to prove it usable: confirming a damaged set by its tag
    // would leave the game with nothing to play from it.
    try {
        Read(*kept);
    } catch (const LevelSetError&) {
        return std::nullopt;
    }
    return tag;
}

std::vector<std::string> Keep(const Answer& answer, const std::string& dataDir) {
    std::vector<std::string> notes;
    if (answer.kind != Answer::Kind::Set)
        return notes;
    // Checked before KeepText, so a set that does not read leaves the earlier kept set and its tag
    // in place.
    try {
        Read(answer.body);
    } catch (const LevelSetError& e) {
        notes.push_back(std::string("server: ") + e.what());
        return notes;
    }
    KeepText(dataDir, answer, notes);
    return notes;
}

// The answer made here has no tag, so keeping it also removes the tag of the set kept before.
Outcome Choose(const std::optional<std::string>& answer, const std::string& dataDir,
               const std::vector<std::string>& shippedFiles) {
    Answer a;
    if (answer) {
        a.kind = Answer::Kind::Set;
        a.body = *answer;
    }
    return Choose(a, dataDir, shippedFiles);
}

Outcome Choose(const Answer& answer, const std::string& dataDir,
               const std::vector<std::string>& shippedFiles) {
    Outcome out;
    const std::string folder = FileUtil::Join(dataDir, "level-set");
    // Tries one set and reports whether it can be played. The outcome's files, version and source
    // are filled in only after both Read and Install succeed; a failure adds a note and lets the
    // next choice be tried.
    auto play = [&](const std::string& text, const char* source) -> bool {
        try {
            const Served set = Read(text);
            out.files = Install(set, shippedFiles, folder);
            out.version = set.version;
            out.source = source;
            return true;
        } catch (const LevelSetError& e) {
            out.notes.push_back(std::string(source) + ": " + e.what());
            return false;
        }
    };
    // The set is kept only after it has been read and installed. Failing to keep it adds a note
    // but does not stop it being played now.
    if (answer.kind == Answer::Kind::Set && play(answer.body, "server")) {
        KeepText(dataDir, answer, out.notes);
        return out;
    }
    if (answer.kind == Answer::Kind::None)
        out.notes.push_back("server: no answer");
    if (answer.kind == Answer::Kind::Unchanged)
        out.notes.push_back("server: the kept set is the one it serves");
    // Reached for no answer, an unchanged set and a server set that failed alike. A missing kept
    // file, as on a first start, gets no note; one that exists but cannot be read does.
    auto read = FileUtil::Read(KeptPath(dataDir), kMaxSetBytes);
    if (read.text && play(*read.text, "kept"))
        return out;
    if (!read.text && !read.missing)
        out.notes.push_back("kept: " + read.Message());
    // The version stays 0 for the shipped levels.
    out.source = "shipped";
    out.files = shippedFiles;
    return out;
}

HttpHeaders RequestHeaders(const std::optional<std::string>& tag) {
    HttpHeaders headers;
    if (tag)
        headers.emplace_back("If-None-Match", *tag);
    const auto& token = Tovren::Core::Pref::RemotePref::Instance().AccessToken;
    if (token && !token->empty())
        headers.emplace_back("X-Player-Token", *token);
    return headers;
}

// A 304 counts only when a tag was sent, since otherwise there is no kept set it could be
// confirming.
Answer FromHttp(HttpResponse response, bool tagSent) {
    Answer answer;
    if (!response.error.empty())
        return answer;
    if (response.status == 200) {
        answer.kind = Answer::Kind::Set;
        answer.tag = response.Header("ETag");
        answer.body = std::move(response.body);
    } else if (response.status == 304 && tagSent) {
        answer.kind = Answer::Kind::Unchanged;
    }
    return answer;
}

std::vector<std::string> Shipped() {
    LevelFile::UseDefaultFolder();
    return LevelFile::ListFolder(LevelFile::DefaultFolder());
}

void Play(const Outcome& outcome) {
    for (const auto& note : outcome.notes) Debug::Log("Level set: " + note);
    Debug::Log("Level set: playing the " + outcome.source + " levels (version " +
               std::to_string(outcome.version) + ")");
    LevelFile::UseOnly(outcome.files);
    Tovren::TovrenSdk::levelSetVersion = outcome.version;
}

// Members are initialised in the order they are declared, so dataDir_ is set before KeptTag reads
// it. The empty Answer makes Choose go straight to the kept or shipped set.
Waiting::Waiting(std::string dataDir)
    : dataDir_(std::move(dataDir)), shipped_(Shipped()), tag_(KeptTag(dataDir_)) {
    playing_ = Choose(Answer{}, dataDir_, shipped_);
    Debug::Log("Level set: asking the server meanwhile");
    Play(playing_);
}

// No answer and an unchanged set need no work, as the constructor has already chosen what to play.
// Choosing again rewrites the served files in the folder being played from, so it happens only
// when mayChange is true; Keep touches just the kept text and tag.
void Waiting::Arrived(const Answer& answer, bool mayChange) {
    if (answer.kind != Answer::Kind::Set)
        return;
    if (mayChange) {
        playing_ = Choose(answer, dataDir_, shipped_);
        Play(playing_);
        return;
    }
    for (const auto& note : Keep(answer, dataDir_)) Debug::Log("Level set: " + note);
    Debug::Log("Level set: the server's set came once a level had started; it plays from the next start");
}

}  // namespace LevelSet
