// Every shipped level at the screen sizes players have: in each room (bonus chests and princesses
// among the occupants) no two occupants (gates included) are drawn in one spot, no two numbers
// touch, no number touches another occupant (a gate's bars included), and every number sits inside its room;
// the numbers of a room keep one size and, side by side, a clear space of Layout::kLabelGap of their height.
// Read from where the draw walk puts each object (what its picture's art covers, its text's line), not from
// pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/towerhero/LevelPreview.h"
#include "content/LevelFile.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/Player.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/SpriteInfo.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"
#include "tests/common/TestWorld.h"

namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const Box& o, float margin) const {
        return x0 + margin < o.x1 && o.x0 + margin < x1 && y0 + margin < o.y1 && o.y0 + margin < y1;
    }
    // Judged on what the art covers: neighbours in a full room may stand a little in front of one
    // another, by up to kOneSpot of the narrower one's width (two thirds of each still shows);
    // more, and the two are drawn in one spot.
    bool Covers(const Box& o, float slack) const {
        const float shared = std::min(x1, o.x1) - std::max(x0, o.x0);
        return Overlaps(o, slack) && shared > kOneSpot * std::min(x1 - x0, o.x1 - o.x0);
    }
    static constexpr float kOneSpot = 1.0f / 3.0f;
    float h() const { return y1 - y0; }
    bool SharesLine(const Box& o) const { return y0 < o.y1 && o.y0 < y1; }
    // The clear space between the two sideways.
    float Apart(const Box& o) const { return std::max(o.x0 - x1, x0 - o.x1); }
    bool Inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
    void Add(const Box& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};

std::string Str(const Box& b) {
    std::ostringstream s;
    s << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << "]";
    return s.str();
}

// One occupant as drawn: its pictures together, and its number.
struct Drawn {
    std::string name;
    bool gate = false;
    bool hasBody = false, hasLabel = false;
    Box body, label;
    const WorldText* text = nullptr;
};

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1080, 1920}, {1080, 2400}, {1536, 2048}};

// Pictures have soft edges and outlines reaching a little past what reads as the thing.
constexpr float kSlack = 2.0f;

// The room inside its walls and under its ceiling beam, from the box its picture is drawn in
// (a top floor's picture reaches up past the room to its roof).
Box Interior(const Box& picture, const GameObject& room) {
    const auto* sprite = room.GetComponent<SpriteRenderer>();
    const auto svg =
        sprite ? FileUtil::ReadText(std::string(TH_REPO_DIR) + "/assets/sprites/" + sprite->sprite + ".svg")
               : std::nullopt;
    const SpriteInfo info = svg ? SpriteInfo::Parse(*svg) : SpriteInfo{};
    Box r = picture;
    if (info.boxSize.x > 0 && info.boxSize.y > 0) {
        const float kx = (picture.x1 - picture.x0) / info.pixels.x,
                    ky = (picture.y1 - picture.y0) / info.pixels.y;
        r = {picture.x0 + info.boxAt.x * kx, picture.y0 + info.boxAt.y * ky, 0, 0};
        r.x1 = r.x0 + info.boxSize.x * kx, r.y1 = r.y0 + info.boxSize.y * ky;
    }
    const float wall = Layout::kRoomWall / Layout::kRoomW * (r.x1 - r.x0),
                beam = Layout::kRoomBeam / Layout::kRoomH * (r.y1 - r.y0);
    return {r.x0 + wall, r.y0 + beam, r.x1 - wall, r.y1};
}

