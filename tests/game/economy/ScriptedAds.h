#pragma once
// An ad network whose rewarded videos (and, with holdInterstitials, interstitials) end when the
// test says so; WithScriptedAds installs it behind the ads facade for the lifetime of a fixture.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/ads/IAdsManager.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"

class ScriptedAds : public Tovren::IAdsManager {
public:
    bool rewardedReady = true;
    // False closes every interstitial at once; true keeps them showing until CloseInterstitials().
    bool holdInterstitials = false;
    std::vector<std::function<void(bool)>> rewarded;
    std::vector<std::function<void()>> interstitials;

    void ConstructPaidCallback(std::function<void(int64_t, std::string)>) override {}
    void ConstructBannerLoadedCallback(std::function<void()>) override {}
    void ShowAppOpen(std::function<void()> onClosed) override {
        if (onClosed)
            onClosed();
    }
    void ShowInterstitial(std::function<void()> onClosed) override {
        if (holdInterstitials)
            interstitials.push_back(std::move(onClosed));
        else if (onClosed)
            onClosed();
    }
    void ShowRewarded(std::function<void(bool)> onRewarded) override {
        rewarded.push_back(std::move(onRewarded));
    }
    void SetBannerPosition(Tovren::AdsBannerPosition) override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    bool IsRewardedReady() override { return rewardedReady; }
    bool IsInterstitialReady() override { return true; }
    std::pair<float, float> GetBannerSize() override { return {0.0f, 0.0f}; }

    // Ends the oldest video still showing.
    void FinishRewarded(bool earned) {
        ASSERT_FALSE(rewarded.empty()) << "no rewarded video is showing";
        auto done = std::move(rewarded.front());
        rewarded.erase(rewarded.begin());
        if (done)
            done(earned);
    }
    // Closes every interstitial showing (the pacing rules may have let none show).
    void CloseInterstitials() {
        auto pending = std::move(interstitials);
        interstitials.clear();
        for (auto& done : pending)
            if (done)
                done();
    }
};

class WithScriptedAds : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();

    void SetUp() override {
        Tovren::SdkState::Reset();
        Tovren::TovrenAdsSdk::InstallAdapter(ads);
    }
    void TearDown() override { Tovren::SdkState::Reset(); }
};
