/*
 * Answers initialise, load and show requests in place of an ad network, with timing and outcomes
 * taken from a JSON configuration and a seeded random source. A full-screen ad passes from Load,
 * which marks its slot ready, to Show, which uses the slot up and starts a timer, to FinishShow,
 * which raises the closing events. Banners keep a table of their own and start loading when
 * created. Answers to these requests go through Schedule instead of being raised inside the call,
 * and a load that falls due before initialisation has been answered fails.
 */
#include "platform/ads/AdNetworkSimulator.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/MainThread.h"
#include "platform/TextEncoding.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "platform/ads/AdOverlay.h"

using nlohmann::json;

namespace {

// Does not return, so a caller may go on as if the value had passed its check. A message reads
// like "simulator.json: formats.banner.fillRate must be a number from 0 to 1, not ...".
[[noreturn]] void Bad(const std::string& source, const std::string& field, const std::string& expected,
                      const json& value) {
    throw std::invalid_argument(source + ": " + field + " must be " + expected + ", not " +
                                JsonInput::Brief(value));
}

std::string Shortest(double v) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Reads an optional number: a missing key gives `def`, while a wrong type or a value outside [min,
// max], both ends allowed, throws.
double Number(const json& object, const char* key, const std::string& path, const std::string& source,
              double def, double min, double max) {
    auto it = object.find(key);
    if (it == object.end())
        return def;
    const std::string field = path + key;
    if (!it->is_number())
        Bad(source, field, "a number", *it);
    double v = it->get<double>();
    if (v < min || v > max) {
        // A maximum this large stands for no limit, so the message names only the lower bound. The
        // callers pass 1e308 for that.
        std::string range = max >= 1e300 ? "a number of at least " + Shortest(min)
                                         : "a number from " + Shortest(min) + " to " + Shortest(max);
        Bad(source, field, range, *it);
    }
    return v;
}

// Overwrites only the fields present in `j`; the values already in `out` serve as the defaults.
// `path` must end in a dot, since keys are appended straight to it.
void ParseFormat(const json& j, const std::string& path, const std::string& source,
                 AdSimulatorFormatConfig& out) {
    // Drops the trailing dot, so "formats.banner." is reported as "formats.banner".
    if (!j.is_object())
        Bad(source, path.substr(0, path.size() - 1), "an object", j);
    constexpr double kNoMax = 1e308;
    out.fillRate = Number(j, "fillRate", path, source, out.fillRate, 0, 1);
    out.loadLatency = Number(j, "loadLatency", path, source, out.loadLatency, 0, kNoMax);
    out.displayFailRate = Number(j, "displayFailRate", path, source, out.displayFailRate, 0, 1);
    out.showDuration = Number(j, "showDuration", path, source, out.showDuration, 0, kNoMax);
    out.revenue = Number(j, "revenue", path, source, out.revenue, 0, kNoMax);
    if (auto it = j.find("network"); it != j.end()) {
        if (!it->is_string())
            Bad(source, path + "network", "a string", *it);
        out.network = it->get<std::string>();
    }
    if (auto it = j.find("errorCodes"); it != j.end()) {
        if (!it->is_array() || it->empty())
            Bad(source, path + "errorCodes", "a non-empty list of error names", *it);
        // A list in the file replaces the default codes instead of adding to them. If a later name
        // is bad the exception discards the whole configuration, so a half-filled list is not
        // used.
        out.errorCodes.clear();
        for (size_t i = 0; i < it->size(); ++i) {
            const json& name = (*it)[i];
            MediationErrorCode code;
            if (!name.is_string() || !ParseErrorCode(name.get<std::string>(), code))
                Bad(source, path + "errorCodes[" + std::to_string(i) + "]",
                    "an error name such as \"NoFill\"", name);
            out.errorCodes.push_back(code);
        }
    }
}

}  // namespace

// Formats without a case of their own share the interstitial settings.
const AdSimulatorFormatConfig& AdSimulatorConfig::Of(MediationAdFormat format) const {
    switch (format) {
        case MediationAdFormat::Rewarded:
            return rewarded;
        case MediationAdFormat::Banner:
            return banner;
        case MediationAdFormat::AppOpen:
            return appOpen;
        default:
            return interstitial;
    }
}

// Builds on the default configuration, so an empty object is valid and changes nothing. Keys not
// looked up here are ignored, so a misspelt name leaves its default in force without an error.
AdSimulatorConfig AdSimulatorConfig::Parse(const std::string& jsonText, const std::string& source) {
    json root;
    try {
        root = JsonInput::Parse(jsonText);
    } catch (const JsonInput::Error& e) {
        throw std::invalid_argument(source + ": not valid JSON (" + e.what() + ")");
    }
    if (!root.is_object())
        throw std::invalid_argument(source + ": the top level must be an object");
    AdSimulatorConfig c;
    if (auto it = root.find("seed"); it != root.end()) {
        // The JSON library keeps whole numbers from 0 up as unsigned, so -1 and 5.0 are both
        // refused here.
        if (!it->is_number_unsigned())
            Bad(source, "seed", "a whole number of at least 0", *it);
        c.seed = it->get<uint64_t>();
    }
    c.initLatency = Number(root, "initLatency", "", source, c.initLatency, 0, 1e308);
    if (auto it = root.find("tablet"); it != root.end()) {
        if (!it->is_boolean())
            Bad(source, "tablet", "true or false", *it);
        c.tablet = it->get<bool>();
    }
    if (auto it = root.find("overlay"); it != root.end()) {
        if (!it->is_boolean())
            Bad(source, "overlay", "true or false", *it);
        c.overlay = it->get<bool>();
    }
    if (auto it = root.find("formats"); it != root.end()) {
        if (!it->is_object())
            Bad(source, "formats", "an object", *it);
        const std::pair<const char*, AdSimulatorFormatConfig*> formats[] = {{"interstitial", &c.interstitial},
                                                                            {"rewarded", &c.rewarded},
                                                                            {"banner", &c.banner},
                                                                            {"appOpen", &c.appOpen}};
        // Each format is parsed into its own member of `c`, and a format the file leaves out keeps
        // its defaults.
        for (auto& [name, target] : formats)
            if (auto f = it->find(name); f != it->end())
                ParseFormat(*f, std::string("formats.") + name + ".", source, *target);
    }
    return c;
}

AdSimulatorConfig AdSimulatorConfig::Load(const std::string& path) {
    // A file a person edits: a byte-order mark an editor adds is honoured.
    auto read = TextEncoding::ReadFile(path);
    if (!read.text)
        throw std::invalid_argument(read.Message());
    // The path doubles as the source name, so every parse error says which file it came from.
    return Parse(*read.text, path);
}

// A non-empty environment variable wins; otherwise the file is ads/simulator.json under the
// current world's assets folder, or under the built-in one when no world exists.
std::string AdSimulatorConfig::DefaultPath() {
    if (const char* env = std::getenv("TH_AD_SIMULATOR_CONFIG"); env && *env)
        return env;
    std::string assets =
        World::current() ? World::current()->options().assetsDir : std::string(TH_DEFAULT_ASSETS_DIR);
    return FileUtil::Join(FileUtil::Join(assets, "ads"), "simulator.json");
}

// The generator is seeded from the member because the parameter has been moved from by then. This
// needs config_ to be declared before random_ in the class.
AdNetworkSimulator::AdNetworkSimulator(AdSimulatorConfig config)
    : config_(std::move(config)), random_(config_.seed) {}

AdNetworkSimulator::~AdNetworkSimulator() {
    if (showing_)
        showing_->timer.Cancel();
}

// The simulator must be owned by a shared_ptr: Schedule reaches it through weak_from_this, and
// without such an owner its scheduled answers would do nothing.
std::shared_ptr<AdNetworkSimulator> AdNetworkSimulator::CreateDefault() {
    const std::string path = AdSimulatorConfig::DefaultPath();
    AdSimulatorConfig config;
    try {
        config = AdSimulatorConfig::Load(path);
    } catch (const std::exception& e) {
        // Load threw before the assignment, so `config` still holds its defaults and the game runs
        // on with them.
        Debug::LogError(std::string("AdSim: ") + e.what() + "; using the built-in defaults");
    }
    return std::make_shared<AdNetworkSimulator>(std::move(config));
}

void AdNetworkSimulator::InitializeSdk() {
    if (initializing_.active())
        return;  // the pending answer reaches every subscriber
    if (initialized_) {
        // A second start (a new adapter) is answered again, as the first was.
        Schedule(0, [](AdNetworkSimulator& self) { self.initialized.Raise(); });
        return;
    }
    if (sdkKey_.empty())
        Debug::LogWarning("AdSim: initialising without an SDK key");
    initializing_ = Schedule(config_.initLatency, [](AdNetworkSimulator& self) {
        // Set before the event, so a subscriber that reacts to it already finds the simulator
        // initialised.
        self.initialized_ = true;
        self.initialized.Raise();
    });
}

// Creating the same ad unit again only moves its banner. It does not start another load, even if
// the first one failed.
void AdNetworkSimulator::CreateBanner(const std::string& adUnitId, MediationBannerPosition position) {
    auto [it, created] = banners_.try_emplace(adUnitId);
    it->second.position = position;
    if (created)
        LoadBanner(adUnitId);
}

void AdNetworkSimulator::SetBannerBackgroundColor(const std::string& adUnitId, MediationColor color) {
    if (auto it = banners_.find(adUnitId); it != banners_.end())
        it->second.background = color;
}

void AdNetworkSimulator::ShowBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) {
        Debug::LogWarning("AdSim: no banner was created for ad unit \"" + adUnitId + "\"");
        return;
    }
    BannerSlot& b = it->second;
    // Showing a banner that is already visible must not pay again; hiding it and showing it later
    // does.
    if (b.visible)
        return;
    b.visible = true;
    if (!b.loaded)
        return;  // it pays once it has loaded
    Schedule(0, [adUnitId](AdNetworkSimulator& self) {
        // Looks the banner up again when the call runs, because it may have been hidden since; a
        // hidden banner earns nothing.
        auto slot = self.banners_.find(adUnitId);
        if (slot == self.banners_.end() || !slot->second.visible)
            return;
        const auto& f = self.config_.banner;
        self.banner.revenuePaid.Raise(
            MediationAdInfo{MediationAdFormat::Banner, adUnitId, f.network, "", f.revenue});
    });
}

