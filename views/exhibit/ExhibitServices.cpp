/*
 * Gives windows and dialogs handed no services one shared default instance.
 */
#include "ExhibitServices.h"

namespace qs::views {

ExhibitServices& NoExhibitServices() {
    static ExhibitServices none;
    return none;
}

}  // namespace qs::views
