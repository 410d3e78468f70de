/*
 * Gives documents without a navigator one shared link whose defaults do nothing.
 */
#include "NavigatorLink.h"

namespace qs::project {

NavigatorLink& NoNavigator() {
    static NavigatorLink none;
    return none;
}

}  // namespace qs::project
