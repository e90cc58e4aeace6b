#include "platform/JsonInput.h"

#include <cctype>
#include <optional>
#include <vector>

using nlohmann::json;

namespace JsonInput {

namespace {

constexpr std::size_t kMessageChars = 160;

// At most `maxBytes` of `text`, not ending inside a UTF-8 sequence.
std::string_view Cut(std::string_view text, std::size_t maxBytes, bool& cut) {
    cut = text.size() > maxBytes;
    if (!cut)
        return text;
    // Bytes of the form 10xxxxxx continue a character, so the end moves back until text[end]
    // starts one. For "aé" (3 bytes) and a limit of 2, text[2] is a continuation byte, so the end
    // drops to 1 and "a" remains.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The library's own prefix ("[json.exception.parse_error.101] ") says nothing to a reader.
std::string_view WithoutPrefix(std::string_view why) {
    if (auto close = why.find("] "); why.starts_with("[json.exception.") && close != std::string_view::npos)
        why.remove_prefix(close + 2);
    return why;
}

// The library's default handler throws on invalid UTF-8, which would make building an error
// message fail in its turn. Replacing the bad bytes avoids that.
std::string Dump(const json& scalar) {
    return scalar.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Appends `value` until `out` reaches `budget`. Every level writes at least one character before
// it goes down, so the depth reached is bounded by the budget, not by the value.
void Append(const json& value, std::string& out, std::size_t budget) {
    if (out.size() >= budget)
        return;
    switch (value.type()) {
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (out.size() >= budget)
                    return;
                if (!first)
                    out += ',';
                first = false;
                Append(item, out, budget);
            }
            out += ']';
            return;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (out.size() >= budget)
                    return;
                if (!first)
                    out += ',';
                first = false;
                // The check above leaves at least one byte and the comma takes at most that one,
                // so the subtraction can reach zero but cannot wrap.
                out += Quoted(key, budget - out.size()) + ':';
                Append(item, out, budget);
            }
            out += '}';
            return;
        }
        case json::value_t::string:
            out += Quoted(value.get_ref<const std::string&>(), budget - out.size());
            return;
        default:
            out += Dump(value);
            return;
    }
}

// Builds the document, keeping the path of the value being read and refusing containers past
// the depth bound and a key an object already has (a person editing a file meant one of them,
// and silently playing the other is wrong either way).
template <class Json>
class LimitedSax {
public:
    LimitedSax(Json& root, std::size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(typename Json::number_integer_t v) { return Value(v); }
    bool number_unsigned(typename Json::number_unsigned_t v) { return Value(v); }
    bool number_float(typename Json::number_float_t v, const std::string&) { return Value(v); }
    bool string(std::string& v) { return Value(std::move(v)); }
    bool binary(typename Json::binary_t& v) { return Value(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(false, Json::object()); }
    bool key(std::string& k) {
        Frame& f = frames_.back();
        f.key = k;
        if (f.value->contains(k)) {
            message_ = "the key " + Quoted(k, 40) + " appears more than once";
            return false;
        }
        f.slot = &(*f.value)[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(true, Json::array()); }
    bool end_array() { return Close(); }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        bool cut = false;
        // 406 is the library's id for a number that overflows; the token then holds the literal as
        // written.
        if (e.id == 406) {
            message_ = "number out of range: " + std::string(Cut(token, 40, cut)) + (cut ? "..." : "");
        } else {
            std::string reason(Cut(WithoutPrefix(e.what()), kMessageChars, cut));
            message_ =
                "not valid JSON at byte " + std::to_string(position) + ": " + reason + (cut ? "..." : "");
        }
        return false;
    }

    // Joins the frames from the outside in: an object at "towers", an array at 1 and an object at
    // "HP" give towers[1].HP. An object whose first key has not been read adds nothing.
    std::string Path() const {
        std::string path;
        for (const auto& f : frames_) {
            if (f.array) {
                path += "[" + std::to_string(f.index) + "]";
            } else if (f.key) {
                if (!path.empty())
                    path += '.';
                path += KeyForPath(*f.key);
            }
        }
        return path;
    }
    const std::string& message() const { return message_; }

private:
    struct Frame {
        bool array = false;
        Json* value = nullptr;
        std::size_t index = 0;           // arrays: the element being read
        std::optional<std::string> key;  // objects: the member being read
        Json* slot = nullptr;            // objects: where that member's value goes
    };

    // Where the value just read goes: the root, the next element, or the member its key made.
    Json* Place(Json&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.array) {
            f.value->push_back(std::move(v));
            ++f.index;
            return &f.value->back();
        }
        *f.slot = std::move(v);
        return f.slot;
    }
    bool Value(Json v) {
        Place(std::move(v));
        return true;
    }
    bool Open(bool array, Json empty) {
        if (frames_.size() >= maxDepth_) {
            message_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        Json* value = Place(std::move(empty));
        // The element was counted when placed; while it is read, the path names it.
        if (!frames_.empty() && frames_.back().array)
            --frames_.back().index;
        frames_.push_back({array, value, 0, std::nullopt, nullptr});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().index;
        return true;
    }

    Json& root_;
    std::size_t maxDepth_;
    std::vector<Frame> frames_;
    std::string message_;
};

template <class Json>
Json ParseAs(std::string_view text, std::size_t maxDepth) {
    // The library's reader takes a NUL byte for the end of the text and would accept whatever
    // follows it; no JSON text holds one (a string must escape it).
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        throw Error("", "a NUL byte at byte " + std::to_string(nul) + "; not valid JSON");
    Json root;
    LimitedSax<Json> sax(root, maxDepth);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const typename Json::exception& e) {
        // Refusals from building the value (none are expected for text input).
        bool cut = false;
        throw Error(sax.Path(), std::string(Cut(WithoutPrefix(e.what()), kMessageChars, cut)));
    }
    if (!ok)
        throw Error(sax.Path(), sax.message().empty() ? "not valid JSON" : sax.message());
    return root;
}

}  // namespace

// The base class is initialised first and copies `reason`, so moving it into the member afterwards
// is fine.
Error::Error(std::string path, std::string reason)
    : std::invalid_argument(reason), path_(std::move(path)), reason_(std::move(reason)) {}

json Parse(std::string_view text, std::size_t maxDepth) {
    return ParseAs<json>(text, maxDepth);
}

nlohmann::ordered_json ParseOrdered(std::string_view text, std::size_t maxDepth) {
    return ParseAs<nlohmann::ordered_json>(text, maxDepth);
}

std::string Brief(const json& value, std::size_t maxChars) {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (value.is_array())
        return "an array of " + count(value.size(), "item", "items");
    if (value.is_object())
        return "an object of " + count(value.size(), "member", "members");
    // Containers have returned by now, so this dumps a single scalar.
    std::string text = Dump(value);
    if (text.size() > maxChars)
        text = text.substr(0, maxChars) + "...";
    return text;
}

std::string Excerpt(const json& value, std::size_t maxChars) {
    std::string out;
    Append(value, out, maxChars);
    // Append checks its budget between pieces, and quotes or a long number can carry it past the
    // limit, so the length is checked again.
    if (out.size() <= maxChars)
        return out;
    bool cut = false;
    // Three bytes are kept back for the dots: with a limit of 80, longer text shows at most 77
    // bytes and "...".
    return std::string(Cut(out, maxChars > 3 ? maxChars - 3 : 0, cut)) + "...";
}

std::string Quoted(std::string_view text, std::size_t maxChars) {
    bool cut = false;
    // Cut before dumping, so a huge text is neither copied nor escaped in full. Quotes, escapes
    // and dots come on top of `maxChars`.
    std::string_view shown = Cut(text, maxChars, cut);
    return Dump(json(std::string(shown))) + (cut ? "..." : "");
}

// A key such as "a.b" is quoted because its dot would read as two members; an empty key shows as
// "".
std::string KeyForPath(std::string_view key) {
    bool plain = !key.empty() && key.size() <= 40;
    for (char c : key) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    return plain ? std::string(key) : Quoted(key, 40);
}

}  // namespace JsonInput
