// The URLs the game dials (the remote configuration endpoint, the game server): refused with a
// reason, or read into a host and a port from 1 to 65535 that every reader of them agrees on.
#include "fuzz/FuzzTarget.h"
#include "platform/Url.h"
#include "platform/http/HttpClient.h"
#include "platform/net/SocketIoSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string text(fuzz::Text(data, size));
    std::string error;
    auto url = Url::Parse(text, &error);
    fuzz::Require(url.has_value() == error.empty(), "a reason exactly when refused");
    if (url) {
        fuzz::Require(!url->host.empty(), "a host");
        fuzz::Require(!url->port.empty() && url->port.size() <= 5 &&
                          url->port.find_first_not_of("0123456789") == std::string::npos,
                      "a decimal port");
        const int port = std::stoi(url->port);
        fuzz::Require(port >= 1 && port <= 65535, "a port from 1 to 65535");
    }
    HttpUrl http;
    std::string httpError;
    if (HttpClient::ParseUrl(text, http, httpError))
        fuzz::Require(url && url->scheme == "http" && http.host == url->host, "the HTTP reader agrees");
    std::string socketError;
    if (auto endpoint = SocketEndpoint::Parse(text, &socketError))
        fuzz::Require(url && endpoint->host == url->host && endpoint->port == url->port,
                      "the socket reader agrees");
    return 0;
}
