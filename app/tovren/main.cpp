// tovren: the SDK's command-line tool.
//
//     tovren config FILE   print the TovrenConfig that start-up would build from FILE's text,
//                          as one JSON object; the error that stopped the loading, if any, goes
//                          to stderr (invalid UTF-8 in a value is printed replaced). Exit 0
//                          when every line loaded, 2 when a line stopped the loading or FILE
//                          cannot be read (or is a folder).
//     tovren remote-config FILE...
//                          read each FILE as an answer of the game server's GET /remote-config
//                          and print, one JSON line per file, {"read": the record the game builds
//                          from the values it accepts, "refused": {key: reason}}, or {"error"}
//                          when the answer is no JSON object. Each key is read on its own, so one
//                          refusal hides no other key's reading. Exit 2 when a FILE cannot be read.
//     tovren encrypt TEXT  print TEXT encrypted the way preference records are stored
//     tovren decrypt CIPHER
//                          print the plain text of a stored value (exit 2 when it does not
//                          decrypt). Both use the preference key setting: TOVREN_PREF_KEY, else
//                          the "tovren-pref-key" resource.
//     tovren client --url URL [--seconds S] [--data-dir DIR] [--app-version V] [--app-id N]
//                   [--property KEY=VALUE]... [--top BOARD[:ROWS]]... [--my-rank BOARD]...
//                          run the SDK's game-server client headless: connect, hand-shake, send
//                          the property update and queries asked for, and print every event
//                          sent and received as one JSON line {"dir":"out"|"in","event":...,
//                          "data":...}. Without --seconds it stops once the handshake and every
//                          query are answered (or after 20 s); with it, after S seconds. The
//                          player's token is kept in DIR between runs (a temporary folder when
//                          none is given). Exit 0 once the server has accepted the handshake,
//                          3 when it never did (no answer, or none that fits the record).
//     tovren bench --url URL [--n N] [--burst M]
//                          N acked "echo" round trips, then M one-way "log" emits closed by one
//                          acked "count"; prints {"rtt_p50_us","rtt_p99_us","burst_msgs_per_s"}.
//                          Exit 3 when the server does not answer or counted another number.
//     tovren protocol records | tovren protocol read FILE
//                          the client's records for the contract check (see Protocol.h)

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TovrenSdk/Core/Pref/EncryptUtils.h"
#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/ServerLogger.h"
#include "TovrenSdk/TovrenConfig.h"
#include "app/OptionValue.h"
#include "app/tovren/Bench.h"
#include "app/tovren/Protocol.h"
#include "content/AppStart.h"
#include "platform/DataFolderLock.h"
#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "platform/OrderedJson.h"
#include "platform/TextEncoding.h"
#include "platform/World.h"
#include "platform/crypto/Crypto.h"
#include "platform/services/DesktopRemoteConfigService.h"

