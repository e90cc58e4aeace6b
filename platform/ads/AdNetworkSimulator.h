#pragma once
// The mediation SDK of the desktop build: a local ad network that fills, fails, shows and pays
// as its configuration file says, with no network at all.
//
// Loads answer after `loadLatency` seconds with a fill (chance `fillRate`) or a load failure
// whose code is drawn from `errorCodes`. A shown full-screen ad is displayed and paid on the
// next frame and closes by itself after `showDuration` seconds; a rewarded ad earns its reward
// only when it runs to the end, and CloseAd() before that closes it without one. The front end
// draws the showing ad from showing() and calls CloseAd() from its close button; headless, the
// ad simply runs out. Banners load once when created and pay each time they become visible.
//
// Time is the world's unscaled time (delayed calls), so a paused game (time scale 0) does not
// hold an ad open, and every event reaches the adapter from the frame loop, on the main thread.
// Randomness has its own seeded source: ads never disturb the game's random sequence.
//
// The configuration file (assets/ads/simulator.json by default; the environment variable
// TH_AD_SIMULATOR_CONFIG names another):
//
//     { "seed": 1, "initLatency": 0.2, "tablet": false, "overlay": true,
//       "formats": { "interstitial": { "fillRate": 0.9, "loadLatency": 1.0,
//                                      "errorCodes": ["NoFill", "Timeout"],
//                                      "displayFailRate": 0.0, "showDuration": 5.0,
//                                      "revenue": 0.0012, "network": "SimNetwork" },
//                    "rewarded": {...}, "banner": {...}, "appOpen": {...} } }
//
// Every field is optional and takes the default below; an unknown key is ignored.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ads/MediationSdk.h"

struct AdSimulatorFormatConfig {
    double fillRate = 1.0;     // chance in [0, 1] that a load fills
    double loadLatency = 1.0;  // seconds from a load request to its answer
    std::vector<MediationErrorCode> errorCodes{MediationErrorCode::NoFill};  // drawn for a failed load
    double displayFailRate = 0.0;  // chance in [0, 1] that a show of a ready ad fails to display
    double showDuration = 5.0;     // seconds a full-screen ad stays up when nobody closes it
    double revenue = 0.001;        // USD paid per impression
    std::string network = "SimNetwork";
};

struct AdSimulatorConfig {
    uint64_t seed = 1;
    double initLatency = 0.2;
    bool tablet = false;
    // Puts an AdOverlay (countdown and close button) on screen while a full-screen ad shows.
    bool overlay = true;
    AdSimulatorFormatConfig interstitial;
    AdSimulatorFormatConfig rewarded;
    AdSimulatorFormatConfig banner;
    AdSimulatorFormatConfig appOpen;

    const AdSimulatorFormatConfig& Of(MediationAdFormat format) const;

    // Throws std::invalid_argument naming `source`, the field and the bad value.
    static AdSimulatorConfig Parse(const std::string& jsonText, const std::string& source);
    // Reads and parses a file; throws std::invalid_argument when it cannot be read or parsed.
    static AdSimulatorConfig Load(const std::string& path);
    // TH_AD_SIMULATOR_CONFIG, or ads/simulator.json in the assets folder.
    static std::string DefaultPath();
};

class AdNetworkSimulator : public FormatMediationSdk,
                           public std::enable_shared_from_this<AdNetworkSimulator> {
public:
    explicit AdNetworkSimulator(AdSimulatorConfig config = {});
    ~AdNetworkSimulator() override;

    // The simulator of the default configuration file. A file that is missing or wrong is
    // reported in the log and the built-in defaults are used, so the game still runs.
    static std::shared_ptr<AdNetworkSimulator> CreateDefault();

    const AdSimulatorConfig& config() const { return config_; }

    // ---- MediationSdk ----
    void SetSdkKey(const std::string& sdkKey) override { sdkKey_ = sdkKey; }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    bool IsTablet() const override { return config_.tablet; }

    void CreateBanner(const std::string& adUnitId, MediationBannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, MediationColor color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    // ---- for the front end (and tests) ----
    struct ShowingAd {
        MediationAdInfo info;
        double duration = 0;  // seconds the ad runs when nobody closes it
        double elapsed = 0;   // unscaled seconds since it started
    };
    // The full-screen ad on screen, if any.
    std::optional<ShowingAd> showing() const;
    // The player closes the showing ad now. A rewarded ad closed before its end earns nothing.
    // False when no ad is showing.
    bool CloseAd();
    // The player taps the showing ad (or a visible banner, by id).
    bool ClickAd();
    bool ClickBanner(const std::string& adUnitId);
    bool IsBannerVisible(const std::string& adUnitId) const;
    bool IsBannerLoaded(const std::string& adUnitId) const;
    MediationBannerPosition BannerPosition(const std::string& adUnitId) const;

private:
    // A scheduled answer. Its token lives as long as the scheduled call: it expires once the
    // call has run, and also when the call is dropped unrun (its world went away), so nothing
    // waits for an answer that will never come.
    struct Pending {
        std::weak_ptr<void> token;
        std::shared_ptr<bool> cancelled;
        bool active() const { return !token.expired(); }
        void Cancel() const {
            if (cancelled)
                *cancelled = true;
        }
    };
    struct Slot {
        Pending loading;
        bool ready = false;
    };
    struct BannerSlot {
        MediationBannerPosition position = MediationBannerPosition::BottomCenter;
        MediationColor background{};
        bool loaded = false;
        bool visible = false;
    };

    void Load(MediationAdFormat format, const std::string& adUnitId) override;
    bool Ready(MediationAdFormat format, const std::string& adUnitId) const override;
    void Show(MediationAdFormat format, const std::string& adUnitId, const std::string& placement) override;
    void FinishShow(bool watchedToEnd);
    void LoadBanner(const std::string& adUnitId);
    // Why a load fails, or Unspecified when it fills.
    MediationErrorCode LoadOutcome(const std::string& adUnitId, const AdSimulatorFormatConfig& cfg);
    MediationErrorCode DrawError(const AdSimulatorFormatConfig& format);
    bool Roll(double chance);
    // Runs `action` after `delay` unscaled seconds from the frame loop (next frame for 0);
    // nothing runs once the simulator is gone.
    Pending Schedule(double delay, std::function<void(AdNetworkSimulator&)> action);
    // The showing ad, forgetting one whose closing call was dropped with its world.
    bool IsShowing();

    AdSimulatorConfig config_;
    std::mt19937_64 random_;
    std::string sdkKey_;
    bool initialized_ = false;
    Pending initializing_;
    std::map<std::pair<MediationAdFormat, std::string>, Slot> slots_;
    std::map<std::string, BannerSlot> banners_;
    struct Current {
        MediationAdInfo info;
        double duration = 0;
        double startedAt = 0;
        Pending timer;
    };
    std::optional<Current> showing_;
    Ref<GameObject> overlay_;
};
