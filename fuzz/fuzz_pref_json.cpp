// The JSON inside a decrypted preference record, read as the preference classes read it: a
// record, or an error their loader catches and sets the value aside for.
#include <exception>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "fuzz/FuzzTarget.h"
#include "platform/JsonInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    Tovren::Core::Pref::RemotePref pref;
    try {
        auto parsed = JsonInput::Parse(fuzz::Text(data, size));
        if (!parsed.is_object())
            return 0;
        pref.FromJson(parsed);
    } catch (const std::exception& e) {
        fuzz::Require(std::string_view(e.what()).size() < fuzz::kMaxLogMessage, "the error is short");
        return 0;
    }
    // What was read writes out and reads back the same.
    const std::string written = pref.ToJson().dump();
    Tovren::Core::Pref::RemotePref again;
    again.FromJson(JsonInput::Parse(written));
    fuzz::Require(again.ToJson().dump() == written, "a record reads back as written");
    return 0;
}
