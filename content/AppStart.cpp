/*
 * Hands application start-up over to the SDK's own configuration initialiser.
 */
#include "content/AppStart.h"

#include "TovrenSdk/TovrenConfig.h"

namespace AppStart {

void Run() {
    Tovren::TovrenConfig::RuntimeInit();
}

}  // namespace AppStart
