/*
 * Converts error codes and formats to and from text, and holds the one process-wide SDK pointer.
 * Current and CurrentShared fill that pointer with a default simulator when it is empty, while
 * Install swaps it and hands back the old value.
 */
#include "platform/ads/MediationSdk.h"

#include <array>
#include <utility>

#include "platform/ads/AdNetworkSimulator.h"

namespace {

// Read in both directions, by ToString and ParseErrorCode, so a new code needs one row here and a
// larger array size.
constexpr std::array<std::pair<MediationErrorCode, const char*>, 11> kErrorNames{{
    {MediationErrorCode::Unspecified, "Unspecified"},
    {MediationErrorCode::NoFill, "NoFill"},
    {MediationErrorCode::LoadFailed, "LoadFailed"},
    {MediationErrorCode::DisplayFailed, "DisplayFailed"},
    {MediationErrorCode::NetworkError, "NetworkError"},
    {MediationErrorCode::Timeout, "Timeout"},
    {MediationErrorCode::NoConnection, "NoConnection"},
    {MediationErrorCode::AlreadyShowing, "AlreadyShowing"},
    {MediationErrorCode::NotReady, "NotReady"},
    {MediationErrorCode::InvalidAdUnit, "InvalidAdUnit"},
    {MediationErrorCode::NotInitialized, "NotInitialized"},
}};

// A function-local static is built on first use, so other static initialisers can call this.
// Returning a reference lets callers replace the pointer.
std::shared_ptr<MediationSdk>& Installed() {
    static std::shared_ptr<MediationSdk> sdk;
    return sdk;
}

}  // namespace

const char* ToString(MediationErrorCode code) {
    for (auto& [c, name] : kErrorNames)
        if (c == code)
            return name;
    return "Unspecified";
}

bool ParseErrorCode(const std::string& name, MediationErrorCode& out) {
    for (auto& [c, n] : kErrorNames) {
        if (name == n) {
            out = c;
            return true;
        }
    }
    // `out` keeps its old value when nothing matches.
    return false;
}

const char* ToString(MediationAdFormat format) {
    switch (format) {
        case MediationAdFormat::Interstitial:
            return "interstitial";
        case MediationAdFormat::Rewarded:
            return "rewarded";
        case MediationAdFormat::Banner:
            return "banner";
        case MediationAdFormat::AppOpen:
            return "appOpen";
    }
    return "interstitial";
}

MediationSdk& MediationSdk::Current() {
    // The reference doesn't keep the SDK alive across a later Install; hold CurrentShared for
    // that.
    return *CurrentShared();
}

std::shared_ptr<MediationSdk> MediationSdk::CurrentShared() {
    auto& sdk = Installed();
    if (!sdk)
        sdk = AdNetworkSimulator::CreateDefault();
    return sdk;
}

std::shared_ptr<MediationSdk> MediationSdk::Install(std::shared_ptr<MediationSdk> sdk) {
    // Null if nothing was installed or created yet. Passing that null back later restores the
    // empty state.
    auto previous = std::move(Installed());
    Installed() = std::move(sdk);
    return previous;
}
