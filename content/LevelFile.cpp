/*
 * Turns level JSON into checked definitions, writes definitions back as JSON, and builds them into
 * prefabs. Text goes through Parse, where Reader objects check the fields and name the exact path
 * of a bad one; the resulting LevelDefinition goes to BuildLevel, which lays out towers, cameras
 * and the boss's marks. ListFolder decides which files count as levels, and an override list set
 * by UseOnly or a ScopedLevelList replaces the folder's files until it is put back.
 * LoadLevelTemplates, registered at startup, joins these steps and keeps built prefabs by path and
 * text.
 */
#include "content/LevelFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "content/BattlefieldTemplates.h"
#include "content/CharacterTemplates.h"
#include "content/ResourcePaths.h"
#include "game/battlefield/Battle.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/OccupantKind.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/Registration.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"

using nlohmann::json;

// The message reads "file: field: message", or "file: message" when the whole file is at fault.
// The base class is initialised before the members, so the text is complete before the strings are
// moved from.
LevelFileError::LevelFileError(std::string file, std::string field, const std::string& message)
    : std::runtime_error(file + ": " + (field.empty() ? "" : field + ": ") + message),
      file_(std::move(file)),
      field_(std::move(field)) {}

namespace {

using JsonInput::Excerpt;

// Each table's index is the enum's value: Enum turns a name into its index and Write turns the
// value back into the name, so the order of the names must match the enums.
const std::vector<std::string> kSortTypes = EnumNames::Names(Tower::Floor::kSortTypeNames);
const std::vector<std::string> kEnemyKinds = OccupantKinds::EnemyKindNames();
const std::vector<std::string> kBossKinds = EnumNames::Names(LevelController::Boss::kBossPrefabNames);

// Walks a JSON document keeping the path of the field being read, so that every error can
// say exactly where it is.
class Reader {
public:
    // Keeps references to the file name and the node, not copies: a Reader, and each one made from
    // it, must not outlive the parsed document or the name string it was given.
    Reader(const std::string& file, const json& node, std::string path)
        : file_(file), node_(node), path_(std::move(path)) {}

    // Does not return, so the readers below go on to use the value without an else branch.
    [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
        throw LevelFileError(file_, Path(field), message);
    }
    std::string Path(const std::string& field) const { return path_.empty() ? field : path_ + "." + field; }

    // Call this before reading fields. Find reports every field as missing on a node that is not
    // an object, so without this check a number in place of a floor would pass as a floor of
    // defaults. Refusing unknown names also stops a misspelt field from silently taking its
    // default.
    void Only(std::initializer_list<const char*> known) const {
        if (!node_.is_object())
            throw LevelFileError(file_, path_, "expected an object, found " + Excerpt(node_));
        std::set<std::string> names(known.begin(), known.end());
        for (auto& [key, _] : node_.items())
            if (!names.count(key))
                Fail(JsonInput::KeyForPath(key), "unknown field");
    }

    // Null means the field is absent, and only then do the readers use their fallback. A field
    // written as JSON null is found, so it fails the type check instead of counting as left out.
    const json* Find(const char* field) const {
        auto it = node_.find(field);
        return it == node_.end() ? nullptr : &*it;
    }

    bool Bool(const char* field, bool fallback) const {
        const json* v = Find(field);
        if (!v)
            return fallback;
        if (!v->is_boolean())
            Fail(field, "expected true or false, found " + Excerpt(*v));
        return v->get<bool>();
    }

    int Int(const char* field, int fallback) const {
        const json* v = Find(field);
        if (!v)
            return fallback;
        // A whole number too large for 64 bits arrives as a float, one of 2^63 or more as
        // unsigned: neither may wrap into range.
        const std::string outOfRange = "number out of range for a 32-bit whole number: " + Excerpt(*v);
        // Floats are refused even when whole, so 5.0 is an error; the test only picks the message.
        // 3e9 equals its rounded value and exceeds INT32_MAX, so it is reported as out of range,
        // while 2.5 is reported as not whole.
        if (v->is_number_float()) {
            double d = v->get<double>();
            Fail(field, std::nearbyint(d) == d && std::fabs(d) > INT32_MAX
                            ? outOfRange
                            : "expected a whole number, found " + Excerpt(*v));
        }
        if (!v->is_number_integer())
            Fail(field, "expected a whole number, found " + Excerpt(*v));
        // Unsigned values are compared as unsigned first: read as int64_t, 2^63 would turn
        // negative and could not be judged correctly. Once the value fits in 32 bits, the int64_t
        // read below is exact.
        bool fits = v->is_number_unsigned()
                        ? v->get<uint64_t>() <= INT32_MAX
                        : v->get<int64_t>() >= INT32_MIN && v->get<int64_t>() <= INT32_MAX;
        if (!fits)
            Fail(field, outOfRange);
        return static_cast<int>(v->get<int64_t>());
    }