class RoomLayout : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(RoomLayout, NothingInARoomIsDrawnOverAnythingElse) {
    const int level = GetParam();
    for (const Size& size : kSizes) {
        SCOPED_TRACE("level " + std::to_string(level + 1) + " at " + std::to_string(size.w) + "x" +
                     std::to_string(size.h));
        TestWorld w;
        GameObject* root = LevelPreview::SpawnLevel(level);
        ASSERT_NE(root, nullptr);
        LevelPreview::AddCamera(root);
        w->Step(3);
        SdlOffscreen shot(size.w, size.h);
        std::map<const GameObject*, std::vector<Box>> shown, seen;
        shot.renderer().OnShown([&](const GameObject& o, const SdlRenderer::Shown& s) {
            shown[&o].push_back({s.box.x, s.box.y, s.box.x + s.box.w, s.box.y + s.box.h});
            seen[&o].push_back(
                {s.visible.x, s.visible.y, s.visible.x + s.visible.w, s.visible.y + s.visible.h});
        });
        shot.Render(*w);

        for (Floor* floor : FindObjectsOfType<Floor>()) {
            GameObject& room = *floor->gameObject();
            if (!room.activeInHierarchy() || !shown.count(&room))
                continue;
            const Box roomBox = Interior(shown[&room].front(), room);
            std::vector<Drawn> occupants;
            Transform& t = room.transform;
            for (int i = 1; i < t.childCount(); ++i) {
                GameObject& child = *t.GetChild(i)->gameObject();
                if (!child.activeInHierarchy())
                    continue;
                Drawn d;
                d.name = child.name;
                d.gate = child.CompareTag("Gate");
                std::vector<GameObject*> parts{&child};
                for (size_t k = 0; k < parts.size(); ++k) {
                    GameObject* p = parts[k];
                    for (int c = 0; c < p->transform.childCount(); ++c)
                        if (p->transform.GetChild(c)->gameObject()->activeInHierarchy())
                            parts.push_back(p->transform.GetChild(c)->gameObject());
                    auto it = seen.find(p);
                    if (it == seen.end())
                        continue;
                    const bool label = p->GetComponent<WorldText>() != nullptr;
                    for (const Box& b : it->second) {
                        bool& has = label ? d.hasLabel : d.hasBody;
                        Box& into = label ? d.label : d.body;
                        if (!has)
                            into = b, has = true;
                        else
                            into.Add(b);
                    }
                    if (label)
                        d.text = p->GetComponent<WorldText>();
                }
                occupants.push_back(d);
            }
            const std::string where = room.name + " of " + room.transform.parent()->gameObject()->name;
            for (size_t i = 0; i < occupants.size(); ++i) {
                const Drawn& a = occupants[i];
                if (a.hasLabel) {
                    EXPECT_TRUE(a.label.Inside(roomBox))
                        << where << ": the number of " << a.name << " " << Str(a.label)
                        << " reaches past the room's walls and ceiling " << Str(roomBox);
                }
                for (size_t j = i + 1; j < occupants.size(); ++j) {
                    const Drawn& b = occupants[j];
                    if (a.hasBody && b.hasBody) {
                        EXPECT_FALSE(a.body.Covers(b.body, kSlack))
                            << where << ": " << a.name << " " << Str(a.body) << " and " << b.name << " "
                            << Str(b.body) << " are drawn in one spot";
                    }
                    if (a.hasLabel && b.hasLabel) {
                        // Side by side they keep a clear space, or they read as one sum.
                        const float gap = Layout::kLabelGap * std::min(a.label.h(), b.label.h()) - 1.0f;
                        EXPECT_FALSE(a.label.Overlaps(b.label, 0.0f) ||
                                     (a.label.SharesLine(b.label) && a.label.Apart(b.label) < gap))
                            << where << ": the numbers of " << a.name << " " << Str(a.label) << " and "
                            << b.name << " " << Str(b.label) << " run together";
                        EXPECT_NEAR(a.label.h(), b.label.h(), 1.0f) << where << ": the numbers of " << a.name
                                                                    << " and " << b.name << " differ in size";
                    }
                    // A number stays clear of the other figures (a gate's bars among them): one
                    // touching a crown or a hilt reads as part of that figure.
                    for (const auto& [owner, other] : {std::pair{&a, &b}, std::pair{&b, &a}})
                        if (owner->hasLabel && other->hasBody) {
                            EXPECT_FALSE(owner->label.Overlaps(other->body, kSlack))
                                << where << ": " << other->name << " " << Str(other->body)
                                << " touches the number of " << owner->name << " " << Str(owner->label);
                        }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RoomLayout,
    ::testing::Range(0, static_cast<int>(LevelFile::ListFolder(LevelFile::DefaultFolder()).size())),
    [](const auto& level) { return "Level" + std::to_string(level.param + 1); });

// The hero's own number, where he stands as play opens in the stacked levels, whose rooms are
// low under the row above: it keeps off his room's walls and ceiling beam as the occupants' do.
TEST(RoomLayoutHero, TheHerosNumberStaysInsideHisRoom) {
    for (int number : {12, 31}) {
        for (const Size& size : kSizes) {
            SCOPED_TRACE("level " + std::to_string(number) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            TestWorld w(WorldOptions{.screenWidth = size.w, .screenHeight = size.h});
            PlayerPrefs::SetInt("Level", number - 1);
            w->LoadSceneNow("Playing Scene");
            w->Step();
            if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
                offer->SetActive(false);
            w->RunFor(3.0);
            Player* hero = Player::Instance.get();
            ASSERT_TRUE(hero && hero->HP);
            // The room he stands in: the one whose middle is nearest above his feet.
            GameObject* in = nullptr;
            float nearest = 1e30f;
            for (Floor* f : FindObjectsOfType<Floor>()) {
                const Vector3 d = f->transform().position() - hero->transform().position();
                if (f->gameObject()->activeInHierarchy() && d.y > 0 && glm::length(d) < nearest)
                    nearest = glm::length(d), in = f->gameObject();
            }
            ASSERT_TRUE(in);
            GameObject& room = *in;
            SdlOffscreen shot(size.w, size.h);
            std::map<const GameObject*, Box> shown;
            shot.renderer().OnShows([&](const GameObject& o, float x, float y, float bw, float bh) {
                if (!shown.count(&o))
                    shown[&o] = {x, y, x + bw, y + bh};
            });
            shot.Render(*w);
            ASSERT_TRUE(shown.count(&room) && shown.count(hero->HP->gameObject()));
            const Box inside = Interior(shown[&room], room), label = shown[hero->HP->gameObject()];
            EXPECT_TRUE(label.Inside(inside)) << "the hero's number " << Str(label)
                                              << " reaches past his room's walls and ceiling " << Str(inside);
        }
    }
}
