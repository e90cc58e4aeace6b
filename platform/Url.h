#pragma once
// The one reader of the URLs the game dials: the remote-config endpoint (plain HTTP) and the game
// server (Socket.IO over ws, wss, http or https). Both take the host and port from here, so a
// port the socket layer would wrap (99999 connecting to 34463) is refused for both alike.

#include <optional>
#include <string>

struct Url {
    std::string scheme;  // "http", "https", "ws" or "wss"
    std::string host;    // without the brackets of an IPv6 address
    std::string port;    // 1 to 65535 in decimal; the scheme's own when the URL names none
    std::string rest;    // from the first '/' or '?' on; empty when the URL ends after the authority

    bool tls() const { return scheme == "https" || scheme == "wss"; }

    // "scheme://host[:port][/path][?query]" with one of the schemes above; none, with `error`
    // naming the URL and what is wrong with it, for anything else (credentials included).
    static std::optional<Url> Parse(const std::string& url, std::string* error);
};
