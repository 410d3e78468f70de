// The project's period commands: append and remove evaluations, the oldest
// exposure periods and the prior row, append a development period, and
// compress columns or rows into longer periods. The table tools' dialogs
// gather the choices, the shared project operations change the project (and
// take the object windows through the change), and each command tells the
// user the outcome its own way.
#include "CProjectDoc.h"

#include "CCmdUI.h"
#include "CProject.h"
#include "MessageBox.h"
#include "DocumentServices.h"
#include "ProjectOperations.h"
#include "StructureDialogs.h"
#include "QsCommandIds.h"

using qs::project::PeriodLabel;
using qs::project::ProjectOperations;

namespace {

const char* const kCannotBeUndone = "Attention!\nThis action cannot be undone!\nContinue anyway?";

// The length a compress dialog's label names; 0 for any other text.
int PeriodLength(const QString& label) {
    // "Half Years" gives 6 and "Years" gives 12. Any label the dialog did not offer gives 0, which
    // is passed to the compress operation unchanged.
    if (label == QLatin1String("Quarters")) return 3;
    if (label == QLatin1String("Half Years")) return 6;
    if (label == QLatin1String("Years")) return 12;
    return 0;
}

// Only Yes continues; No, or closing the box, cancels the command.
bool AskContinue() { return AfxMessageBox(QString::fromLatin1(kCannotBeUndone), MB_YESNO) == IDYES; }

}  // namespace

// ---------------------------------------------------------------- evaluations

void CProjectDoc::OnAppendNewEvaluation() {
    // Each structural command here first stops when no project is loaded or the tail-factor
    // program is open; this guard itself tells the user nothing.
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    CAppendEvalPeriodDlg dialog;
    dialog.m_bAddDevelopment = 1;
    // Development is always preselected; exposure is preselected only when the project can grow
    // its rows.
    dialog.m_bAddExposure = m_pProject->CanGrowRows() ? 1 : 0;
    if (dialog.DoModal() != IDOK) return;

    // No is the default: Enter must not wipe every selection.
    const bool clearSelected =
        AfxMessageBox(QStringLiteral("Clear all selecteds and method variables?"), MB_YESNO | MB_DEFBUTTON2) == IDYES;
    // Progress starts and the window repaints only after both questions, so no dialog stays
    // painted over the window while the project changes.
    BeginStatusProgress(QStringLiteral("Appending new evaluation."));
    RedrawMainWindow();
    const auto result =
        ProjectOperations(*this).AppendNewEvaluation(dialog.m_bAddExposure != 0, dialog.m_bAddDevelopment != 0,
                                                     clearSelected);
    if (!result.Succeeded()) {
        ReportMessage(result.text);
        // On failure the status line gets this fixed text rather than result.text, which has
        // already gone to the user.
        StepStatusProgress(QStringLiteral("Append Evaluation period did not succeed."));
        return;
    }
    // Save As runs once this command has ended.
    if (m_pProject->Mode() != RM_DATABASE &&
        AfxMessageBox(QStringLiteral("New evaluation period appended successfully.\nSave file under different name?"),
                      MB_YESNO) == IDYES)
        Services().ui.PostCommand(qs::cmd::kFileSaveAs, this);
    // The success text reaches the status line after the Save As question has been answered.
    StepStatusProgress(result.text);
}

void CProjectDoc::OnRemoveLastEvaluation() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    CRemoveEvalPeriodsDlg dialog(m_pProject);
    if (dialog.DoModal() != IDOK) return;
    // The dialog's index is zero-based: index 2 removes three periods, and the status reads
    // "Removing last 3 evaluation period(s)."
    const int wanted = dialog.m_nIndex + 1;

    BeginStatusProgress(wanted == 1 ? QStringLiteral("Removing last evaluation period(s).")
                                    : QStringLiteral("Removing last %1 evaluation period(s).").arg(wanted));
    const auto result = ProjectOperations(*this).RemoveLastEvaluations(wanted);
    if (!result.Succeeded()) ReportMessage(result.text);
    StepStatusProgress(result.text);
}

// ---------------------------------------------------------------- exposure periods

void CProjectDoc::OnAppendOldestExposurePeriod() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    // No confirmation is asked; one period is appended at once.
    RedrawMainWindow();
    BeginStatusProgress(QStringLiteral("Appending new exposure period..."));
    const auto result = ProjectOperations(*this).AppendOldestExposurePeriod();
    // Only a success shows a box; a failure shows its text on the status line alone.
    if (result.Succeeded()) ShowMessageIfVisible(QStringLiteral("One exposure period appended."));
    StepStatusProgress(result.text);
}

void CProjectDoc::OnRemoveOldestExposurePeriod() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    // One operations object serves both the refusal check and the removal.
    ProjectOperations operations(*this);
    // Told before the dialog: with one period left there is nothing to choose.
    if (const QString why = operations.RemoveOldestExposurePeriodsRefusal(); !why.isEmpty()) {
        ReportMessage(why);
        return;
    }
    CRemoveExposurePeriodsDlg dialog(m_pProject);
    if (dialog.DoModal() != IDOK) return;
    // The same zero-based index as for evaluations: index 0 removes one period.
    const int wanted = dialog.m_nIndex + 1;

    BeginStatusProgress(wanted == 1 ? QStringLiteral("Removing oldest exposure period(s).")
                                    : QStringLiteral("Removing oldest %1 exposure period(s).").arg(wanted));
    const auto result = operations.RemoveOldestExposurePeriods(wanted);
    if (!result.Succeeded()) ReportMessage(result.text);
    StepStatusProgress(result.text);
}

// ---------------------------------------------------------------- the prior row

