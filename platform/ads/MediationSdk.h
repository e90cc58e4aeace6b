#pragma once
// The ad mediation SDK as the game's ads adapter sees it: one SDK key, four formats
// (interstitial, rewarded, banner, app-open) addressed by ad unit id, and events for loads,
// shows, closes, rewards and paid impressions.
//
// Every event is raised on the main thread. Implementations that work on timers or other
// threads hand their events over through the frame loop (delayed calls or MainThread::Post),
// never from inside the call that caused them, except where a call documents otherwise.
//
// The current SDK is process-wide, like the real one. On the desktop it is an
// AdNetworkSimulator configured by a JSON file; tests install a FakeMediationSdk with
// ScopedMediationSdk and drive its events by hand.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MediationAdFormat { Interstitial, Rewarded, Banner, AppOpen };

// Why a load or a show did not happen. The adapter writes the name into its log lines.
enum class MediationErrorCode {
    Unspecified,
    NoFill,
    LoadFailed,
    DisplayFailed,
    NetworkError,
    Timeout,
    NoConnection,
    AlreadyShowing,
    NotReady,
    InvalidAdUnit,
    NotInitialized,
};

// "NoFill", "Timeout", ...; "Unspecified" for a value outside the enumeration.
const char* ToString(MediationErrorCode code);
// The code of a name (exact match); false when no code has that name.
bool ParseErrorCode(const std::string& name, MediationErrorCode& out);
const char* ToString(MediationAdFormat format);

// What every ad event carries about the ad it concerns.
struct MediationAdInfo {
    MediationAdFormat format = MediationAdFormat::Interstitial;
    std::string adUnitId;
    std::string networkName;
    std::string placement;  // the placement the show was asked with; empty when none
    double revenue = 0.0;   // in USD, of this impression; 0 until it is paid
};

struct MediationErrorInfo {
    MediationErrorCode code = MediationErrorCode::Unspecified;
    std::string message;
};

struct MediationReward {
    std::string label;
    int amount = 0;
};

enum class MediationBannerPosition {
    TopCenter,
    BottomCenter,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Centered
};

struct MediationColor {
    float r = 0, g = 0, b = 0, a = 0;
};

// A list of handlers. Add returns an id for Remove. Raise calls the handlers present when it
// starts, in the order they were added; a handler removed meanwhile is skipped, so a handler
// may unsubscribe itself or others (or destroy the object that owns them) safely.
template <class... Args>
class MediationEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{++nextId_, std::move(handler), true});
        entries_.push_back(entry);
        return entry->id;
    }
    void Remove(int id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                entries_.erase(it);
                return;
            }
        }
    }
    void Raise(Args... args) const {
        auto snapshot = entries_;
        for (auto& entry : snapshot)
            if (entry->live)
                entry->handler(args...);
    }
    int count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        int id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    int nextId_ = 0;
};

// Events of the full-screen formats. Not every format raises every event: interstitials have
// no reward, app-open ads report only what the adapter needs.
struct MediationFullscreenEvents {
    MediationEvent<const MediationAdInfo&> loaded;
    MediationEvent<const std::string& /*adUnitId*/, const MediationErrorInfo&> loadFailed;
    MediationEvent<const MediationAdInfo&, const MediationErrorInfo&> displayFailed;
    MediationEvent<const MediationAdInfo&> displayed;
    MediationEvent<const MediationAdInfo&> clicked;
    MediationEvent<const MediationAdInfo&> hidden;
    MediationEvent<const MediationReward&, const MediationAdInfo&> rewardReceived;  // rewarded only
    MediationEvent<const MediationAdInfo&> revenuePaid;
};

struct MediationBannerEvents {
    MediationEvent<const MediationAdInfo&> loaded;
    MediationEvent<const std::string& /*adUnitId*/, const MediationErrorInfo&> loadFailed;
    MediationEvent<const MediationAdInfo&> clicked;
    MediationEvent<const MediationAdInfo&> revenuePaid;
};