void AdNetworkSimulator::HideBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) {
        Debug::LogWarning("AdSim: no banner was created for ad unit \"" + adUnitId + "\"");
        return;
    }
    it->second.visible = false;
}

// Being const, this cannot clear an ad whose timer has died as IsShowing does, so it reports none
// instead. Elapsed time is unscaled: an ad started at 12.0 and read at 13.5 gives 1.5. Without a
// world it is 0.
std::optional<AdNetworkSimulator::ShowingAd> AdNetworkSimulator::showing() const {
    if (!showing_ || !showing_->timer.active())
        return std::nullopt;
    double now = World::current() ? World::current()->unscaledTime() : showing_->startedAt;
    return ShowingAd{showing_->info, showing_->duration, now - showing_->startedAt};
}

bool AdNetworkSimulator::CloseAd() {
    if (!IsShowing())
        return false;
    // Closing early raises hidden but no reward, even for a rewarded ad.
    FinishShow(false);
    return true;
}

bool AdNetworkSimulator::ClickAd() {
    if (!IsShowing())
        return false;
    // A copy, because a click handler may close the ad, which clears showing_ while the event is
    // still being raised.
    MediationAdInfo info = showing_->info;
    EventsOf(info.format).clicked.Raise(info);
    return true;
}

bool AdNetworkSimulator::ClickBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || !it->second.visible || !it->second.loaded)
        return false;
    banner.clicked.Raise(
        MediationAdInfo{MediationAdFormat::Banner, adUnitId, config_.banner.network, "", 0.0});
    return true;
}