void CProjectDoc::OnUpdateAppendPriorExposurePeriod(CCmdUI* ui) {
    // Append is offered only while the project has no prior row, and remove only while it has one.
    ui->Enable(m_pProject != nullptr && !m_pProject->GetIncludesPrior());
}

void CProjectDoc::OnUpdateRemovePriorExposurePeriod(CCmdUI* ui) {
    ui->Enable(m_pProject != nullptr && m_pProject->GetIncludesPrior());
}

void CProjectDoc::OnAppendPriorExposurePeriod() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    ProjectOperations operations(*this);
    // The refusal is checked before any repaint or progress, so a refused command shows nothing
    // but the message.
    if (const QString why = operations.AppendPriorExposurePeriodRefusal(); !why.isEmpty()) {
        ReportMessage(why);
        return;
    }
    RedrawMainWindow();
    BeginStatusProgress(QStringLiteral("Appending prior exposure period ..."));
    const auto result = operations.AppendPriorExposurePeriod();
    if (result.Succeeded()) ReportMessageNoError(QStringLiteral("One prior exposure appended."));
    StepStatusProgress(result.text);
}

void CProjectDoc::OnRemovePriorExposurePeriod() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    ProjectOperations operations(*this);
    if (const QString why = operations.RemovePriorExposurePeriodRefusal(); !why.isEmpty()) {
        ReportMessage(why);
        return;
    }
    // Cancel, or closing the box, ends the command before any progress is shown.
    if (AfxMessageBox(QStringLiteral("This action could result in loss of data\n"), MB_OKCANCEL) != IDOK) return;

    BeginStatusProgress(QStringLiteral("Removing prior exposure period ..."));
    const auto result = operations.RemovePriorExposurePeriod();
    // On failure the error is reported before the status line takes the same text; on success the
    // order is reversed.
    if (!result.Succeeded()) {
        ReportMessage(result.text);
        StepStatusProgress(result.text);
        return;
    }
    StepStatusProgress(result.text);
    // A success: it goes to the log without marking the log as holding an error.
    ReportMessageNoError(result.text);
}

// ---------------------------------------------------------------- development periods

void CProjectDoc::OnAppendDevelopmentPeriod() {
    if (m_pProject == nullptr || IsTailFactorProgramOpen()) return;
    // The warning comes before the repaint and progress, so declining leaves the screen as it was.
    if (!AskContinue()) return;
    RedrawMainWindow();
    BeginStatusProgress(QStringLiteral("Appending new development period..."));
    const auto result = ProjectOperations(*this).AppendDevelopmentPeriod();
    if (result.Succeeded()) ShowMessageIfVisible(QStringLiteral("One development period appended."));
    StepStatusProgress(result.text);
}

// ---------------------------------------------------------------- compression

void CProjectDoc::OnUpdateCompressColumns(CCmdUI* ui) { ui->Enable(ProjectOperations(*this).CanCompressColumns()); }

// Each menu update builds a fresh operations object to ask whether rows can be compressed.
void CProjectDoc::OnUpdateCompressRows(CCmdUI* ui) { ui->Enable(ProjectOperations(*this).CanCompressRows()); }

void CProjectDoc::OnCompressColumns() {
    // Yearly columns cannot grow longer: nothing to offer (the menu says so too).
    ProjectOperations operations(*this);
    // CanCompressColumns is checked before the tail-factor guard, and either one stops the command
    // without a message.
    if (!operations.CanCompressColumns() || IsTailFactorProgramOpen()) return;
    // PRD_YEAR is the starting value handed to GetLengthDevPrd to fill.
    PRDLENGTH length = PRD_YEAR;
    m_pProject->GetLengthDevPrd(length);
    CCompressColumnsDlg dialog;
    dialog.m_nCurrentLength = length;
    // The dialog shows the current length as a label. Its choice also comes back as a label, which
    // PeriodLength turns into a number.
    dialog.m_strCurrent = PeriodLabel(length);
    if (dialog.DoModal() != IDOK) return;
    // The warning comes only after the user has chosen, so cancelling either dialog changes
    // nothing.
    if (!AskContinue()) return;

    RedrawMainWindow();
    BeginStatusProgress(QStringLiteral("Compressing columns..."));
    // Choosing "Quarters" passes 3; the dialog's leave-first box is passed as a bool.
    const auto result = operations.CompressColumns(PeriodLength(dialog.m_strChosen), dialog.m_bLeaveFirst != 0);
    // Both success and failure are reported through ReportMessageNoError, unlike the rows command
    // below.
    ReportMessageNoError(result.text);
    // On success the status line gets a fixed text; on failure it gets the operation's own text.
    StepStatusProgress(result.Succeeded() ? QStringLiteral("Columns compressed successfully.") : result.text);
}

void CProjectDoc::OnCompressRows() {
    ProjectOperations operations(*this);
    if (!operations.CanCompressRows() || IsTailFactorProgramOpen()) return;
    PRDLENGTH length = PRD_YEAR;
    m_pProject->GetLengthExpPrd(length);
    CCompressRowsDlg dialog;
    dialog.m_nCurrentLength = length;
    dialog.m_strCurrent = PeriodLabel(length);
    if (dialog.DoModal() != IDOK) return;
    if (!AskContinue()) return;

    RedrawMainWindow();
    BeginStatusProgress(QStringLiteral("Compressing rows..."));
    const auto result =
        operations.CompressRows(PeriodLength(dialog.m_strChosen), static_cast<int>(dialog.m_nStartRow),
                                static_cast<int>(dialog.m_nStopRow), static_cast<int>(dialog.m_nRatio));
    StepStatusProgress(result.Succeeded() ? QStringLiteral("Rows compressed successfully.") : result.text);
    // Only the kernel's plain failure marks the log as holding an error.
    if (result.status == 1) ReportMessage(result.text);
    else ReportMessageNoError(result.text);
}
