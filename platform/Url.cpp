/*
 * Splits a URL from left to right into scheme, authority and rest, then splits the authority into
 * host and port. Parse gives up at the first part that doesn't fit; a URL without a port gets the
 * one DefaultPort names for its scheme.
 */
#include "platform/Url.h"

#include <string_view>

namespace {

// Doubles as the list of accepted schemes: null means unsupported. The comparison is exact, so
// "HTTP" is refused.
const char* DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    return nullptr;
}

// Digits only and inside 1..65535: a wider number would be cut to 16 bits by the socket layer
// and dial some other port.
bool GoodPort(std::string_view port) {
    // At most five digits, so std::stol can't overflow and throw.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const long value = std::stol(std::string(port));
    return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<Url> Url::Parse(const std::string& url, std::string* error) {
    // Every refusal writes through error, so the caller must not pass null.
    auto fail = [&](const std::string& what) -> std::optional<Url> {
        *error = what + " in \"" + url + "\"";
        return std::nullopt;
    };
    std::string_view rest = url;
    const auto schemeEnd = rest.find("://");
    if (schemeEnd == std::string_view::npos)
        return fail("no scheme");
    Url u;
    u.scheme = std::string(rest.substr(0, schemeEnd));
    const char* defaultPort = DefaultPort(u.scheme);
    if (!defaultPort)
        return fail("unsupported scheme \"" + u.scheme + "\"");
    rest.remove_prefix(schemeEnd + 3);
    const auto slash = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, slash);
    u.rest = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    // Only the authority is searched; an '@' in the path or query is allowed.
    if (authority.find('@') != std::string_view::npos)
        return fail("credentials");
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return fail("an unterminated IPv6 address");
        // For "[::1]:8080" the host becomes "::1" and ":8080" is left for the port.
        u.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return fail("text after the IPv6 address");
            port = after.substr(1);
            hasPort = true;
        }
    } else {
        // Without a colon the whole authority is the host. "host:" counts as naming a port, and
        // the empty one is then refused.
        const auto colon = authority.rfind(':');
        u.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (u.host.empty())
        return fail("no host");
    if (hasPort && !GoodPort(port))
        return fail("a bad port (1 to 65535)");
    u.port = hasPort ? std::string(port) : std::string(defaultPort);
    return u;
}
