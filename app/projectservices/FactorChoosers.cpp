// The dialogs the factor copy commands choose with: the selected-factor rows
// of the project, a statistic, and one factor set of a development factor
// library.
#include "CAddFactorSetsDlg.h"
#include "CFSLib.h"
#include "CFillSelectedsDlg.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "projectservices/ProjectServices.h"

namespace qs::app {

// Each chooser shows its dialog modally on the document's project and returns false on Cancel
// before touching its outputs; only after OK are the statistic, the columns or the choice written.
void BindFactorChoosers(ProjectServicesHost& host) {
    host.chooseStatistics = [](CProjectDoc& doc, std::vector<std::uint8_t>& statistic, std::vector<std::int32_t>& columns) {
        CFillSelectedsStatsDlg dialog;
        dialog.m_pProject = doc.GetProject();
        if (dialog.DoModal() != IDOK) return false;
        statistic = dialog.m_stat;
        columns.assign(dialog.m_ids.begin(), dialog.m_ids.end());
        return true;
    };
    host.chooseSelectedColumns = [](CProjectDoc& doc, const QString& caption, std::vector<std::int32_t>& columns) {
        CFillSelectedsFactorSetDlg dialog;
        dialog.m_pProject = doc.GetProject();
        dialog.m_strCaption = caption;
        if (dialog.DoModal() != IDOK) return false;
        columns.assign(dialog.m_ids.begin(), dialog.m_ids.end());
        return true;
    };
    host.chooseFactorSet = [](CProjectDoc& doc, FactorSetChoice& choice) {
        CAddFactorSetsDlg dialog(doc.Services().exhibit, doc.GetProject(), 1);
        dialog.m_strPurpose = QStringLiteral("Development Factor Sets");
        dialog.setWindowTitle(QStringLiteral("Development Factor Sets"));
        if (dialog.DoModal() != IDOK) return false;
        const QStringList& names = dialog.GetChosenNames();
        // Only the first chosen name is used; no name, or an empty first one, counts as no choice
        // even though the dialog was confirmed.
        if (names.isEmpty() || names.front().isEmpty()) return false;
        choice.setName = names.front();
        const bool database = doc.GetProject() != nullptr && doc.GetProject()->Mode() == RM_DATABASE;
        // A file library is named by the path of its file.
        choice.libraryPath = database ? QString() : dialog.GetLibraryName();
        // Without a project the library counts as a file library and takes its path from the
        // dialog; a missing library fails the choice after setName and libraryPath were already
        // written.
        std::unique_ptr<CFSLib> library = dialog.TakeLibrary();
        if (library == nullptr) return false;
        // A database project's library is known by its id with an empty path, a file project's by
        // its path with id 0.
        choice.libraryId = database ? long(library->GetID()) : 0;
        // Shared ownership keeps the library alive after the dialog goes, for whoever holds the
        // choice.
        choice.library = std::shared_ptr<CFSLib>(std::move(library));
        return true;
    };
}

}  // namespace qs::app
