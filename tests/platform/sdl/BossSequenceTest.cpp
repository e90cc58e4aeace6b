// The boss levels played to their end as a player would, frame by frame in virtual time, at the
// screen sizes players have: the level's title and counters stay up from the first frame of play
// (the opening look over the level and the way to the boss included); the hero's number, however
// big he grows and however far the camera zooms out, is never drawn smaller than the least size
// the view keeps for it nor up under the interface; the boss's number is drawn only over the
// boss, never left in the air once he has tumbled away; the grown hero, striking, leaves most of
// the boss in view.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/towerhero/ScreenshotPlay.h"
#include "content/LevelFile.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Player.h"
#include "game/match/BattleController.h"
#include "game/match/DropList.h"
#include "game/match/PlayView.h"
#include "platform/Camera.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SdlRenderer.h"
#include "tests/common/TestWorld.h"

namespace {

// Screen pixels, y down.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float h() const { return y1 - y0; }
    bool Overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
    // The head of a figure drawn in this box: the upper half of the hero's picture and of every
    // boss's.
    Box Head() const { return {x0, y0, x1, y0 + h() * 0.5f}; }
    // The share of this box that `b` covers.
    float CoveredBy(const Box& b) const {
        const float w = std::min(x1, b.x1) - std::max(x0, b.x0), t = std::min(y1, b.y1) - std::max(y0, b.y0);
        const float area = (x1 - x0) * h();
        return w > 0 && t > 0 && area > 0 ? w * t / area : 0.0f;
    }
};

// Face to face, the grown hero covers no more than this share of what the boss's art covers, at
// the height of his strike too: two thirds of the boss still show as he takes every blow.
constexpr float kBossCoveredAtMost = 1.0f / 3.0f;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1080, 1920}, {1080, 2400}, {1536, 2048}};

std::vector<DropList::Drop> KnownDrops(int number) {
    auto text = FileUtil::ReadText(std::string(TH_REPO_DIR) + "/levels/solutions.json");
    if (!text)
        return {};
    nlohmann::json doc = JsonInput::Parse(*text);
    char name[32];
    std::snprintf(name, sizeof name, "Level %03d.json", number);
    if (!doc.is_object() || !doc.contains(name) || !doc[name].is_string())
        return {};
    return DropList::Parse(doc[name].get<std::string>());
}

bool InterfaceUp() {
    GameObject* title = GameObject::FindWithTag("LV");
    return title && title->activeInHierarchy();
}

// The level numbers (from 1) of the shipped levels that end with a boss.
std::vector<int> BossLevels() {
    std::vector<int> numbers;
    const std::vector<std::string> files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    for (size_t i = 0; i < files.size(); ++i)
        if (LevelFile::Load(files[i]).boss.HP != 0)
            numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

// "level N at WxH": where a case run at every size failed.
std::string LevelAt(int number, const Size& size) {
    return "level " + std::to_string(number) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h);
}

// The level, its weapon offer declined, with the interface checked at every frame of the
// opening look over it.
void StartPlay(World& w, int number, const std::function<void(int)>& eachFrame = nullptr) {
    PlayerPrefs::SetInt("Level", number - 1);
    w.LoadSceneNow("Playing Scene");
    w.Step();
    if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
        offer->SetActive(false);
    for (int frame = 0; frame < 240; ++frame) {
        w.Step();
        ASSERT_TRUE(InterfaceUp()) << "the interface is gone " << frame << " frames into play";
        if (eachFrame)
            eachFrame(frame);
    }
}

class OpeningLook : public ::testing::TestWithParam<int> {};
class BossSequence : public ::testing::TestWithParam<int> {};

}  // namespace

