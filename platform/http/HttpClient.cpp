#include "platform/http/HttpClient.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/Url.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

bool Token(std::string_view name) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) ||
              std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos))
            return false;
    return true;
}

bool FieldValue(std::string_view value) {
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

}  // namespace

bool HttpClient::ParseUrl(const std::string& url, HttpUrl& out, std::string& error) {
    out = HttpUrl{};
    auto parsed = Url::Parse(url, &error);
    if (!parsed)
        return false;
    if (parsed->scheme != "http") {
        error = "unsupported URL \"" + url + "\" (only http:// is supported)";
        return false;
    }
    out.host = std::move(parsed->host);
    out.port = std::move(parsed->port);
    out.target = parsed->rest.empty() ? "/" : std::move(parsed->rest);
    if (out.target[0] == '?')
        out.target = "/" + out.target;
    return true;
}

HttpResponse HttpClient::Get(const std::string& url, std::chrono::milliseconds timeout,
                             const HttpHeaders& headers) {
    HttpResponse response;
    HttpUrl parts;
    if (!ParseUrl(url, parts, response.error))
        return response;
    for (const auto& [name, value] : headers)
        if (!Token(name) || !FieldValue(value)) {
            response.error = "refused to send a malformed header \"" + name.substr(0, 40) + "\"";
            return response;
        }
    try {
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        beast::error_code ec;

        // One deadline for the whole exchange: each step gets what is left of it.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        auto left = [&] {
            return std::max(std::chrono::steady_clock::duration::zero(),
                            deadline - std::chrono::steady_clock::now());
        };

        auto endpoints = resolver.resolve(parts.host, parts.port, ec);
        if (ec) {
            response.error = "cannot resolve " + parts.host + ": " + ec.message();
            return response;
        }
        stream.expires_after(left());
        stream.async_connect(endpoints, [&](beast::error_code e, const asio::ip::tcp::endpoint&) { ec = e; });
        io.run();
        if (ec) {
            response.error = "cannot connect to " + parts.host + ":" + parts.port + ": " + ec.message();
            return response;
        }

        http::request<http::empty_body> request{http::verb::get, parts.target, 11};
        request.set(http::field::host, parts.host);
        request.set(http::field::user_agent, "tovren-sdk");
        request.set(http::field::accept, "application/json");
        for (const auto& [name, value] : headers) request.set(name, value);
        io.restart();
        stream.expires_after(left());
        http::async_write(stream, request, [&](beast::error_code e, size_t) { ec = e; });
        io.run();
        if (ec) {
            response.error = "cannot send the request to " + url + ": " + ec.message();
            return response;
        }

        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(4 * 1024 * 1024);
        io.restart();
        stream.expires_after(left());
        http::async_read(stream, buffer, parser, [&](beast::error_code e, size_t) { ec = e; });
        io.run();
        if (ec) {
            response.error = "no response from " + url + ": " + ec.message();
            return response;
        }
        response.status = static_cast<int>(parser.get().result_int());
        for (const auto& field : parser.get())
            response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        response.body = std::move(parser.get().body());
        beast::error_code ignored;
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    } catch (const std::exception& e) {
        response.status = 0;
        response.error = std::string("request to ") + url + " failed: " + e.what();
    }
    return response;
}
