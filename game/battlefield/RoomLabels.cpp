#include "game/battlefield/RoomLabels.h"

#include <algorithm>
#include <cmath>

#include "game/battlefield/Enemy.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/Player.h"
#include "platform/Render.h"

float RoomLabels::Width(const std::string& text, float size) {
    return (static_cast<float>(text.size()) * 0.7f + 0.2f) * size;
}

RoomLabels::Label* RoomLabels::Find(WorldText* text) {
    for (auto& l : labels_)
        if (l.text.get() == text)
            return &l;
    labels_.push_back({text, text->fontSize});
    return &labels_.back();
}

void RoomLabels::LateUpdate() {
    // Forget labels that are gone.
    labels_.erase(std::remove_if(labels_.begin(), labels_.end(), [](const Label& l) { return !l.text; }),
                  labels_.end());
    std::vector<Label*> shown = Shown();
    // Where they were built, before any was moved off a wall or lifted onto a second line.
    for (Label* l : shown)
        if (l->lifted) {
            l->text->transform().localPosition = l->at;
            l->lifted = false;
        }
    std::sort(shown.begin(), shown.end(), [](Label* a, Label* b) {
        return a->text->transform().position().x < b->text->transform().position().x;
    });
    // One size for the room: the largest at which every two neighbours on a line keep the gap,
    // never below `smallest` of their own. Shrinking only the pair that touched left one number
    // of three smaller than the others.
    float k = Fits(shown);
    if (k < smallest) {
        // Too many for one line: every second number stands a line higher, over its neighbours'
        // gaps, and the numbers on each line keep the gap between them.
        for (size_t i = 1; i < shown.size(); i += 2) {
            Label& l = *shown[i];
            if (!l.lifted)
                l.at = l.text->transform().localPosition;
            l.lifted = true;
            Transform& t = l.text->transform();
            t.SetPosition(t.position() + Vector3(0.0f, l.size * smallest * kSecondLine, 0.0f));
        }
        k = Fits(shown);
    }
    k = std::max(k, smallest);
    // Off the walls at that size, then sized again for the places they moved to.
    KeepOffTheWalls(shown, k);
    k = std::max(std::min(k, Fits(shown)), smallest);
    for (Label* l : shown) l->text->fontSize = l->size * k;
}

// The last of a full row stands against the wall, and its number, as wide as itself, reached
// into the wall: every occupant's number is drawn inside the walls at the room's size. (The hero's
// is placed by his own label's rule.)
void RoomLabels::KeepOffTheWalls(const std::vector<Label*>& shown, float k) {
    const float across = std::abs(transform().lossyScale().x) / Layout::kFloorScale.x;
    const float middle = transform().position().x;
    const float inner = (Layout::kRoomW * 0.5f - Layout::kRoomWall) * across;
    for (Label* l : shown) {
        Transform& t = l->text->transform();
        if (t.parent() && t.parent()->gameObject()->GetComponent<Player>())
            continue;
        const float half = Width(l->text->text, l->size * k) * 0.5f * std::abs(t.lossyScale().x);
        if (half >= inner)
            continue;
        const Vector3 p = t.position();
        const float x = std::clamp(p.x, middle - inner + half, middle + inner - half);
        if (x == p.x)
            continue;
        if (!l->lifted)
            l->at = t.localPosition;
        l->lifted = true;
        t.SetPosition({x, p.y, p.z});
    }
}

float RoomLabels::Fits(const std::vector<Label*>& shown) const {
    float k = 1.0f;
    for (size_t i = 0; i + 1 < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) k = std::min(k, Fit(*shown[i], *shown[j]));
    return k;
}

// The number labels of the room's active occupants and of the hero standing in it.
std::vector<RoomLabels::Label*> RoomLabels::Shown() {
    std::vector<WorldText*> texts;
    Transform& room = transform();
    for (int i = 0; i < room.childCount(); ++i) {
        GameObject* child = room.GetChild(i)->gameObject();
        if (!child->activeSelf())
            continue;
        WorldText* text = nullptr;
        if (auto* e = child->GetComponent<Enemy>())
            text = e->Hp.get();
        else if (auto* p = child->GetComponent<Player>())
            text = p->HP.get();
        if (text && !text->text.empty() && text->gameObject()->activeInHierarchy())
            texts.push_back(text);
    }
    // Every label is registered before any pointer into labels_ is taken: a later registration
    // may move the list and leave the earlier pointers dangling.
    for (WorldText* t : texts) Find(t);
    std::vector<Label*> shown;
    for (WorldText* t : texts) shown.push_back(Find(t));
    return shown;
}

float RoomLabels::Gap(float size) {
    return Layout::kLabelGap * size;
}

// The share of their own sizes at which two labels on about one line keep the gap between them
// (1 when they do at full size, or stand on different lines).
float RoomLabels::Fit(const Label& left, const Label& right) const {
    const WorldText& a = *left.text;
    const WorldText& b = *right.text;
    Vector3 pa = a.transform().position(), pb = b.transform().position();
    float tall = (left.size + right.size) * 0.5f;
    if (std::abs(pa.y - pb.y) >= tall)
        return 1.0f;
    float need =
        (Width(a.text, left.size) + Width(b.text, right.size)) * 0.5f + Gap(std::min(left.size, right.size));
    float apart = std::abs(pb.x - pa.x);
    return need <= apart ? 1.0f : apart / need;
}
