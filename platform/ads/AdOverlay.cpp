/*
 * Builds the screen for a running full-screen ad and keeps it in step with the simulator. Create
 * lays out a backdrop, title, close button and countdown from one snapshot of the showing ad. From
 * then on Refresh polls the simulator, rewriting the countdown or destroying the overlay once no
 * ad is showing. The button only asks the simulator to close the ad; the overlay goes at a later
 * refresh.
 */
#include "platform/ads/AdOverlay.h"
#include "platform/Strings.h"

#include <cmath>
#include <string>

#include "platform/ads/AdNetworkSimulator.h"
#include "platform/ui/UI.h"

namespace {

constexpr float kWidth = 1080.0f, kHeight = 1920.0f;

GameObject* Child(GameObject* parent, const char* name, Vector2 at, Vector2 size) {
    GameObject* o = GameObject::Create(name);
    o->transform.SetParent(&parent->transform, false);
    o->transform.SetPosition(Vector3(at, 0.0f));
    o->AddComponent<UIRect>()->size = size;
    return o;
}

// A label `lines` lines high in the tallest face the game draws with (Noto CJK's line is nearly
// 1.5 times its size).
UIText* Text(GameObject* parent, const char* name, Vector2 at, const std::string& text, float fontSize,
             int lines = 1) {
    GameObject* o = Child(parent, name, at, {kWidth * 0.9f, fontSize * 1.5f * static_cast<float>(lines)});
    auto* label = o->AddComponent<UIText>();
    label->text = text;
    label->fontSize = fontSize;
    return label;
}

}  // namespace

// Returns null when no ad is showing, so the ad must already be on record in the simulator.
GameObject* AdOverlay::Create(const std::shared_ptr<AdNetworkSimulator>& sim) {
    auto ad = sim->showing();
    if (!ad)
        return nullptr;
    GameObject* root = GameObject::Create(kObjectName);
    root->AddComponent<Canvas>()->sortingOrder = 32000;  // above every game canvas

    GameObject* backdrop = Child(root, "Backdrop", {kWidth / 2, kHeight / 2}, {kWidth, kHeight});
    backdrop->AddComponent<Image>()->color = Color(0.05f, 0.05f, 0.08f, 0.94f);

    const bool rewarded = ad->info.format == MediationAdFormat::Rewarded;
    Text(root, "Title", {kWidth / 2, kHeight * 0.62f},
         Strings::Get(rewarded ? "ad.rewarded_from" : "ad.from", {ad->info.networkName}), 64.0f, 2);

    GameObject* close = Child(root, "Close", {kWidth / 2, kHeight * 0.2f}, {360.0f, 140.0f});
    close->AddComponent<Image>()->color = Color(0.25f, 0.25f, 0.3f, 1.0f);
    // A weak pointer keeps the button from prolonging the simulator's life; a click after it is
    // gone does nothing.
    std::weak_ptr<AdNetworkSimulator> weak = sim;
    close->AddComponent<Button>()->onClick.AddListener([weak] {
        if (auto s = weak.lock())
            s->CloseAd();
    });
    // Repeats the button's own coordinates, since Child does not take positions as offsets from
    // the parent.
    Text(close, "Text", {kWidth / 2, kHeight * 0.2f}, Strings::Get("ad.close"), 56.0f);

    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->simulator = sim;
    // The title and the countdown may take two lines each ("Récompense dans 5 s", a network's
    // long name): they stay clear of each other.
    overlay->countdown = Text(root, "Countdown", {kWidth / 2, kHeight / 2}, "", 120.0f, 2);
    // Needs `simulator` and `countdown` set first: without a simulator, Refresh would destroy the
    // new overlay.
    overlay->Refresh();
    DontDestroyOnLoad(root);
    return root;
}

void AdOverlay::Update() {
    Refresh();
}

void AdOverlay::Refresh() {
    auto sim = simulator.lock();
    auto ad = sim ? sim->showing() : std::nullopt;
    if (!ad) {
        Destroy(gameObject());
        return;
    }
    if (!countdown)
        return;
    // Rounds up, so 0.8 s left reads 1. The small subtraction stops 3.0000000001 from reading 4,
    // and the clamp holds an overrun at 0.
    const int left = std::max(0, static_cast<int>(std::ceil(ad->duration - ad->elapsed - 1e-6)));
    if (ad->info.format == MediationAdFormat::Rewarded)
        countdown->text = left > 0 ? Strings::Get("ad.reward_in_seconds", {std::to_string(left)})
                                   : Strings::Get("ad.reward_earned");
    else
        countdown->text = std::to_string(left);
}
