#pragma once
// The spin wheel screen: a free spin, then a countdown on its button until the next one, and a
// spin for a watched video at any time. The wheel lands on a piece; a "coin" piece pays its
// amount in coins, a "diamond" piece in gems, saved at once through the wallet.
//
// The free spin's return is kept on the wall clock ("SpinReadyAt", seconds since 1970 UTC), so
// the countdown goes on after leaving the screen or the game. A clock set back never makes the
// wait longer than one countdown, and never gives a spin early. The two time stamps "StartTime"
// and "SpinTime" use the game's historic formula (second + 60 minute + 360 hour + 8640 day, on
// local time) and are written for whoever reads them; nothing here reads them back.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/Coroutine.h"
#include "platform/Object.h"
#include "platform/ui/PickerWheel.h"
#include "platform/ui/UI.h"

class GameManager;

class SpinController : public Behaviour<SpinController> {
public:
    Ref<Button> uiSpinBtn;
    Ref<Button> adsSpinBtn;
    Ref<UIText> uiSpinBtnText;
    Ref<PickerWheel> pickerWheel;
    Ref<GameManager> gameManager;
    int32_t duration = 0;
    int32_t remainingDuration = 0;
    std::string _startDate, _checkDate;
    std::time_t dur = 0;
    int32_t spinTime = 0;
    int32_t gameStart = 0;
    // Shown when a video could not be watched.
    Ref<GameObject> noVideo;
    // What the last spin paid ("You won 500 coins!"), shown once the wheel stops and hidden
    // while the next one turns.
    Ref<UIText> wonText;

    void NormalSpin();
    void WatchAdsSpin();
    void Being(int Second);
    IEnumerator UpdateTimer();
    void GetDate();

    // second + 60 minute + 360 hour + 8640 day of the month.
    static int32_t TimeStamp(const std::tm& local);
    // "{0:00} : {1: 00} ": 125 s reads "02 :  05 ".
    static std::string CountdownText(int32_t seconds);
    // Whether the free spin may be taken now.
    bool freeSpinReady() const;
    // The spin for a video is a spin again: offered once the free spin has been taken (while its
    // countdown runs), never in place of a free spin.
    bool videoSpinOffered() const;
    // "You won 500 coins!", "You won 1 gem!".
    static std::string WonText(const WheelPiece& piece);

    void Start() override;
    void OnEnable() override;
    const char* TypeName() const override { return "SpinController"; }

private:
    void Listen(const Ref<Button>& button, void (SpinController::*onClick)());
    void OnFreeSpinClick();
    void OnAdSpinClick();
    void Pay(const WheelPiece& piece);
    void ShowWon(const WheelPiece* piece);
    void FreeSpinBack();
    void ResumeCountdown();
    static int64_t Now();
    static std::tm LocalNow();

    std::string freeCaption_;
    Coroutine countdown_;
    bool started_ = false;
    bool counting_ = false;
    bool waitingForVideo_ = false;
};
