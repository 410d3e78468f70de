/*
 * Gathers the factor sets of every open factor-library document so that a project can borrow them,
 * and marks each set with whether it fits the project's development-period structure.
 * OpenFactorLibraries walks the documents of every document template of the application.
 * LendFactorSets reads the project's structure once, then asks each set of each library whether it
 * can be adjusted to that structure.
 */
#include "FactorLibraryLending.h"

#include "CDFLDoc.h"
#include "CDocTemplate.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CProject.h"
#include "CWinApp.h"

namespace qs::factors {

std::vector<CDFLDoc*> OpenFactorLibraries() {
    std::vector<CDFLDoc*> libraries;
    std::vector<CDocTemplate*> templates;
    // Without an application object there are no templates, and the result is empty.
    if (CWinApp* app = AfxGetApp()) templates = app->DocTemplates();
    for (CDocTemplate* t : templates)
        for (CDocument* d : t->Documents())
            if (auto* library = dynamic_cast<CDFLDoc*>(d)) libraries.push_back(library);
    return libraries;
}

std::vector<LentFactorSet> LendFactorSets(CProject* project, int allowCountChange) {
    std::uint16_t count = 0, first = 0;
    PRDLENGTH length = PRD_YEAR;
    // A null project, or a nonzero result from GetInfoDevPrd, leaves structure false, so every
    // entry then has fits false.
    const bool structure = project != nullptr && project->GetInfoDevPrd(count, length, first) == 0;
    std::vector<LentFactorSet> lent;
    for (CDFLDoc* library : OpenFactorLibraries()) {
        QSStringArray names;
        library->GetLibrary()->GetFactorSetNames(names);
        for (const std::string& name : names) {
            CFactorSet* set = nullptr;
            library->GetLibrary()->GetFactorSet(name, set);
            // A name whose set cannot be fetched gets no entry.
            if (set == nullptr) continue;
            LentFactorSet entry;
            entry.library = library;
            entry.libraryName = library->LibraryNameFromTitle();
            entry.libraryDescription = QString::fromStdString(library->GetLibrary()->GetDescription());
            entry.set = set;
            // allowCountChange is passed through to the set's own size check.
            entry.fits = structure && set->CanAdjustSize(count, length, first, 0, 0, allowCountChange);
            lent.push_back(entry);
        }
    }
    return lent;
}

}  // namespace qs::factors
