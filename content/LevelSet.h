#pragma once
// A level set served by the game server, and where its levels are played.
//
// Every level has a stable id; a shipped level's id is its file's stem ("Level 007"). The play
// order is always the shipped levels first, in file order, each at the place it ships at: a
// served level whose id is a shipped one's replaces that level's content at its place. Served
// levels with new ids follow the shipped ones, in the set's order. So a set can never hide or
// renumber a shipped level: leaving one out plays it as shipped, and places 1..N stay the shipped
// ones whatever the set holds.

#include <string>
#include <vector>

namespace LevelSet {

struct Place {
    std::string id;
    int served = -1;  // the index of its level in the set; -1: the shipped file plays
};

// The play order of `served` ids (in the set's order) over the `shipped` ids (in file order).
std::vector<Place> Order(const std::vector<std::string>& shipped, const std::vector<std::string>& served);

// Whether an id is one a set may carry: 1 to 64 letters, digits, blanks, '_', '.' or '-'.
bool ValidId(const std::string& id);

}  // namespace LevelSet
