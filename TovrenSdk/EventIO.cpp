/*
 * Rewrites a C++ qualified name with dots: "Tovren::Core::Pref" becomes "Tovren.Core.Pref".
 */
#include "TovrenSdk/EventIO.h"

namespace Tovren {

std::string FullClassName(std::string_view compilerName) {
    std::string out;
    for (std::size_t i = 0; i < compilerName.size(); ++i) {
        if (compilerName.compare(i, 2, "::") == 0) {
            out.push_back('.');
            // Skips the pair's second colon; a lone colon is copied unchanged.
            ++i;
        } else {
            out.push_back(compilerName[i]);
        }
    }
    return out;
}

}  // namespace Tovren