    float Float(const char* field, float fallback) const {
        const json* v = Find(field);
        if (!v)
            return fallback;
        if (!v->is_number())
            Fail(field, "expected a number, found " + Excerpt(*v));
        double d = v->get<double>();
        // Written as a negated "in range" so that a NaN, for which every comparison is false, is
        // refused too. A value such as 1e39 is a valid double but lies beyond the largest float,
        // about 3.4e38.
        if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
            Fail(field, "number out of range for a 32-bit float: " + Excerpt(*v));
        return static_cast<float>(d);
    }

    // A name from `names` or any 32-bit number (out-of-range numbers behave as the game says
    // for out-of-range values).
    int Enum(const char* field, const std::vector<std::string>& names, int fallback) const {
        const json* v = Find(field);
        if (!v)
            return fallback;
        if (v->is_string()) {
            // The match is exact, including case, and the position in the list becomes the value.
            auto it = std::find(names.begin(), names.end(), v->get<std::string>());
            if (it == names.end()) {
                std::string all;
                for (auto& n : names) all += (all.empty() ? "" : ", ") + n;
                Fail(field, "unknown name " + Excerpt(*v) + " (one of " + all + ")");
            }
            return static_cast<int>(it - names.begin());
        }
        // Numbers are not checked against the list: 99 is returned as 99 even if there are only a
        // few names. Code that indexes with the result has to check its range.
        return Int(field, fallback);
    }

    // The entries of a list of at most `limit` entries; `what` names them in the error.
    std::vector<Reader> Array(const char* field, size_t limit, const char* what) const {
        std::vector<Reader> out;
        const json* v = Find(field);
        if (!v)
            return out;
        if (!v->is_array())
            Fail(field, "expected a list, found " + Excerpt(*v));
        // The limit is checked before any entry is wrapped, so an oversized list costs no Readers.
        if (v->size() > limit)
            Fail(field, std::to_string(v->size()) + " " + what + ", more than the " + std::to_string(limit) +
                            " a level may have");
        // The index becomes part of the path, so an error deep in a level reads like
        // "towers[1].floorsList[0].ListEnemy[2].HP". A missing list gives no entries, which
        // callers that need some must check themselves.
        for (size_t i = 0; i < v->size(); ++i)
            out.emplace_back(file_, (*v)[i], Path(std::string(field) + "[" + std::to_string(i) + "]"));
        return out;
    }

    // Does not check that the value is an object; the caller's Only does that. An empty result
    // means the field is missing and the caller keeps its defaults.
    std::optional<Reader> Object(const char* field) const {
        const json* v = Find(field);
        if (!v)
            return std::nullopt;
        return Reader(file_, *v, Path(field));
    }