bool AdNetworkSimulator::IsBannerVisible(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it != banners_.end() && it->second.visible;
}

bool AdNetworkSimulator::IsBannerLoaded(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it != banners_.end() && it->second.loaded;
}

MediationBannerPosition AdNetworkSimulator::BannerPosition(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it == banners_.end() ? MediationBannerPosition::BottomCenter : it->second.position;
}

// The outcome is decided when the latency has passed, not when the request is made. With an
// initLatency of 0.5 and a loadLatency of 1, a load requested together with initialisation still
// finds the simulator initialised.
void AdNetworkSimulator::Load(MediationAdFormat format, const std::string& adUnitId) {
    Slot& slot = slots_[{format, adUnitId}];
    if (slot.loading.active())
        return;  // the answer to the earlier request serves this one too
    const AdSimulatorFormatConfig& f = config_.Of(format);
    slot.loading = Schedule(f.loadLatency, [format, adUnitId](AdNetworkSimulator& self) {
        Slot& s = self.slots_[{format, adUnitId}];
        const AdSimulatorFormatConfig& cfg = self.config_.Of(format);
        MediationErrorCode failure = self.LoadOutcome(adUnitId, cfg);
        auto& events = self.EventsOf(format);
        // Unspecified is LoadOutcome's value for success.
        if (failure != MediationErrorCode::Unspecified) {
            // Loading again over a ready ad draws afresh, and a failure takes the earlier ad away.
            s.ready = false;
            events.loadFailed.Raise(adUnitId, MediationErrorInfo{failure, ToString(failure)});
            return;
        }
        s.ready = true;
        // Revenue stays 0 here; the configured amount is reported only by revenuePaid, once the ad
        // is displayed.
        events.loaded.Raise(MediationAdInfo{format, adUnitId, cfg.network, "", 0.0});
    });
}

