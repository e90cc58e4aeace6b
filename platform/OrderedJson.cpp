#include "platform/OrderedJson.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrderedJson {

nlohmann::ordered_json Parse(std::string_view text, std::size_t maxDepth) {
    return JsonInput::ParseOrdered(text, maxDepth);
}

nlohmann::ordered_json From(const nlohmann::json& value) {
    // Each container is filled after its parent has a place for it: the stack holds the source
    // and the copy it goes into.
    nlohmann::ordered_json root;
    struct Step {
        const nlohmann::json* from;
        nlohmann::ordered_json* to;
    };
    std::vector<Step> todo{{&value, &root}};
    while (!todo.empty()) {
        Step step = todo.back();
        todo.pop_back();
        const nlohmann::json& from = *step.from;
        nlohmann::ordered_json& to = *step.to;
        if (from.is_object()) {
            // Every member is in place before any is pointed at: adding one may move the others.
            to = nlohmann::ordered_json::object();
            for (const auto& [key, item] : from.items()) to[key] = nullptr;
            // Keys are unique and were appended in source order, so both iterators stay on the
            // same member.
            auto slot = to.begin();
            for (auto item = from.begin(); item != from.end(); ++item, ++slot)
                todo.push_back({&*item, &*slot});
        } else if (from.is_array()) {
            to = nlohmann::ordered_json::array();
            // Sized once before any element's address is taken; growing it later could leave
            // stacked pointers dangling.
            to.get_ref<nlohmann::ordered_json::array_t&>().resize(from.size());
            for (std::size_t i = 0; i < from.size(); ++i) todo.push_back({&from[i], &to[i]});
        } else if (from.is_string()) {
            to = from.get_ref<const std::string&>();
        } else if (from.is_boolean()) {
            to = from.get<bool>();
        } else if (from.is_number_unsigned()) {
            // Tested before the signed case, because is_number_integer is also true for unsigned
            // values: 18446744073709551615 would come out as -1.
            to = from.get<std::uint64_t>();
        } else if (from.is_number_integer()) {
            to = from.get<std::int64_t>();
        } else if (from.is_number_float()) {
            to = from.get<double>();
        } else if (from.is_binary()) {
            to = nlohmann::ordered_json::binary(from.get_binary());
        } else if (from.is_discarded()) {
            to = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
        } else {
            to = nullptr;
        }
    }
    return root;
}

}  // namespace OrderedJson
