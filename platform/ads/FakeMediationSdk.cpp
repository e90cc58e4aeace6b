/*
 * Keeps a log of loads and shows plus readiness, network and banner state in maps, and turns
 * scripted calls into events raised on the spot. Calls from the adapter only change this record;
 * the scripted methods update it first and raise afterwards, so handlers see the new state. Events
 * about a shown ad take their details from the show log through LastShown.
 */
#include "platform/ads/FakeMediationSdk.h"

void FakeMediationSdk::CreateBanner(const std::string& adUnitId, MediationBannerPosition position) {
    // Indexing adds a missing entry, as in the other banner calls, so a banner shown without being
    // created is still recorded, with `created` left false.
    auto& b = banners_[adUnitId];
    b.created = true;
    b.position = position;
}

void FakeMediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, MediationColor color) {
    banners_[adUnitId].backgroundColor = color;
}

void FakeMediationSdk::ShowBanner(const std::string& adUnitId) {
    auto& b = banners_[adUnitId];
    b.visible = true;
    // Counts every call, including repeats on a banner that is already visible.
    ++b.showCalls;
}

void FakeMediationSdk::HideBanner(const std::string& adUnitId) {
    auto& b = banners_[adUnitId];
    b.visible = false;
    ++b.hideCalls;
}

int FakeMediationSdk::LoadCount(MediationAdFormat format) const {
    int n = 0;
    for (auto& c : loads_)
        if (c.format == format)
            ++n;
    return n;
}

int FakeMediationSdk::ShowCount(MediationAdFormat format) const {
    int n = 0;
    for (auto& c : shows_)
        if (c.format == format)
            ++n;
    return n;
}

int FakeMediationSdk::readinessQueries(MediationAdFormat format) const {
    auto it = readinessQueries_.find(format);
    // Looks up without inserting; a format that was never queried gives 0.
    return it == readinessQueries_.end() ? 0 : it->second;
}

const FakeMediationSdk::BannerState* FakeMediationSdk::Banner(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    // Null means no banner call has used this id. The pointer stays valid while other banners are
    // added, because map entries don't move.
    return it == banners_.end() ? nullptr : &it->second;
}

std::vector<std::string> FakeMediationSdk::VisibleBanners() const {
    std::vector<std::string> out;
    for (auto& [id, b] : banners_)
        if (b.visible)
            out.push_back(id);
    return out;
}

void FakeMediationSdk::CompleteInitialization() {
    // Set before raising, so a handler that checks IsInitialized gets true.
    initialized_ = true;
    initialized.Raise();
}

void FakeMediationSdk::SetReady(MediationAdFormat format, const std::string& adUnitId, bool ready) {
    // Changes readiness silently; FinishLoad and FailLoad are the ones that also raise an event.
    ready_[{format, adUnitId}] = ready;
}

void FakeMediationSdk::FinishLoad(MediationAdFormat format, const std::string& adUnitId,
                                  const std::string& network) {
    MediationAdInfo info;
    info.format = format;
    info.adUnitId = adUnitId;
    info.networkName = network;
    // Remembered so that LastShown can name the network in later events for this ad unit.
    networks_[{format, adUnitId}] = network;
    // Banners branch off first because EventsOf returns the interstitial events for a format it
    // has no case for. They also get no readiness entry.
    if (format == MediationAdFormat::Banner) {
        banner.loaded.Raise(info);
        return;
    }
    // Must come before the event: a handler may show the ad at once, and Show's reset to false
    // would otherwise be overwritten.
    ready_[{format, adUnitId}] = true;
    EventsOf(format).loaded.Raise(info);
}

void FakeMediationSdk::FailLoad(MediationAdFormat format, const std::string& adUnitId,
                                MediationErrorCode code) {
    MediationErrorInfo error{code, ToString(code)};
    if (format == MediationAdFormat::Banner) {
        banner.loadFailed.Raise(adUnitId, error);
        return;
    }
    // Also clears readiness left by an earlier successful load.
    ready_[{format, adUnitId}] = false;
    EventsOf(format).loadFailed.Raise(adUnitId, error);
}

void FakeMediationSdk::FailDisplay(MediationAdFormat format, MediationErrorCode code) {
    EventsOf(format).displayFailed.Raise(LastShown(format), MediationErrorInfo{code, ToString(code)});
}

void FakeMediationSdk::Display(MediationAdFormat format) {
    EventsOf(format).displayed.Raise(LastShown(format));
}

void FakeMediationSdk::Click(MediationAdFormat format) {
    if (format == MediationAdFormat::Banner) {
        // Banners never enter the show log, so this info carries the format and no ad unit id.
        MediationAdInfo info;
        info.format = format;
        banner.clicked.Raise(info);
        return;
    }
    EventsOf(format).clicked.Raise(LastShown(format));
}

void FakeMediationSdk::GrantReward(const std::string& label, int amount) {
    rewarded.rewardReceived.Raise(MediationReward{label, amount}, LastShown(MediationAdFormat::Rewarded));
}

void FakeMediationSdk::Hide(MediationAdFormat format) {
    EventsOf(format).hidden.Raise(LastShown(format));
}

void FakeMediationSdk::PayRevenue(const MediationAdInfo& info) {
    if (info.format == MediationAdFormat::Banner) {
        // The caller's info goes out unchanged, revenue included; the show log isn't consulted.
        banner.revenuePaid.Raise(info);
        return;
    }
    EventsOf(info.format).revenuePaid.Raise(info);
}

void FakeMediationSdk::Load(MediationAdFormat format, const std::string& adUnitId) {
    loads_.push_back(Call{format, adUnitId, ""});
}

bool FakeMediationSdk::Ready(MediationAdFormat format, const std::string& adUnitId) const {
    // Counts each query whatever its answer; the counter is mutable because this method is const.
    ++readinessQueries_[format];
    auto it = ready_.find({format, adUnitId});
    return it != ready_.end() && it->second;
}

void FakeMediationSdk::Show(MediationAdFormat format, const std::string& adUnitId,
                            const std::string& placement) {
    // Logged even if the ad wasn't ready, and no event is raised; Display or FailDisplay reports
    // the outcome.
    shows_.push_back(Call{format, adUnitId, placement});
    if (showConsumesAd)
        ready_[{format, adUnitId}] = false;
}

MediationAdInfo FakeMediationSdk::LastShown(MediationAdFormat format) const {
    MediationAdInfo info;
    info.format = format;
    // Searches from the newest show. After interstitial A, rewarded B and interstitial C, asking
    // for Interstitial gives C and asking for Rewarded gives B; with no match only the format is
    // filled in.
    for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
        if (it->format != format)
            continue;
        info.adUnitId = it->adUnitId;
        info.placement = it->placement;
        auto net = networks_.find({format, it->adUnitId});
        // An ad made ready through SetReady alone may have no network entry, and its name then
        // stays empty.
        if (net != networks_.end())
            info.networkName = net->second;
        break;
    }
    return info;
}
