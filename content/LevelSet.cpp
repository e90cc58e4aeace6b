#include "content/LevelSet.h"

#include <cctype>
#include <map>

namespace LevelSet {

std::vector<Place> Order(const std::vector<std::string>& shipped, const std::vector<std::string>& served) {
    std::map<std::string, int> index;
    for (size_t i = 0; i < served.size(); ++i) index.emplace(served[i], static_cast<int>(i));
    std::vector<Place> out;
    std::map<std::string, bool> placed;
    for (const auto& id : shipped) {
        auto it = index.find(id);
        out.push_back({id, it == index.end() ? -1 : it->second});
        placed[id] = true;
    }
    for (size_t i = 0; i < served.size(); ++i)
        if (!placed[served[i]]) {
            placed[served[i]] = true;
            out.push_back({served[i], static_cast<int>(i)});
        }
    return out;
}

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (unsigned char c : id)
        if (!(std::isalnum(c) || c == ' ' || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

}  // namespace LevelSet
