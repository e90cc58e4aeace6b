#include "game/economy/SpinController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "game/economy/GameManager.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/Strings.h"
#include "platform/services/WallClock.h"

namespace {

const char* const kReadyAt = "SpinReadyAt";

GameManager* Wallet(const Ref<GameManager>& own) {
    return own ? own.get() : GameManager::Instance.get();
}

void SetInteractable(const Ref<Button>& b, bool on) {
    if (b)
        b->interactable = on;
}

}  // namespace

// The factors (360 an hour, 8640 a day) are those of the stamps already stored under
// "StartTime" and "SpinTime"; nothing reads them back, so they stay as they are.
int32_t SpinController::TimeStamp(const std::tm& local) {
    return local.tm_sec + 60 * local.tm_min + 360 * local.tm_hour + 8640 * local.tm_mday;
}

std::string SpinController::CountdownText(int32_t seconds) {
    char text[32];
    // The seconds are padded to two digits behind a space: "{1: 00}".
    std::snprintf(text, sizeof text, "%02d :  %02d ", seconds / 60, seconds % 60);
    return text;
}

int64_t SpinController::Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(WallClock::UtcNow().time_since_epoch()).count();
}

std::tm SpinController::LocalNow() {
    std::time_t t = std::chrono::system_clock::to_time_t(WallClock::UtcNow());
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

bool SpinController::freeSpinReady() const {
    return !counting_ && !(pickerWheel && pickerWheel->isSpinning());
}

bool SpinController::videoSpinOffered() const {
    return !freeSpinReady();
}

std::string SpinController::WonText(const WheelPiece& piece) {
    const bool coin = piece.icon == "coin";
    const char* key = coin ? (piece.amount == 1 ? "spin.won_coin" : "spin.won_coins")
                           : (piece.amount == 1 ? "spin.won_gem" : "spin.won_gems");
    return Strings::Get(key, {std::to_string(piece.amount)});
}

void SpinController::ShowWon(const WheelPiece* piece) {
    if (!wonText)
        return;
    wonText->text = piece ? WonText(*piece) : "";
    wonText->gameObject()->SetActive(piece != nullptr);
}

void SpinController::Start() {
    ShowWon(nullptr);
    gameStart = TimeStamp(LocalNow());
    PlayerPrefs::SetInt("StartTime", gameStart);
    if (uiSpinBtnText)
        freeCaption_ = uiSpinBtnText->text;
    NormalSpin();
    WatchAdsSpin();
    started_ = true;
    ResumeCountdown();
}

// Closing the panel stops its routines, the countdown among them; every showing picks the
// countdown up again from the stored time, so the label moves and the free spin comes back.
void SpinController::OnEnable() {
    if (started_)
        ResumeCountdown();
}

// A countdown begun earlier (on another visit, or before the game was closed) goes on.
void SpinController::ResumeCountdown() {
    if (!PlayerPrefs::HasKey(kReadyAt))
        return;
    int64_t readyAt = 0;
    try {
        readyAt = std::stoll(PlayerPrefs::GetString(kReadyAt));
    } catch (...) {
        Debug::LogWarning("SpinController: unreadable \"SpinReadyAt\"; the free spin is ready");
    }
    const int64_t left = std::clamp<int64_t>(readyAt - Now(), 0, std::max<int32_t>(duration, 0));
    if (left > 0) {
        SetInteractable(uiSpinBtn, false);
        Being(static_cast<int>(left));
    } else if (counting_) {
        // The wait ran out while the panel was closed.
        FreeSpinBack();
    }
}

// A click that arrives after this screen has gone does nothing.
void SpinController::Listen(const Ref<Button>& button, void (SpinController::*onClick)()) {
    if (!button)
        return;
    Ref<SpinController> self(this);
    button->onClick.AddListener([self, onClick] {
        if (self)
            (self.get()->*onClick)();
    });
}

void SpinController::NormalSpin() {
    Listen(uiSpinBtn, &SpinController::OnFreeSpinClick);
}

void SpinController::WatchAdsSpin() {
    Listen(adsSpinBtn, &SpinController::OnAdSpinClick);
}

void SpinController::GetDate() {
    spinTime = TimeStamp(LocalNow());
    PlayerPrefs::SetInt("SpinTime", spinTime);
}

void SpinController::Being(int Second) {
    remainingDuration = Second;
    // One countdown at a time: a component switched off and on again keeps its routine.
    StopCoroutine(countdown_);
    countdown_ = StartCoroutine(UpdateTimer());
}

IEnumerator SpinController::UpdateTimer() {
    counting_ = true;
    while (remainingDuration >= 0) {
        if (uiSpinBtnText)
            uiSpinBtnText->text = CountdownText(remainingDuration);
        --remainingDuration;
        co_await WaitForSeconds{1.0f};
    }
    FreeSpinBack();
}

void SpinController::FreeSpinBack() {
    counting_ = false;
    remainingDuration = 0;
    if (uiSpinBtnText)
        uiSpinBtnText->text = freeCaption_;
    if (!(pickerWheel && pickerWheel->isSpinning()))
        SetInteractable(uiSpinBtn, true);
}

void SpinController::Pay(const WheelPiece& piece) {
    GameManager* wallet = Wallet(gameManager);
    if (!wallet) {
        Debug::LogError("SpinController: no GameManager; " + std::to_string(piece.amount) + " " + piece.icon +
                        " not paid");
        return;
    }
    if (piece.icon == "coin") {
        wallet->AddCoins(piece.amount);
        Debug::Log(std::to_string(piece.amount) + " coin");
    } else if (piece.icon == "diamond") {
        Debug::Log(std::to_string(piece.amount) + " gem");
        wallet->AddGems(piece.amount);
    }
}

void SpinController::OnFreeSpinClick() {
    // The button is off while a spin runs or the countdown goes; a click that still reaches
    // here (a second tap in the same frame) must not spin twice.
    if (!freeSpinReady() || !pickerWheel)
        return;
    SetInteractable(uiSpinBtn, false);
    SetInteractable(adsSpinBtn, false);
    if (uiSpinBtnText)
        uiSpinBtnText->text = "";
    Ref<SpinController> self(this);
    ShowWon(nullptr);
    pickerWheel->OnSpinStart([self] {
        if (self)
            self->GetDate();
    });
    pickerWheel->OnSpinEnd([self](const WheelPiece& piece) {
        if (!self)
            return;
        // The countdown is on the disk before the prize is paid: a game closed in between
        // loses this spin's wait, never pays a spin twice.
        PlayerPrefs::SetString(kReadyAt, std::to_string(Now() + std::max<int32_t>(self->duration, 0)));
        PlayerPrefs::Save();
        self->Pay(piece);
        self->ShowWon(&piece);
        self->Being(self->duration);
        SetInteractable(self->adsSpinBtn, true);
        Debug::Log("End");
    });
    if (!pickerWheel->Spin()) {
        SetInteractable(uiSpinBtn, true);
        SetInteractable(adsSpinBtn, true);
        if (uiSpinBtnText)
            uiSpinBtnText->text = freeCaption_;
    }
}

void SpinController::OnAdSpinClick() {
    if (waitingForVideo_ || !pickerWheel || pickerWheel->isSpinning())
        return;
    waitingForVideo_ = true;
    Ref<SpinController> self(this);
    Tovren::TovrenAdsSdk::ShowRewarded(
        [self](bool res) {
            if (!self)
                return;
            self->waitingForVideo_ = false;
            if (!res) {
                if (self->noVideo)
                    self->noVideo->SetActive(true);
                return;
            }
            if (!self->pickerWheel || self->pickerWheel->isSpinning())
                return;
            SetInteractable(self->uiSpinBtn, false);
            SetInteractable(self->adsSpinBtn, false);
            self->ShowWon(nullptr);
            self->pickerWheel->OnSpinStart([] {});
            self->pickerWheel->OnSpinEnd([self](const WheelPiece& piece) {
                if (!self)
                    return;
                SetInteractable(self->adsSpinBtn, true);
                self->Pay(piece);
                self->ShowWon(&piece);
                // The free spin is back on once no countdown holds it.
                if (!self->counting_)
                    SetInteractable(self->uiSpinBtn, true);
            });
            self->pickerWheel->Spin();
        },
        "mainscene", {});
}