namespace {

int Usage() {
    std::cerr
        << "usage: tovren config FILE\n"
           "       tovren encrypt TEXT\n"
           "       tovren decrypt CIPHER\n"
           "       tovren client --url URL [--seconds S] [--data-dir DIR] [--app-version V] [--app-id N]\n"
           "                     [--property KEY=VALUE]... [--top BOARD[:ROWS]]... [--my-rank BOARD]...\n"
           "       tovren bench --url URL [--n N] [--burst M]\n"
           "       tovren protocol records | tovren protocol read FILE\n"
           "  config FILE    print the SDK configuration built from a tovren-service file as JSON\n"
           "  remote-config  print what the game reads from remote-configuration answers\n"
           "  encrypt TEXT   encrypt a text the way preference values are stored\n"
           "  decrypt CIPHER decrypt a stored preference value\n"
           "  client         run the game-server client headless, printing its events as JSON lines\n"
           "  bench          round-trip and burst figures of the client against an echo server\n"
           "  protocol       the client's records, for the contract check against the server's schemas\n";
    return 1;
}

int Encrypt(const std::string& text) {
    try {
        std::cout << Tovren::Core::Pref::EncryptUtils::Encrypt(text) << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovren: " << e.what() << "\n";
        return 2;
    }
}

int Decrypt(const std::string& cipher) {
    try {
        std::cout << Tovren::Core::Pref::EncryptUtils::Decrypt(cipher) << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovren: " << e.what() << "\n";
        return 2;
    }
}

struct ClientOptions {
    std::string url;
    std::optional<double> seconds;
    std::string dataDir;
    std::string appVersion = "1.0";
    std::optional<int> appId;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::pair<int, int>> topBoards;  // board, rows
    std::vector<int> myRankBoards;
};

// The whole value must be a number; names the option in the error.
int ToInt(const std::string& option, const std::string& text) {
    auto value = OptionValue::Number<int>(text);
    if (!value)
        throw std::invalid_argument(option + ": not a whole number: \"" + text + "\"");
    return *value;
}

ClientOptions ParseClientOptions(int argc, char** argv) {
    ClientOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--url") {
            o.url = value;
        } else if (option == "--seconds") {
            auto s = OptionValue::Number<double>(value);
            if (!s || !(*s > 0))
                throw std::invalid_argument("--seconds: not a positive number: \"" + value + "\"");
            o.seconds = *s;
        } else if (option == "--data-dir") {
            o.dataDir = value;
        } else if (option == "--app-version") {
            o.appVersion = value;
        } else if (option == "--app-id") {
            o.appId = ToInt(option, value);
        } else if (option == "--property") {
            auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                throw std::invalid_argument("--property: expected KEY=VALUE, got \"" + value + "\"");
            o.properties.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (option == "--top") {
            auto colon = value.find(':');
            int board = ToInt(option, value.substr(0, colon));
            int rows = colon == std::string::npos ? 10 : ToInt(option, value.substr(colon + 1));
            o.topBoards.emplace_back(board, rows);
        } else if (option == "--my-rank") {
            o.myRankBoards.push_back(ToInt(option, value));
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    if (o.url.empty())
        throw std::invalid_argument("--url is required");
    return o;
}

// The access token is a credential: it is shown as a fingerprint, enough to see that a run
// presents the token the previous one received.
nlohmann::ordered_json Redacted(nlohmann::ordered_json data) {
    if (data.is_object() && data.contains("accessToken") && data["accessToken"].is_string()) {
        auto digest = Crypto::Md5(data["accessToken"].get<std::string>());
        static const char* hex = "0123456789abcdef";
        std::string print;
        for (int i = 0; i < 4; ++i) print += {hex[digest[i] >> 4], hex[digest[i] & 15]};
        data["accessToken"] = "<token md5:" + print + ">";
    }
    return data;
}

void PrintEvent(const char* dir, const std::string& event, const nlohmann::ordered_json& data) {
    nlohmann::ordered_json line = {{"dir", dir}, {"event", event}, {"data", Redacted(data)}};
    std::cout << line.dump() << std::endl;
}

int Client(int argc, char** argv) {
    ClientOptions options;
    try {
        options = ParseClientOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tovren client: " << e.what() << "\n";
        return Usage();
    }
    WorldOptions worldOptions;
    worldOptions.dataDir = options.dataDir;
    worldOptions.version = options.appVersion;
    std::optional<World> made;
    try {
        made.emplace(worldOptions);
    } catch (const DataFolderInUse& e) {
        std::cerr << "tovren client: " << e.what() << "\n";
        return 1;
    }
    World& world = *made;
    MainThread::BindToCurrentThread();
    AppStart::Run();
    if (options.appId) {
        auto config = Tovren::TovrenConfig::CONFIG;
        config.tovrenAppId = *options.appId;
        Tovren::TovrenConfig::CONFIG = config;
    }

    GameObject* sdk = GameObject::Create("TovrenSDK");
    auto* logger = sdk->AddComponent<Tovren::ServerLogger>();
    logger->serverAddress = options.url;
    logger->onEmit = [](const std::string& event, const nlohmann::ordered_json& data) {
        PrintEvent("out", event, data);
    };
    try {
        Tovren::ServerLogger::Init();
    } catch (const std::exception& e) {
        std::cerr << "tovren client: " << e.what() << "\n";
        return 2;
    }

    bool answered = false;
    int waitingQueries = 0;
    world.Step();  // Start: the connection opens
    com::tovren::sdk::message::ServerRecords::ForEach([&]<class R>() {
        const char* event = R::eventIO.Name;
        logger->SocketManager()->On(event, [event](const nlohmann::json& args) {
            PrintEvent("in", event, OrderedJson::From(args.is_array() && args.size() == 1 ? args[0] : args));
        });
    });
    // Bound again after the printers, so that a reply is printed before what it sets off.
    logger->UnRegister(logger);
    logger->Register(logger);
    logger->SocketManager()->On("connect_error", [](const nlohmann::json& args) {
        std::cerr << "tovren client: cannot connect: " << args.dump() << "\n";
    });

    if (!options.properties.empty()) {
        Tovren::KeyValues pairs;
        for (const auto& [k, v] : options.properties) pairs.insert(pairs.end(), {k, v});
        logger->UpdateProperty(pairs);
    }
    for (auto [board, rows] : options.topBoards) {
        ++waitingQueries;
        logger->GetLeaderBoard(board, 1, rows, {}, [&](auto) { --waitingQueries; });
    }
    for (int board : options.myRankBoards) {
        ++waitingQueries;
        logger->GetMyRank(board, 5, 5, {}, [&](auto) { --waitingQueries; });
    }

    const auto start = std::chrono::steady_clock::now();
    const double limit = options.seconds.value_or(20.0);
    auto last = start;
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - start).count() >= limit)
            break;
        if (!options.seconds && answered && waitingQueries == 0)
            break;
        world.Frame(std::min(0.1, std::chrono::duration<double>(now - last).count()));
        last = now;
        // Taken from the client itself: a reply that does not fit the record completes nothing.
        answered = answered || logger->InSession();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!answered)
        std::cerr << "tovren client: the handshake was never completed\n";
    return answered ? 0 : 3;
}

