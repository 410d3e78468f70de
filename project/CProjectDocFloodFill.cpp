// The project document's flood-fill commands: the settings dialogs of the
// ultimates, selected and interpolated development factors, the fills
// themselves, and the database edition's runs behind the busy dialog.
//
// A fill reports the tables it could not fill, and a fill that filled nothing
// says why: the user (or the log of a database project) learns which tables
// were left as they were, in place of a completion that did not happen.
#include "CProjectDoc.h"

#include "CCmdUI.h"
#include "CFloodFillSettingsDlg.h"
#include "CProject.h"
#include "CUltFloodFillOptionDlg.h"
#include "MessageBox.h"
#include "ProjectOperations.h"
#include "StatusSink.h"

using qs::project::FloodFillKind;
using qs::project::ProjectOperations;

void CProjectDoc::OnUpdateDatabaseOnly(CCmdUI* ui) {
    ui->Enable(m_pProject != nullptr && m_pProject->Mode() == RM_DATABASE);
}

void CProjectDoc::OnSetUltimatesFloodFillOptions() {
    if (m_pProject == nullptr) return;
    CUltFloodFillOptionDlg dialog(m_pProject, nullptr);
    dialog.DoModal();
}

void CProjectDoc::OnSetSDFFloodFillOptions(bool interpolated) {
    // The dialog marks the project changed after OK with a change.
    if (m_pProject != nullptr) qs::views::RunFloodFillSettings(Services().exhibit, m_pProject, interpolated);
}

void CProjectDoc::OnExecuteFloodFill(FloodFillKind kind) {
    if (m_pProject == nullptr) return;
    const auto result = ProjectOperations(*this).FloodFill(kind, false);
    if (!result.Succeeded()) ReportMessage(result.text);
}

void CProjectDoc::OnRunFloodFill(FloodFillKind kind) {
    if (m_pProject == nullptr) return;
    Status().Step();
    const auto result = ProjectOperations(*this).FloodFill(kind, true);
    Status().EndBusy();
    if (!result.Succeeded()) {
        ReportMessage(result.text);
        return;
    }
    AfxMessageBoxIfVisible(result.text, MB_OK | MB_ICONINFORMATION);
    LogMessage(result.text);
}
