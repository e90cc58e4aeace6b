#pragma once
// The names that level files and templates give an enumeration, written as a table beside the
// enumeration itself, one entry beside each enumerator. Each table is sized by its
// enumeration's count enumerator and checked with InOrder, so the build stops when a table and
// its enumeration drift apart (a kind inserted, removed, moved or appended), which would
// otherwise load the wrong occupant or boss.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace EnumNames {

template <typename E>
using Entry = std::pair<E, std::string_view>;

// Entry i names enumerator i, for every i; an entry left out reads as enumerator 0 and fails.
template <typename E, std::size_t N>
constexpr bool InOrder(const std::array<Entry<E>, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].first) != i || table[i].second.empty())
            return false;
    return true;
}

// The names alone, indexed by the enumeration's value.
template <typename E, std::size_t N>
std::vector<std::string> Names(const std::array<Entry<E>, N>& table) {
    std::vector<std::string> names;
    names.reserve(N);
    for (const auto& entry : table) names.emplace_back(entry.second);
    return names;
}

}  // namespace EnumNames