int Config(const std::string& path) {
    auto read = TextEncoding::ReadFile(path);
    if (!read.text) {
        std::cerr << "tovren: " << read.Message() << "\n";
        return 2;
    }
    // Read as start-up reads the resource, and printed whatever bytes the values hold.
    auto loaded = Tovren::TovrenConfig::Load(*read.text, path);
    std::cout << loaded.config.ToJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    // The configuration up to the stopping line is still printed, but a script that checks the
    // file must not take a half-loaded one for a good one.
    if (loaded.error) {
        std::cerr << *loaded.error << "\n";
        return 2;
    }
    return 0;
}

int RemoteConfigAnswers(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        auto read = FileUtil::Read(argv[i]);
        if (!read.text) {
            std::cerr << "tovren: " << read.Message() << "\n";
            return 2;
        }
        std::string error;
        auto values = DesktopRemoteConfigService::ValuesFromJson(*read.text, error);
        nlohmann::ordered_json line;
        if (!error.empty()) {
            line["error"] = error;
        } else {
            nlohmann::ordered_json refused = nlohmann::ordered_json::object();
            for (const auto& [key, value] : values) {
                std::vector<std::string> why;
                Tovren::RemoteConfig::FromValues({{key, value}}, &why);
                if (!why.empty())
                    refused[key] = why.front();
            }
            line["read"] = Tovren::RemoteConfig::FromValues(values).ToJson();
            line["refused"] = refused;
        }
        std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "config") {
        if (argc != 3)
            return Usage();
        return Config(argv[2]);
    }
    if (command == "remote-config") {
        if (argc < 3)
            return Usage();
        return RemoteConfigAnswers(argc, argv);
    }
    if (command == "encrypt" || command == "decrypt") {
        if (argc != 3)
            return Usage();
        return command == "encrypt" ? Encrypt(argv[2]) : Decrypt(argv[2]);
    }
    if (command == "client")
        return Client(argc, argv);
    if (command == "bench")
        return Bench(argc, argv);
    if (command == "protocol")
        return ProtocolCommand(argc, argv);
    if (command == "--help" || command == "-h" || command == "help") {
        Usage();
        return 0;
    }
    std::cerr << "tovren: unknown command \"" << command << "\"\n";
    return Usage();
}
