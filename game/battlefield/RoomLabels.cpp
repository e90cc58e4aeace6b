#include "game/battlefield/RoomLabels.h"

#include <algorithm>
#include <cmath>

#include "game/battlefield/Enemy.h"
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
    // Back to their own size, then shrink pairs that would still touch, left to right.
    for (Label* l : shown) l->text->fontSize = l->size;
    std::sort(shown.begin(), shown.end(), [](Label* a, Label* b) {
        return a->text->transform().position().x < b->text->transform().position().x;
    });
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) Separate(*shown[i], *shown[j]);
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

// Two labels on about one line that would touch shrink together, each no smaller than
// `smallest` of its own size.
void RoomLabels::Separate(Label& left, Label& right) const {
    WorldText& a = *left.text;
    WorldText& b = *right.text;
    Vector3 pa = a.transform().position(), pb = b.transform().position();
    float tall = (a.fontSize + b.fontSize) * 0.5f;
    if (std::abs(pa.y - pb.y) >= tall)
        return;
    float space = std::abs(pb.x - pa.x) - gap;
    float need = (Width(a.text, a.fontSize) + Width(b.text, b.fontSize)) * 0.5f;
    if (need <= space)
        return;
    float k = std::max(0.0f, space) / need;
    a.fontSize = std::max(left.size * smallest, a.fontSize * k);
    b.fontSize = std::max(right.size * smallest, b.fontSize * k);
}
