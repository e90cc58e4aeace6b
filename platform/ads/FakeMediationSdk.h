#pragma once
// A mediation SDK that does nothing on its own: it records every call and raises an event only
// when a test asks for it, at once and on the calling (main) thread. Tests script a whole ad
// cycle with it:
//
//     auto sdk = std::make_shared<FakeMediationSdk>();
//     ScopedMediationSdk scope(sdk);
//     ...                                   // the adapter subscribes and calls InitializeSdk
//     sdk->CompleteInitialization();
//     sdk->FinishLoad(MediationAdFormat::Interstitial, "inter-unit");
//     ...                                   // the adapter shows it
//     sdk->Hide(MediationAdFormat::Interstitial);

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/MediationSdk.h"

class FakeMediationSdk : public FormatMediationSdk {
public:
    struct Call {
        MediationAdFormat format;
        std::string adUnitId;
        std::string placement;
    };
    struct BannerState {
        bool created = false;
        MediationBannerPosition position = MediationBannerPosition::BottomCenter;
        std::optional<MediationColor> backgroundColor;
        bool visible = false;
        int showCalls = 0;
        int hideCalls = 0;
    };

    bool tablet = false;
    // A show of a ready ad uses it up (it is no longer ready), as with a real network.
    bool showConsumesAd = true;

    // ---- MediationSdk ----
    void SetSdkKey(const std::string& sdkKey) override { sdkKey_ = sdkKey; }
    void InitializeSdk() override { ++initializeCalls_; }
    bool IsInitialized() const override { return initialized_; }
    bool IsTablet() const override { return tablet; }

    void CreateBanner(const std::string& adUnitId, MediationBannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, MediationColor color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    // ---- what the adapter did ----
    const std::string& sdkKey() const { return sdkKey_; }
    int initializeCalls() const { return initializeCalls_; }
    const std::vector<Call>& loads() const { return loads_; }
    const std::vector<Call>& shows() const { return shows_; }
    int LoadCount(MediationAdFormat format) const;
    int ShowCount(MediationAdFormat format) const;
    int readinessQueries(MediationAdFormat format) const;
    // Banner calls by ad unit id (the empty id included: the adapter may act on it).
    const std::map<std::string, BannerState>& banners() const { return banners_; }
    const BannerState* Banner(const std::string& adUnitId) const;
    // Ad unit ids of the banners shown and not hidden since, in id order.
    std::vector<std::string> VisibleBanners() const;

    // ---- scripted events (raised at once) ----
    void CompleteInitialization();
    void SetReady(MediationAdFormat format, const std::string& adUnitId, bool ready);
    // Marks the ad ready and raises loaded.
    void FinishLoad(MediationAdFormat format, const std::string& adUnitId,
                    const std::string& network = "FakeNetwork");
    void FailLoad(MediationAdFormat format, const std::string& adUnitId,
                  MediationErrorCode code = MediationErrorCode::NoFill);
    // These act on the ad of the last show of the format (or a blank ad of that format).
    void FailDisplay(MediationAdFormat format, MediationErrorCode code = MediationErrorCode::DisplayFailed);
    void Display(MediationAdFormat format);
    void Click(MediationAdFormat format);
    void GrantReward(const std::string& label = "coins", int amount = 1);
    void Hide(MediationAdFormat format);
    void PayRevenue(const MediationAdInfo& info);

private:
    void Load(MediationAdFormat format, const std::string& adUnitId) override;
    bool Ready(MediationAdFormat format, const std::string& adUnitId) const override;
    void Show(MediationAdFormat format, const std::string& adUnitId, const std::string& placement) override;
    MediationAdInfo LastShown(MediationAdFormat format) const;

    std::string sdkKey_;
    int initializeCalls_ = 0;
    bool initialized_ = false;
    std::vector<Call> loads_;
    std::vector<Call> shows_;
    std::map<std::pair<MediationAdFormat, std::string>, bool> ready_;
    std::map<std::pair<MediationAdFormat, std::string>, std::string> networks_;
    mutable std::map<MediationAdFormat, int> readinessQueries_;
    std::map<std::string, BannerState> banners_;
};