    const std::string& path() const { return path_; }

private:
    const std::string& file_;
    const json& node_;
    std::string path_;
};

// Reads one floor and refuses one that its sort type could not arrange. A new floor field has to
// be added to the list of known names here and to Write, or files that use it are rejected or lose
// it when saved.
Tower::Floor ParseFloor(const Reader& r) {
    r.Only({"ListEnemy", "ListObs", "princess", "chest", "locked", "key", "levelBonusChest",
            "levelBonusPrincess", "sortType", "isSorted"});
    Tower::Floor f;
    for (auto& e : r.Array("ListEnemy", LevelFile::kMaxEntriesPerList, "enemies on one floor")) {
        e.Only({"HP", "enemiesPrefab"});
        Tower::Floor::EnemyInFl entry;
        entry.HP = e.Int("HP", 0);
        entry.enemiesPrefab =
            static_cast<Tower::Floor::EnemyInFl::EnemiesPrefab>(e.Enum("enemiesPrefab", kEnemyKinds, 0));
        f.ListEnemy.push_back(entry);
    }
    for (auto& o : r.Array("ListObs", LevelFile::kMaxEntriesPerList, "obstacles on one floor")) {
        o.Only({"HP", "mutiply"});
        f.ListObs.push_back({o.Int("HP", 0), o.Bool("mutiply", false)});
    }
    f.princess = r.Bool("princess", false);
    f.chest = r.Bool("chest", false);
    f.locked = r.Bool("locked", false);
    f.key = r.Bool("key", false);
    f.levelBonusChest = r.Bool("levelBonusChest", false);
    f.levelBonusPrincess = r.Bool("levelBonusPrincess", false);
    f.sortType = static_cast<Tower::Floor::SortType>(r.Enum("sortType", kSortTypes, 0));
    f.isSorted = r.Bool("isSorted", false);

    // Only a floor that will apply its sort type needs the entries the type names.
    if (!f.isSorted && !f.ListEnemy.empty() && !f.ListObs.empty()) {
        // The outer condition already guarantees one enemy and one obstacle, so only the kind
        // needed twice is counted. With one enemy and two obstacles EOE fails and OEO passes; with
        // one enemy and no obstacle neither is checked.
        if (f.sortType == Tower::Floor::EOE && (f.ListEnemy.size() < 2))
            r.Fail("sortType", "EOE needs at least 2 enemies and 1 obstacle, the floor has " +
                                   std::to_string(f.ListEnemy.size()) + " enemies");
        if (f.sortType == Tower::Floor::OEO && (f.ListObs.size() < 2))
            r.Fail("sortType", "OEO needs at least 2 obstacles and 1 enemy, the floor has " +
                                   std::to_string(f.ListObs.size()) + " obstacles");
    }
    return f;
}

// Function-local statics are created on first use, so the list and its flag are ready even if
// startup code of another file asks for them. The flag is separate because an active but empty
// list means no levels, not the default folder.
std::vector<std::string>& Override() {
    static std::vector<std::string> files;
    return files;
}
bool& OverrideActive() {
    static bool active = false;
    return active;
}

std::string Stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

namespace LevelFile {

// Throws LevelFileError for whatever breaks the rules and never returns a partly read level. The
// name given as file need not exist on disk: it only labels errors and, through its stem, names
// the level, so "levels/012.json" gives "012".
LevelDefinition Parse(const std::string& text, const std::string& file) {
    // Text that never was a file (a level served over the network) is held to a file's bound.
    if (text.size() > kMaxFileBytes)
        throw LevelFileError(file, "", "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    json doc;
    try {
        doc = JsonInput::Parse(text, kMaxDepth);
    } catch (const JsonInput::Error& e) {
        // Syntax and depth errors are turned into the same type as field errors, since LoadFolder
        // catches only LevelFileError.
        throw LevelFileError(file, e.path(), e.reason());
    }
    Reader root(file, doc, "");
    root.Only(
        {"playerHP", "canDestroy", "weaponValueMin", "weaponValueMax", "adsWeaponValue", "boss", "towers"});
    LevelDefinition level;
    level.name = Stem(file);
    level.playerHP = root.Int("playerHP", 0);
    level.canDestroy = root.Bool("canDestroy", true);
    level.weaponValueMin = root.Int("weaponValueMin", 0);
    level.weaponValueMax = root.Int("weaponValueMax", 0);
    level.adsWeaponValue = root.Int("adsWeaponValue", 0);
    if (auto boss = root.Object("boss")) {
        boss->Only({"HP", "bossPrefab"});
        level.boss.HP = boss->Int("HP", 0);
        level.boss.bossPrefab =
            static_cast<LevelController::Boss::BossPrefab>(boss->Enum("bossPrefab", kBossKinds, 0));
    }
    auto towers = root.Array("towers", kMaxTowers, "towers");
    if (towers.empty())
        root.Fail("towers", "a level needs the hero's tower and at least one enemy tower");
    for (size_t i = 0; i < towers.size(); ++i) {
        auto& t = towers[i];
        t.Only({"player", "DisBt2Floor", "floorsList"});
        TowerDefinition tower;
        tower.player = t.Bool("player", false);
        tower.DisBt2Floor = t.Float("DisBt2Floor", Layout::kFloorHeight);
        // The flag must agree with the position: it defaults to false, so the first tower has to
        // state it and a later tower may leave it out. BuildLevel takes the hero's tower from the
        // flag but places towers by index.
        if (tower.player != (i == 0))
            t.Fail("player", i == 0 ? "the first tower is the hero's own and must say \"player\": true"
                                    : "only the first tower is the hero's own");
        for (auto& f : t.Array("floorsList", kMaxFloorsPerTower, "floors on one tower"))
            tower.floorsList.push_back(ParseFloor(f));
        if (tower.floorsList.empty())
            t.Fail("floorsList", "a tower needs at least one floor");
        level.towers.push_back(std::move(tower));
    }
    // Checked after the loop, so a lone tower's own errors are reported first.
    if (level.towers.size() < 2)
        root.Fail("towers", "a level needs at least one enemy tower");
    return level;
}

namespace {

// A level file's text, held to kMaxFileBytes; throws naming the file.
std::string ReadText(const std::string& path) {
    auto read = TextEncoding::ReadFile(path, kMaxFileBytes);
    if (!read.text)
        throw LevelFileError(path, "", read.reason);
    return std::move(*read.text);
}

}  // namespace

LevelDefinition Load(const std::string& path) {
    return Parse(ReadText(path), path);
}

// Writes what Parse reads. The level's name is not written, as it comes from the file name. In
// towers and floors, values that equal Parse's fallback are left out, so changing a fallback there
// changes what saved files mean.
std::string Write(const LevelDefinition& level) {
    json root = json::object();
    root["playerHP"] = level.playerHP;
    root["canDestroy"] = level.canDestroy;
    root["weaponValueMin"] = level.weaponValueMin;
    root["weaponValueMax"] = level.weaponValueMax;
    root["adsWeaponValue"] = level.adsWeaponValue;
    // The reverse of Reader::Enum: a value inside the table is written as its name, any other as
    // the plain number, so an out-of-range value survives being saved and loaded again.
    auto name = [](const std::vector<std::string>& names, int v) -> json {
        if (v >= 0 && v < static_cast<int>(names.size()))
            return names[static_cast<size_t>(v)];
        return v;
    };
    root["boss"] = {{"HP", level.boss.HP}, {"bossPrefab", name(kBossKinds, level.boss.bossPrefab)}};
    json towers = json::array();
    for (auto& t : level.towers) {
        json tower = json::object();
        if (t.player)
            tower["player"] = true;
        if (t.DisBt2Floor != Layout::kFloorHeight)
            tower["DisBt2Floor"] = t.DisBt2Floor;
        json floors = json::array();
        for (auto& f : t.floorsList) {
            json floor = json::object();
            if (!f.ListEnemy.empty()) {
                json list = json::array();
                for (auto& e : f.ListEnemy)
                    list.push_back({{"HP", e.HP}, {"enemiesPrefab", name(kEnemyKinds, e.enemiesPrefab)}});
                floor["ListEnemy"] = list;
            }
            if (!f.ListObs.empty()) {
                json list = json::array();
                for (auto& o : f.ListObs) {
                    json entry = {{"HP", o.HP}};
                    if (o.mutiply)
                        entry["mutiply"] = true;
                    list.push_back(entry);
                }
                floor["ListObs"] = list;
            }
            for (auto [key, value] : {std::pair{"princess", f.princess},
                                      {"chest", f.chest},
                                      {"locked", f.locked},
                                      {"key", f.key},
                                      {"levelBonusChest", f.levelBonusChest},
                                      {"levelBonusPrincess", f.levelBonusPrincess},
                                      {"isSorted", f.isSorted}})
                if (value)
                    floor[key] = true;
            // Parse falls back to value 0 when the sort type is missing, so leaving out OE holds
            // only while OE is 0.
            if (f.sortType != Tower::Floor::OE)
                floor["sortType"] = name(kSortTypes, f.sortType);
            floors.push_back(floor);
        }
        tower["floorsList"] = floors;
        towers.push_back(tower);
    }
    root["towers"] = towers;
    return root.dump(2) + "\n";
}

// Builds an inactive template tree from a definition without repeating Parse's checks. The root
// carries the LevelController; below it come the towers in order, each with its own camera, then
// the boss's marks if there is a boss.
Prefab BuildLevel(const LevelDefinition& level) {
    const auto& templates = BattlefieldTemplates::Get();
    Prefab root = GameObject::CreateTemplate(level.name);
    root->tag = "LevelPrefab";
    auto* controller = root->AddComponent<LevelController>();
    controller->playerHP = level.playerHP;
    // This flag also chooses the layout below: true sets the towers side by side, kTowerGap apart
    // in x, and false stacks them, kFloorHeight apart in y. Tower 0, the hero's, is at the origin
    // either way.
    controller->canDestroy = level.canDestroy;
    controller->weaponValueMin = level.weaponValueMin;
    controller->weaponValueMax = level.weaponValueMax;
    controller->adsWeaponValue = level.adsWeaponValue;
    controller->boss = level.boss;

    for (size_t i = 0; i < level.towers.size(); ++i) {
        const auto& def = level.towers[i];
        auto towerObject =
            GameObject::CreateTemplate(def.player ? "PlayerTower" : "Tower " + std::to_string(i));
        towerObject->transform.SetParent(&root->transform);
        if (def.player)
            towerObject->tag = "PlayerTower";
        // Where the match controller will put it; set here so that an unstarted level already
        // looks right.
        towerObject->transform.localPosition =
            level.canDestroy ? Vector3(Layout::kTowerGap * static_cast<float>(i), 0, 0)
                             : Vector3(0, Layout::kFloorHeight * static_cast<float>(i), 0);
        auto* tower = towerObject->AddComponent<Tower>();
        tower->floorsList = def.floorsList;
        tower->DisBt2Floor = def.DisBt2Floor;
        tower->floorParent = &towerObject->transform;
        templates.Equip(*tower);
        // Only enemy towers are given a Battle, so the hero's own tower has none.
        if (!def.player)
            towerObject->AddComponent<Battle>()->weapon = CharacterTemplates::Get().bonusWeapons;

        auto cam = GameObject::CreateTemplate("TowerCam");
        cam->tag = "TowerCam";
        cam->transform.SetParent(&towerObject->transform);
        // An enemy tower's camera frames it while it is the one to fight, with the tower before it,
        // where the hero comes from; the hero's own tower's camera frames the first enemy tower
        // the same way and leads until that tower has no enemy left.
        cam->transform.localPosition = {def.player ? Layout::kHomeCamX : Layout::kTowerCamX,
                                        Layout::kTowerCamY, -10.0f};
        auto* v = cam->AddComponent<VirtualCamera>();
        // Above the boss camera's 0, so a tower camera leads until priorities are changed during
        // play.
        v->Priority = 10;
        v->orthographicSize = Layout::kTowerCamSize;
    }

    // A boss HP of 0 means the level has no boss, and then neither BossPos nor BossCam exists.
    // Negative HP counts as a boss.
    if (level.boss.HP != 0) {
        // The match controller puts the boss by Layout's boss fight; the hero meets him at
        // BossPos and the boss camera frames both.
        float lastX =
            level.canDestroy ? Layout::kTowerGap * static_cast<float>(level.towers.size() - 1) : 0.0f;
        auto pos = GameObject::CreateTemplate("BossPos");
        pos->tag = "BossPos";
        pos->transform.SetParent(&root->transform);
        pos->transform.localPosition = {lastX + Layout::kBossStandX, Layout::kBossY, 0.0f};
        auto cam = GameObject::CreateTemplate("BossCam");
        cam->tag = "BossCam";
        cam->transform.SetParent(&root->transform);
        cam->transform.localPosition = {lastX + Layout::kBossCamX, Layout::kBossCamY, -10.0f};
        auto* v = cam->AddComponent<VirtualCamera>();
        v->Priority = 0;
        v->orthographicSize = Layout::kBossCamSize;
    }
    return root;
}

// Gives the level files in playing order. An override list is returned exactly as it was set,
// unsorted and unfiltered, and the folder asked for is then ignored.
std::vector<std::string> ListFolder(const std::string& folder) {
    if (OverrideActive())
        return Override();
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path().string());
    // Stems are compared as text, not as numbers: "10" comes before "2", so numbered levels need
    // leading zeros. Comparing whole paths would put "a-1.json" before "a.json", because '-' sorts
    // before '.'; by stem "a" comes first.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return Stem(a) < Stem(b); });
    return files;
}

// A rejected file is logged, added to errors if the caller passed a list, and skipped. The result
// then has no gap for it, so an index here can differ from the one in LoadLevelTemplates, which
// keeps an empty place.
std::vector<LevelDefinition> LoadFolder(const std::string& folder, std::vector<std::string>* errors) {
    std::vector<LevelDefinition> levels;
    for (auto& path : ListFolder(folder)) {
        try {
            levels.push_back(Load(path));
        } catch (const LevelFileError& e) {
            Debug::LogError(std::string("Level rejected: ") + e.what());
            if (errors)
                errors->push_back(e.what());
        }
    }
    return levels;
}

std::string DefaultFolder() {
    return FileUtil::Join(Resources::ResourcesDir(), ResourcePaths::kLevels);
}

void UseOnly(std::vector<std::string> files) {
    Override() = std::move(files);
    OverrideActive() = true;
}

void UseDefaultFolder() {
    Override().clear();
    OverrideActive() = false;
}

// The old list and flag are copied by the initialisers before the body replaces them. Scopes may
// be nested as long as they end in reverse order, since each one restores what it found.
ScopedLevelList::ScopedLevelList(std::vector<std::string> files)
    : previous_(Override()), previousActive_(OverrideActive()) {
    UseOnly(std::move(files));
}

// Brings the default folder back for a scope, even inside another scope's override.
ScopedLevelList::ScopedLevelList() : previous_(Override()), previousActive_(OverrideActive()) {
    UseDefaultFolder();
}

ScopedLevelList::~ScopedLevelList() {
    Override() = std::move(previous_);
    OverrideActive() = previousActive_;
}

}  // namespace LevelFile

namespace {

// Every scene with a level manager asks for the whole list. A file is built again only when its
// text changed (a designer editing levels sees the edit on the next scene load); its time would
// not do, as a file rewritten within the file system's resolution (a second in the browser's
// memory folder) keeps it. A rejected file is reported each time it is asked for.
std::vector<Prefab> LoadLevelTemplates() {
    struct Built {
        std::string text;
        Prefab prefab;
    };
    // Kept for the whole process and keyed by path, so an unchanged file gives the same prefab on
    // every request. Entries of files that are no longer listed stay until the process ends.
    static std::map<std::string, Built> cache;
    std::vector<Prefab> prefabs;
    for (auto& path : LevelFile::ListFolder(LevelFile::DefaultFolder())) {
        try {
            std::string text = LevelFile::ReadText(path);
            auto it = cache.find(path);
            // The file is read on every request; a match saves only the parsing and building.
            if (it != cache.end() && it->second.text == text) {
                prefabs.push_back(it->second.prefab);
                continue;
            }
            Prefab prefab = LevelFile::BuildLevel(LevelFile::Parse(text, path));
            // Stored only after parsing and building have succeeded, so the cache never pairs a
            // text with a prefab that was not built from it.
            cache[path] = {std::move(text), prefab};
            prefabs.push_back(std::move(prefab));
        } catch (const std::exception& e) {
            // One bad file costs its own level only, whatever went wrong with it: its place stays
            // (empty), so the levels after it keep their numbers and a stored index its level.
            cache.erase(path);
            Debug::LogError(std::string("Level rejected: ") + e.what());
            prefabs.emplace_back();
        }
    }
    return prefabs;
}

}  // namespace

// Registers the function rather than a finished list, so a later request can run it again and see
// edited files. DefaultFolder uses the same kLevels, which keeps the resource name and the
// directory in step.
TH_AT_STARTUP {
    Resources::RegisterFolder(ResourcePaths::kLevels, LoadLevelTemplates);
}
