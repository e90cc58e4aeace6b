#include "content/UiBuilder.h"

#include "platform/ui/LocalText.h"

namespace Ui {

namespace {
GameObject* Child(GameObject* parent, const std::string& name, Vector2 at) {
    GameObject* o = GameObject::Create(name);
    if (parent)
        o->transform.SetParent(&parent->transform, false);
    // Placed after parenting, so that `at` holds as an absolute point: a button at {540, 800}
    // passes its caption that same point to centre it.
    o->transform.SetPosition(Vector3(at, 0.0f));
    return o;
}
}  // namespace

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
}

void Pin(GameObject* o, Vector2 point) {
    auto* rect = o->GetComponent<UIRect>();
    if (!rect)
        rect = o->AddComponent<UIRect>();
    rect->Anchor(point, point);
}

void Cover(GameObject* o) {
    auto* rect = o->GetComponent<UIRect>();
    if (!rect)
        rect = o->AddComponent<UIRect>();
    rect->Anchor({0.0f, 0.0f}, {1.0f, 1.0f}, UIRect::AllEdges);
}

GameObject* Panel(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                  const std::string& sprite, Color color) {
    GameObject* o = Child(parent, name, at);
    o->AddComponent<UIRect>()->size = size;
    // Laid out over the whole canvas, it is meant to cover whatever the screen shows.
    if (at == ScreenFit::kReference * 0.5f && size == ScreenFit::kReference)
        Cover(o);
    auto* image = o->AddComponent<Image>();
    image->sprite = sprite;
    image->color = color;
    return o;
}

GameObject* Decoration(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                       const std::string& sprite, Color color) {
    GameObject* o = Panel(parent, name, at, size, sprite, color);
    o->GetComponent<Image>()->raycastTarget = false;
    return o;
}

UIText* Label(GameObject* parent, const std::string& name, Vector2 at, const std::string& text,
              float fontSize, Color color) {
    GameObject* o = Child(parent, name, at);
    // Labels are rewritten at run time ("COLLECT " + the bonus, counts): give them the width of
    // the screen so a longer text does not wrap, and the height of one line in the tallest face
    // the game draws with (Noto CJK's line is nearly 1.5 times its size); they catch no pointer.
    o->AddComponent<UIRect>()->size = {1000.0f, fontSize * 1.5f};
    auto* label = o->AddComponent<UIText>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    return label;
}

UIText* Caption(GameObject* parent, const std::string& name, Vector2 at, const std::string& key,
                float fontSize, Color color) {
    UIText* label = Label(parent, name, at, "", fontSize, color);
    LocalText::Show(label, key);
    return label;
}

Button* MakeButton(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                   const std::string& captionKey, std::function<void()> onClick, const std::string& sprite) {
    GameObject* o = Panel(parent, name, at, size, sprite);
    auto* button = o->AddComponent<Button>();
    if (onClick)
        button->onClick.AddListener(std::move(onClick));
    if (!captionKey.empty())
        Caption(o, "Text", at, captionKey, size.y * 0.4f, {1, 1, 1, 1});
    return button;
}

void Ribbon(GameObject* panel, Vector2 at, const std::string& titleKey) {
    Decoration(panel, "Ribbon", at, {760, 150}, "title_ribbon");
    Caption(panel, "Title", at + Vector2(0, 6), titleKey, 70);
}

GameObject* Notice(GameObject* parent, const std::string& name, const NoticeLayout& layout,
                   const std::string& firstKey, const std::string& secondKey) {
    GameObject* notice = Panel(parent, name, {540, 960}, layout.size, "panel");
    Caption(notice, "Message", {540, layout.firstLine}, firstKey, layout.firstSize);
    if (secondKey.empty())
        Label(notice, "Message2", {540, layout.secondLine}, "", layout.secondSize);
    else
        Caption(notice, "Message2", {540, layout.secondLine}, secondKey, layout.secondSize);
    MakeButton(
        notice, "OkButton", {540, layout.ok}, {300, 120}, "common.ok",
        [ref = Ref<GameObject>(notice)] {
            if (ref)
                ref->SetActive(false);
        },
        "button");
    notice->SetActive(false);
    return notice;
}

GameObject* VideoBadge(GameObject* button, Vector2 at, Vector2 size) {
    const Vector2 badge{104.0f, 78.0f};
    // Mostly outside the button's corner, so it never covers the end of the caption.
    return Decoration(button, "VideoBadge", at + size * 0.5f - badge * Vector2(0.1f, 0.3f), badge,
                      "video_badge");
}

}  // namespace Ui