class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    // ---- events ----
    MediationEvent<> initialized;
    MediationFullscreenEvents interstitial;
    MediationFullscreenEvents rewarded;
    MediationFullscreenEvents appOpen;
    MediationBannerEvents banner;

    // ---- start-up ----
    virtual void SetSdkKey(const std::string& sdkKey) = 0;
    // Starts initialisation; `initialized` is raised when it is done.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsTablet() const = 0;

    // ---- full-screen formats, by ad unit id ----
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = "",
                                  const std::string& customData = "") = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = "",
                                const std::string& customData = "") = 0;

    virtual void LoadAppOpenAd(const std::string& adUnitId) = 0;
    virtual bool IsAppOpenAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowAppOpenAd(const std::string& adUnitId, const std::string& placement = "",
                               const std::string& customData = "") = 0;

    // ---- banners ----
    virtual void CreateBanner(const std::string& adUnitId, MediationBannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, MediationColor color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    // The installed SDK; an AdNetworkSimulator with the default configuration on first use.
    static MediationSdk& Current();
    static std::shared_ptr<MediationSdk> CurrentShared();
    // Makes `sdk` current (null puts a fresh default simulator back on next use) and returns
    // the previous one.
    static std::shared_ptr<MediationSdk> Install(std::shared_ptr<MediationSdk> sdk);
};

// An SDK whose full-screen formats all work alike: the per-format calls come down to three,
// given the format. The simulator and the test fake are both of this kind.
class FormatMediationSdk : public MediationSdk {
public:
    void LoadInterstitial(const std::string& adUnitId) final {
        Load(MediationAdFormat::Interstitial, adUnitId);
    }
    bool IsInterstitialReady(const std::string& adUnitId) const final {
        return Ready(MediationAdFormat::Interstitial, adUnitId);
    }
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement,
                          const std::string&) final {
        Show(MediationAdFormat::Interstitial, adUnitId, placement);
    }

    void LoadRewardedAd(const std::string& adUnitId) final { Load(MediationAdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const final {
        return Ready(MediationAdFormat::Rewarded, adUnitId);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement, const std::string&) final {
        Show(MediationAdFormat::Rewarded, adUnitId, placement);
    }

    void LoadAppOpenAd(const std::string& adUnitId) final { Load(MediationAdFormat::AppOpen, adUnitId); }
    bool IsAppOpenAdReady(const std::string& adUnitId) const final {
        return Ready(MediationAdFormat::AppOpen, adUnitId);
    }
    void ShowAppOpenAd(const std::string& adUnitId, const std::string& placement, const std::string&) final {
        Show(MediationAdFormat::AppOpen, adUnitId, placement);
    }

protected:
    MediationFullscreenEvents& EventsOf(MediationAdFormat format) {
        switch (format) {
            case MediationAdFormat::Rewarded:
                return rewarded;
            case MediationAdFormat::AppOpen:
                return appOpen;
            default:
                return interstitial;
        }
    }
    virtual void Load(MediationAdFormat format, const std::string& adUnitId) = 0;
    virtual bool Ready(MediationAdFormat format, const std::string& adUnitId) const = 0;
    virtual void Show(MediationAdFormat format, const std::string& adUnitId,
                      const std::string& placement) = 0;
};

// Installs an SDK for the lifetime of a scope (a test) and restores the previous one after.
class ScopedMediationSdk {
public:
    explicit ScopedMediationSdk(std::shared_ptr<MediationSdk> sdk)
        : previous_(MediationSdk::Install(std::move(sdk))) {}
    ~ScopedMediationSdk() { MediationSdk::Install(std::move(previous_)); }
    ScopedMediationSdk(const ScopedMediationSdk&) = delete;
    ScopedMediationSdk& operator=(const ScopedMediationSdk&) = delete;

private:
    std::shared_ptr<MediationSdk> previous_;
};
