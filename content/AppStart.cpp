/*
 * Runs two start-up steps in order: SDK settings first, then the language choice, passed on
 * unchanged.
 */
#include "content/AppStart.h"

#include "TovrenSdk/TovrenConfig.h"
#include "content/Language.h"

namespace AppStart {

void Run(const std::string& language) {
    Tovren::TovrenConfig::RuntimeInit();
    Language::Start(language);
}

}  // namespace AppStart
