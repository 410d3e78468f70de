/*
 * Supplies the default profile chooser and resolves a document's roles: each role comes from the
 * handed services, else from the fallback, else from a do-nothing instance shared by every call.
 */
#include "DocumentServices.h"

#include "ExhibitServices.h"
#include "NavigatorLink.h"

namespace qs::project {

bool FileChoosers::ChooseProfile(qs::db::DatabaseManager& second, QString& profile, double& date) {
    return ChooseProfileByDialog(second, profile, date);
}

DocumentRoles ResolveRoles(const DocumentServices& handed, const DocumentServices& fallback) {
    static ProgramState noProgram;
    static ProgramSettings noSettings;
    static DocumentUi noUi;
    static FileChoosers noChoosers;
    static ProjectTools noTools;
    // pick returns a reference to the first non-null pointer's object; for example, a null
    // handed.ui with fallback.ui set yields *fallback.ui, and both null yields noUi.
    const auto pick = [](auto* first, auto* second, auto& none) -> decltype(none) {
        return first != nullptr ? *first : second != nullptr ? *second : none;
    };
    return {pick(handed.navigator, fallback.navigator, NoNavigator()),
            pick(handed.program, fallback.program, noProgram),
            pick(handed.settings, fallback.settings, noSettings),
            pick(handed.ui, fallback.ui, noUi),
            pick(handed.choosers, fallback.choosers, noChoosers),
            pick(handed.tools, fallback.tools, noTools),
            pick(handed.exhibit, fallback.exhibit, qs::views::NoExhibitServices())};
}

}  // namespace qs::project
