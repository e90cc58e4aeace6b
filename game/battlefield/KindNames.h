#pragma once
// The names that level files and templates give the battlefield's enumerations, each written
// beside its enumerator. The checks below stop the build when a table and its enumeration drift
// apart (a kind inserted, removed or moved), which would otherwise load the wrong occupant or boss.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/battlefield/LevelController.h"
#include "game/battlefield/Tower.h"

namespace KindNames {

template <typename E>
using Entry = std::pair<E, std::string_view>;

// Entry i names enumerator i, for every i.
template <typename E, std::size_t N>
constexpr bool InOrder(const std::array<Entry<E>, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].first) != i)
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

using Enemy = Tower::Floor::EnemyInFl;
inline constexpr std::array<Entry<Enemy::EnemiesPrefab>, 14> kEnemyKinds{{
    {Enemy::Normal, "Normal"},
    {Enemy::Baby, "Baby"},
    {Enemy::Bunny, "Bunny"},
    {Enemy::Daddy, "Daddy"},
    {Enemy::Flower, "Flower"},
    {Enemy::Freddy, "Freddy"},
    {Enemy::King, "King"},
    {Enemy::Lizard, "Lizard"},
    {Enemy::LongArm, "LongArm"},
    {Enemy::Mommy, "Mommy"},
    {Enemy::Poppy, "Poppy"},
    {Enemy::Retile, "Retile"},
    {Enemy::SnackeGuy, "SnackeGuy"},
    {Enemy::FourArm, "FourArm"},
}};
static_assert(InOrder(kEnemyKinds) && kEnemyKinds.size() == Enemy::FourArm + 1,
              "the enemy names must follow EnemiesPrefab");

using Boss = LevelController::Boss;
// Also the order the boss templates load in.
inline constexpr std::array<Entry<Boss::BossPrefab>, 13> kBossKinds{{
    {Boss::Bunny, "Bunny"},
    {Boss::Daddy, "Daddy"},
    {Boss::Flower, "Flower"},
    {Boss::FourArm, "FourArm"},
    {Boss::Freddy, "Freddy"},
    {Boss::King, "King"},
    {Boss::Lizard, "Lizard"},
    {Boss::LongArm, "LongArm"},
    {Boss::Mommy, "Mommy"},
    {Boss::Nightmare, "Nightmare"},
    {Boss::Poppy, "Poppy"},
    {Boss::Retile, "Retile"},
    {Boss::SnackeGuy, "SnackeGuy"},
}};
static_assert(InOrder(kBossKinds) && kBossKinds.size() == Boss::SnackeGuy + 1,
              "the boss names must follow BossPrefab");

using SortType = Tower::Floor::SortType;
inline constexpr std::array<Entry<SortType>, 4> kSortTypes{{
    {Tower::Floor::OE, "OE"},
    {Tower::Floor::EO, "EO"},
    {Tower::Floor::EOE, "EOE"},
    {Tower::Floor::OEO, "OEO"},
}};
static_assert(InOrder(kSortTypes) && kSortTypes.size() == Tower::Floor::OEO + 1,
              "the sort names must follow SortType");

}  // namespace KindNames