bool AdNetworkSimulator::Ready(MediationAdFormat format, const std::string& adUnitId) const {
    auto it = slots_.find({format, adUnitId});
    return it != slots_.end() && it->second.ready;
}

void AdNetworkSimulator::Show(MediationAdFormat format, const std::string& adUnitId,
                              const std::string& placement) {
    const AdSimulatorFormatConfig& f = config_.Of(format);
    MediationAdInfo info{format, adUnitId, f.network, placement, 0.0};
    MediationErrorCode failure = MediationErrorCode::Unspecified;
    Slot& slot = slots_[{format, adUnitId}];
    // Checked before the slot is touched, so a request refused because another ad is on screen
    // leaves its own ad ready for later.
    if (IsShowing()) {
        failure = MediationErrorCode::AlreadyShowing;
    } else if (!slot.ready) {
        failure = MediationErrorCode::NotReady;
    } else {
        slot.ready = false;  // an ad is shown once
        // The ad is used up before this draw, so a display failure also costs it and a new Load is
        // needed.
        if (Roll(f.displayFailRate))
            failure = MediationErrorCode::DisplayFailed;
    }
    if (failure != MediationErrorCode::Unspecified) {
        Schedule(0, [format, info, failure](AdNetworkSimulator& self) {
            self.EventsOf(format).displayFailed.Raise(info, MediationErrorInfo{failure, ToString(failure)});
        });
        return;
    }
    Current current;
    current.info = info;
    current.duration = f.showDuration;
    current.startedAt = World::current() ? World::current()->unscaledTime() : 0.0;
    showing_ = std::move(current);
    // Queued ahead of the closing timer. Delayed calls run in start order, so even with a
    // showDuration of 0 displayed comes before hidden.
    Schedule(0, [info, revenue = f.revenue](AdNetworkSimulator& self) {
        // If the ad was closed before this call ran, it is reported neither as displayed nor as
        // paid.
        if (!self.showing_ || self.showing_->info.adUnitId != info.adUnitId)
            return;
        self.EventsOf(info.format).displayed.Raise(info);
        MediationAdInfo paid = info;
        paid.revenue = revenue;
        self.EventsOf(info.format).revenuePaid.Raise(paid);
    });
    // The timer has to be set before anything asks IsShowing, which takes an ad without an active
    // timer for a dead one and clears it.
    showing_->timer = Schedule(f.showDuration, [](AdNetworkSimulator& self) {
        if (self.showing_)
            self.FinishShow(true);
    });
    // The overlay is given a shared owner of the simulator and lives in a world, so it is skipped
    // when either is lacking or the configuration turns it off.
    if (auto self = weak_from_this().lock(); self && config_.overlay && World::current())
        overlay_ = AdOverlay::Create(self);
}

// Ends the current ad, from its timer or from CloseAd; showing_ must hold one. The state is
// cleared before the events go out, so a hidden handler can show the next ad at once.
void AdNetworkSimulator::FinishShow(bool watchedToEnd) {
    Current done = std::move(*showing_);
    showing_.reset();
    // The timer's call checks only that some ad is showing. Left running after an early close, it
    // would end the next one: a 5 second ad closed at 2 would cut off an ad started at 3.
    done.timer.Cancel();
    if (GameObject* shown = overlay_.get())
        Destroy(shown);
    // Cleared before the events, since a handler that calls Show may store a new overlay here.
    overlay_.reset();
    auto& events = EventsOf(done.info.format);
    // The reward goes out before hidden, so a listener knows the result by the time the ad closes.
    if (watchedToEnd && done.info.format == MediationAdFormat::Rewarded)
        events.rewardReceived.Raise(MediationReward{"reward", 1}, done.info);
    events.hidden.Raise(done.info);
}

