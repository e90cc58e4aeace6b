// The beaten and the dead stay inside the room they fell in: drawn frame by frame in virtual time
// as they tumble, turn and fade, a beaten occupant never sinks through its floor line and a
// fallen hero never reaches through the wall. Read from where the draw walk puts each picture
// (turned as it is drawn), not from pixels.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "app/towerhero/ScreenshotPlay.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Player.h"
#include "game/match/DropList.h"
#include "game/match/PlayerController.h"
#include "platform/PlayerPrefs.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"
#include "tests/common/TestWorld.h"

namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::string Str(const Box& b) {
    std::ostringstream s;
    s << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << "]";
    return s.str();
}

// Pictures have soft edges and outlines reaching a little past what reads as the thing.
constexpr float kSlack = 6.0f;

struct Case {
    const char* what;
    const char* drops;  // on level 1: the hero of 10 beside a 5 below and a 12 above
    bool heroDies;
};
const Case kCases[] = {
    {"the 5 beaten on the bottom floor", "1:0", false},
    {"the hero beaten by the 12", "1:1", true},
};

}  // namespace

TEST(Fallen, KeepInsideTheRoomTheyFellIn) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        PlayerPrefs::SetInt("Level", 0);
        w->LoadSceneNow("Playing Scene");
        w->Step();
        // Who is beaten, and the room he falls in, as the fight starts.
        ScreenshotPlay::Play(*w, DropList::Parse(c.drops));
        Player* hero = Player::Instance.get();
        ASSERT_TRUE(hero && hero->transform().parent());
        GameObject* room = hero->transform().parent()->gameObject();
        GameObject* fallen = hero->gameObject();
        if (!c.heroDies) {
            Enemy* beaten = room->GetComponentInChildren<Enemy>();
            ASSERT_TRUE(beaten);
            fallen = beaten->gameObject();
        }
        Ref<GameObject> fallenRef = fallen, roomRef = room;

        SdlOffscreen shot(1080, 1920);
        std::map<const GameObject*, Box> shown;
        shot.renderer().OnShows([&](const GameObject& o, float x, float y, float bw, float bh) {
            if (!shown.count(&o))
                shown[&o] = {x, y, x + bw, y + bh};
        });
        bool fell = false;
        for (int frame = 0;
             frame < 150 && fallenRef && roomRef && fallenRef->transform.parent() == &roomRef->transform;
             ++frame) {
            w->Step();
            shown.clear();
            shot.Render(*w);
            if (!shown.count(fallenRef.get()) || !shown.count(roomRef.get()))
                continue;
            const Box& body = shown[fallenRef.get()];
            const Box& inside = shown[roomRef.get()];
            auto* enemy = fallenRef->GetComponent<Enemy>();
            fell = fell || (enemy ? enemy->isFall : hero->playerController && hero->playerController->isDead);
            EXPECT_TRUE(body.y1 <= inside.y1 + kSlack && body.x0 >= inside.x0 - kSlack &&
                        body.x1 <= inside.x1 + kSlack)
                << fallenRef->name << " " << Str(body) << " leaves its room " << Str(inside) << " " << frame
                << " frames after the drop";
        }
        EXPECT_TRUE(fell) << "nobody fell";
    }
}
