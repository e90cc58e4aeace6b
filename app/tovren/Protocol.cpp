/*
 * Prints sample client records, or reads server samples back through the matching records, as one
 * line of JSON on stdout. Both paths walk the record lists at compile time and pick a record by
 * its event name, so a record added to those lists is covered without a change here. Fill builds
 * the samples by recursing through each record's fields.
 */
#include "app/tovren/Protocol.h"

#include <iostream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/message/Records.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/World.h"

using namespace com::tovren::sdk::message;

namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// A value in every field, the same for every record, chosen to sit inside any bound the server
// sets (a count of 1, a one-letter key); `bare` leaves every optional field absent instead.
template <class V>
void Fill(V& v, bool bare) {
    // Tested before the fallback at the end, so a type derived from StringMap is filled as a map
    // and not walked as a record.
    if constexpr (std::is_base_of_v<StringMap, V>) {
        v.clear();
        v["a"] = "1";
    } else if constexpr (IsOptional<V>::value) {
        if (bare) {
            v.reset();
        } else {
            typename V::value_type inner{};
            Fill(inner, bare);
            v = std::move(inner);
        }
    } else if constexpr (IsVector<V>::value) {
        // One element, so that the fields of the element type show up in the sample too. A vector
        // that is not optional keeps its element even when bare.
        v.assign(1, {});
        Fill(v.front(), bare);
    } else if constexpr (std::is_same_v<V, std::string>) {
        v = "a";
    } else if constexpr (std::is_same_v<V, bool>) {
        v = true;
    } else if constexpr (std::is_floating_point_v<V>) {
        // Must precede the arithmetic test, which is true for floating-point types as well and
        // would write 1 here.
        v = 1.5;
    } else if constexpr (std::is_arithmetic_v<V>) {
        v = 1;
    } else {
        // What remains must be a record with a static Fields, which hands over each field in turn;
        // nested records recurse the same way.
        V::Fields(v, [bare](const char*, auto& field) { Fill(field, bare); });
    }
}

int Records() {
    World world{WorldOptions{}};  // a record's defaults may read the application's identity
    nlohmann::ordered_json client = nlohmann::ordered_json::object();
    ClientRecords::ForEach([&]<class R>() {
        nlohmann::ordered_json samples = nlohmann::ordered_json::array();
        for (bool bare : {false, true}) {
            // A fresh record for each pass, so nothing from the full sample can remain in the bare
            // one.
            R record;
            Fill(record, bare);
            samples.push_back(nlohmann::ordered_json(record));
        }
        client[R::eventIO.Name] = std::move(samples);
    });
    nlohmann::ordered_json server = nlohmann::ordered_json::array();
    ServerRecords::ForEach([&]<class R>() { server.push_back(R::eventIO.Name); });
    std::cout << nlohmann::ordered_json{{"client", client}, {"server", server}}.dump() << "\n";
    return 0;
}

// Status 2 means the file could not be read or is not a JSON object. A sample that its record
// rejects is reported in the output instead, and the status stays 0.
int Read(const std::string& path) {
    auto text = FileUtil::ReadText(path);
    if (!text) {
        std::cerr << "tovren protocol: cannot read " << path << "\n";
        return 2;
    }
    nlohmann::json samples;
    try {
        samples = JsonInput::Parse(*text);
    } catch (const JsonInput::Error& e) {
        std::cerr << "tovren protocol: " << path << ": " << e.what() << "\n";
        return 2;
    }
    if (!samples.is_object()) {
        std::cerr << "tovren protocol: " << path << ": not a JSON object\n";
        return 2;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& item : samples.items()) {
        const std::string& event = item.key();
        const nlohmann::json& sample = item.value();
        std::optional<nlohmann::ordered_json> read;
        std::string why = "no record reads this event";
        ServerRecords::ForEach([&]<class R>() {
            if (event != R::eventIO.Name)
                return;
            // Caught for each event, so one bad sample becomes that event's error and the
            // remaining events are still read.
            try {
                R record;
                record::Read(sample, record);
                read = nlohmann::ordered_json(record);
            } catch (const std::exception& e) {
                why = e.what();
            }
        });
        out[event] = read ? *read : nlohmann::ordered_json{{"error", why}};
    }
    std::cout << out.dump() << "\n";
    return 0;
}

}  // namespace

// The argument counts are exact: a surplus argument gets the usage text and status 1.
int ProtocolCommand(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "records" && argc == 3)
        return Records();
    if (what == "read" && argc == 4)
        return Read(argv[3]);
    std::cerr << "usage: tovren protocol records | tovren protocol read FILE\n";
    return 1;
}