void AdNetworkSimulator::LoadBanner(const std::string& adUnitId) {
    Schedule(config_.banner.loadLatency, [adUnitId](AdNetworkSimulator& self) {
        auto it = self.banners_.find(adUnitId);
        if (it == self.banners_.end())
            return;
        const auto& cfg = self.config_.banner;
        MediationErrorCode failure = self.LoadOutcome(adUnitId, cfg);
        if (failure != MediationErrorCode::Unspecified) {
            self.banner.loadFailed.Raise(adUnitId, MediationErrorInfo{failure, ToString(failure)});
            return;
        }
        it->second.loaded = true;
        MediationAdInfo info{MediationAdFormat::Banner, adUnitId, cfg.network, "", 0.0};
        self.banner.loaded.Raise(info);
        // A banner shown while still loading was not paid for in ShowBanner, so it pays here.
        if (it->second.visible) {
            info.revenue = cfg.revenue;
            self.banner.revenuePaid.Raise(info);
        }
    });
}

// Returns the reason a load fails, or Unspecified for success. The fixed checks come first, so a
// request they refuse takes nothing from the random sequence.
MediationErrorCode AdNetworkSimulator::LoadOutcome(const std::string& adUnitId,
                                                   const AdSimulatorFormatConfig& cfg) {
    if (!initialized_)
        return MediationErrorCode::NotInitialized;
    if (adUnitId.empty())
        return MediationErrorCode::InvalidAdUnit;
    if (!Roll(cfg.fillRate))
        return DrawError(cfg);
    return MediationErrorCode::Unspecified;
}

MediationErrorCode AdNetworkSimulator::DrawError(const AdSimulatorFormatConfig& format) {
    if (format.errorCodes.empty())
        return MediationErrorCode::NoFill;
    // Both bounds are included, so three codes give an index from 0 to 2. A code listed twice is
    // drawn twice as often. The empty check above also keeps size() - 1 from wrapping round.
    std::uniform_int_distribution<size_t> pick(0, format.errorCodes.size() - 1);
    return format.errorCodes[pick(random_)];
}

// Rates of 0 and 1 are settled without a draw, so they do not shift the seeded sequence. Otherwise
// the draw lies in [0, 1): with a chance of 0.8, 0.79 succeeds and 0.8 does not.
bool AdNetworkSimulator::Roll(double chance) {
    if (chance >= 1.0)
        return true;
    if (chance <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < chance;
}

// Runs `action` after `delay` seconds unless it is cancelled or the simulator is gone by then. The
// call holds only a weak reference, so a waiting answer does not keep the simulator alive.
AdNetworkSimulator::Pending AdNetworkSimulator::Schedule(double delay,
                                                         std::function<void(AdNetworkSimulator&)> action) {
    std::weak_ptr<AdNetworkSimulator> weak = weak_from_this();
    auto token = std::make_shared<int>(0);
    Pending pending;
    pending.token = token;
    // The flag is shared with the queued call, which stays queued after a cancel and does nothing
    // when its turn comes.
    pending.cancelled = std::make_shared<bool>(false);
    // Only the world holds the call (no handle is kept), so the token dies with it.
    auto run = [weak, token, cancelled = pending.cancelled, action = std::move(action)] {
        if (*cancelled)
            return;
        if (auto self = weak.lock())
            action(*self);
    };
    // Gives up the local reference so that the queued call alone keeps the token alive.
    token.reset();
    if (World::current()) {
        Tweens::DelayedCall(static_cast<float>(delay), std::move(run), true);
    } else {
        // Without a frame loop (a tool) there is no clock to wait on: answer on the next dispatch.
        MainThread::Post(std::move(run));
    }
    return pending;
}

// Also clears an ad whose timer is no longer active, as when the world holding the call has gone.
// Otherwise that ad would never finish and Show would answer AlreadyShowing for good. No hidden
// event is raised for it.
bool AdNetworkSimulator::IsShowing() {
    if (showing_ && !showing_->timer.active())
        showing_.reset();
    return showing_.has_value();
}