// A level of three towers (14) and one with a boss (13) look over their towers as play opens.
// The hero's number goes with him: as the view leaves his tower it stood at the screen's edge,
// over the numbers of the room there.
TEST_P(OpeningLook, KeepsTheInterfaceUpAndTheHerosNumberWithHim) {
    TestWorld w;
    SdlOffscreen shot(1080, 1920);
    std::map<const GameObject*, Box> shown;
    shot.renderer().OnShows([&](const GameObject& o, float x, float y, float bw, float bh) {
        shown[&o] = {x, y, x + bw, y + bh};
    });
    bool told = false;
    StartPlay(*w, GetParam(), [&](int frame) {
        Player* hero = Player::Instance.get();
        if (frame % 6 || told || !hero || !hero->HP)
            return;
        shown.clear();
        shot.Render(*w);
        const GameObject* label = hero->HP->gameObject();
        if (!shown.count(label))
            return;
        const Box& number = shown[label];
        const Box body =
            shown.count(hero->gameObject()) ? shown[hero->gameObject()] : Box{-1e9f, 0, -1e9f, 0};
        if (number.x1 <= body.x0 || number.x0 >= body.x1) {
            told = true;
            ADD_FAILURE() << "the hero's number " << hero->HP->text << " stands away from him, " << frame
                          << " frames into play";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Levels, OpeningLook, ::testing::Values(13, 14),
                         [](const auto& level) { return "Level" + std::to_string(level.param); });

// Once play opens the boss is either whole on screen or not drawn: beside a stack of rooms, a
// screen wider than the game's shape showed half of him at its edge, his number cut in two.
TEST_P(BossSequence, IsNotCutAtTheScreensEdgeWhilePlayGoesOn) {
    const int number = GetParam();
    for (const Size& size : kSizes) {
        SCOPED_TRACE(LevelAt(number, size));
        TestWorld w(WorldOptions{.screenWidth = size.w, .screenHeight = size.h});
        StartPlay(*w, number);
        if (HasFatalFailure())
            return;
        auto* match = FindObjectOfType<BattleController>();
        ASSERT_TRUE(match && match->boss && !match->reviewing())
            << "no boss, or still looking over the level";
        Enemy* bossEnemy = match->boss->GetComponent<Enemy>();
        ASSERT_TRUE(bossEnemy && bossEnemy->Hp);
        SdlOffscreen shot(size.w, size.h);
        std::map<const GameObject*, Box> shown;
        shot.renderer().OnShows([&](const GameObject& o, float x, float y, float bw, float bh) {
            shown[&o] = {x, y, x + bw, y + bh};
        });
        shot.Render(*w);
        const Box whole{0.0f, 0.0f, static_cast<float>(size.w), static_cast<float>(size.h)};
        for (const GameObject* part : {match->boss.get(), bossEnemy->Hp->gameObject()}) {
            if (!shown.count(part))
                continue;
            const Box& b = shown[part];
            EXPECT_FALSE(b.Overlaps(whole) &&
                         (b.x0 < whole.x0 || b.x1 > whole.x1 || b.y0 < whole.y0 || b.y1 > whole.y1))
                << part->name << " is cut at the edge of the screen";
        }
    }
}

TEST_P(BossSequence, NumbersStayReadableAndWithTheirOwnersAndTheInterfaceStaysUp) {
    const int number = GetParam();
    const std::vector<DropList::Drop> drops = KnownDrops(number);
    ASSERT_FALSE(drops.empty()) << "level " << number << " has no drop list in levels/solutions.json";
    for (const Size& size : kSizes) {
        SCOPED_TRACE(LevelAt(number, size));
        TestWorld w(WorldOptions{.screenWidth = size.w, .screenHeight = size.h});
        StartPlay(*w, number);
        if (HasFatalFailure())
            return;
        ScreenshotPlay::Play(*w, drops);
        auto* match = FindObjectOfType<BattleController>();
        ASSERT_TRUE(match && match->boss) << "no boss";
        Ref<GameObject> boss = match->boss;
        Enemy* bossEnemy = boss->GetComponent<Enemy>();
        ASSERT_TRUE(bossEnemy && bossEnemy->Hp);
        const GameObject* bossLabel = bossEnemy->Hp->gameObject();

        // The ad banner's strip along the bottom, which hides what is drawn under it: its top, in
        // pixels from the top.
        const ScreenFit screen = w->screen();
        const SdlOverlay::Rect banner = SdlOverlay::Banner(screen);
        const float bannerTop = static_cast<float>(size.h) -
                                screen.ToScreen(banner.centre + banner.size * 0.5f, SdlOverlay::kCanvas).y;
        SdlOffscreen shot(size.w, size.h);
        // Picture boxes, and the part of each its art covers.
        std::map<const GameObject*, Box> shown, seen;
        shot.renderer().OnShown([&](const GameObject& o, const SdlRenderer::Shown& s) {
            shown[&o] = {s.box.x, s.box.y, s.box.x + s.box.w, s.box.y + s.box.h};
            seen[&o] = {s.visible.x, s.visible.y, s.visible.x + s.visible.w, s.visible.y + s.visible.h};
        });
        bool grew = false, fell = false;
        float mostCovered = 0.0f;
        std::string mostWhen;
        bool faced = false;
        std::set<std::string> told;
        for (int frame = 0; frame < 420 && !w->pendingScene() && w->activeSceneName() == "Playing Scene";
             ++frame) {
            w->Step();
            const std::string when = std::to_string(frame) + " frames after the last drop";
            ASSERT_TRUE(InterfaceUp()) << "the interface is gone " << when;
            Player* hero = Player::Instance.get();
            Camera* camera = Camera::main();
            ASSERT_TRUE(hero && camera);
            grew = grew || hero->transform().lossyScale().y > 2.0f;
            if (WorldText* label = hero->HP.get(); label && label->gameObject()->activeInHierarchy() &&
                                                   !label->text.empty() && !hero->transform().parent()) {
                const float high = label->fontSize * std::abs(label->transform().lossyScale().y);
                EXPECT_GE(high / (2.0f * camera->orthographicSize), PlayView::kMinNumberShare)
                    << "the hero's number " << label->text << " is drawn " << high << " high in a view "
                    << 2.0f * camera->orthographicSize << " high, " << when;
                const PlayView::Area free = PlayView::WorldAreaNow();
                EXPECT_LE(label->transform().position().y + high * 0.5f, free.top + 1e-3f)
                    << "the hero's number " << label->text << " runs up under the interface, " << when;
            }
            fell = fell || (bossEnemy && bossEnemy->isFall);
            // Drawn only while the boss's number shows, which is all the pictures are for, and at
            // 15 a second: the quickest move, the grown hero's half-second strike, is still seen
            // at seven points.
            if (frame % 4 || !boss || !bossLabel->activeInHierarchy())
                continue;
            shown.clear();
            shot.Render(*w);
            if (!shown.count(bossLabel))
                continue;
            ASSERT_TRUE(shown.count(boss.get())) << "the boss's number is drawn without the boss, " << when;
            const Box& body = shown[boss.get()];
            const Box& numberBox = shown[bossLabel];
            // Its number stands at his head or at his feet: not off to a side, nor a body's
            // height away from him.
            EXPECT_TRUE(numberBox.x1 > body.x0 && numberBox.x0 < body.x1 &&
                        numberBox.y1 >= body.y0 - 0.25f * body.h() &&
                        numberBox.y0 <= body.y1 + 0.25f * body.h())
                << "the boss's number is left in the air, " << when;
            EXPECT_LE(numberBox.y1, bannerTop) << "the boss's number is under the ad banner, " << when;
            // Face to face, the grown hero in front of the boss: each number clear of the other
            // one's head and of the other number (the first frame where one is not is told).
            if (!grew || !shown.count(hero->gameObject()))
                continue;
            faced = true;
            const GameObject* heroLabel = hero->HP ? hero->HP->gameObject() : nullptr;
            const bool heroNumber = heroLabel && shown.count(heroLabel);
            const struct {
                bool crosses;
                const char* what;
            } clear[] = {
                {numberBox.Overlaps(shown[hero->gameObject()].Head()),
                 "the boss's number covers the hero's face"},
                {heroNumber && shown[heroLabel].Overlaps(body.Head()),
                 "the hero's number covers the boss's face"},
                {heroNumber && shown[heroLabel].Overlaps(numberBox), "the two numbers cross"},
            };
            for (const auto& c : clear)
                if (c.crosses && told.insert(c.what).second)
                    ADD_FAILURE() << c.what << ", " << when;
            if (!bossEnemy->isFall) {
                const float covered = seen[boss.get()].CoveredBy(seen[hero->gameObject()]);
                if (covered > mostCovered)
                    mostCovered = covered, mostWhen = when;
            }
        }
        EXPECT_LE(mostCovered, kBossCoveredAtMost)
            << "the grown hero covers " << mostCovered << " of the boss, " << mostWhen;
        EXPECT_TRUE(faced) << "no frame showed the two of them face to face";
        EXPECT_TRUE(grew) << "the hero never grew for the boss";
        EXPECT_TRUE(fell) << "the boss never fell";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BossSequence, ::testing::ValuesIn(BossLevels()),
                         [](const auto& level) { return "Level" + std::to_string(level.param); });
