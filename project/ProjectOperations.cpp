/*
 * Runs the structural edits on an open project's triangles and reports each one's end as an
 * OperationResult. Each public operation first checks its refusal conditions and returns Refused
 * before touching anything. Kernel calls then run inside Detached, which closes the object views
 * and reopens them through a destructor, so they come back even when the kernel throws. Repeated
 * drives the multi-period removals one step at a time and reports partial progress. Changed marks
 * the document modified, and for a database project whose evaluation count moved it also refreshes
 * the title, the views and the navigator.
 */
#include "ProjectOperations.h"

#include "CProject.h"
#include "CProjectDoc.h"
#include "NavigatorLink.h"
#include "DocumentServices.h"
#include "WaitCursor.h"

namespace qs::project {

namespace {

// These helpers always leave done at 0, and Done and Refused also carry status 0; only Repeated's
// failure path fills done in.
OperationResult Done(const QString& text) { return {Outcome::Done, 0, text, 0}; }
OperationResult Refused(const QString& text) { return {Outcome::Refused, 0, text, 0}; }
OperationResult Failed(QSSTATUS status, const QString& text) { return {Outcome::Failed, status, text, 0}; }

// Exposure periods besides the prior row.
int OrdinaryExposurePeriods(const CProject& project) {
    // The prior row is not counted. For example, 10 exposure periods including a prior row give 9,
    // and 10 without one give 10.
    return static_cast<int>(project.GetNumExpPrds()) - (project.GetIncludesPrior() ? 1 : 0);
}

// This maps CompressRows' status to the message shown; status 0 is success and 1 is a generic
// kernel error.
QString CompressRowsText(QSSTATUS status, int periods, const QString& current, const QString& chosen) {
    if (status == 0) return QStringLiteral("Rows compressed.");
    if (status == 1) return QStringLiteral("Error: CProject::CompressRows");
    // The multi-argument arg() fills the lowest remaining placeholders in turn, here %2, %3 and
    // %4. For example, with periods 9, Quarters and Years, the message reads "compress the 8
    // Quarters … into Years … compress to Years".
    if (status == 2000)
        return QStringLiteral(
                   "We are unable to compress the %1 %2 ( excluding Prior Row )into %3 because you are "
                   "missing 1 period of data.\nSolution:\nAdd 1 new evaluation period and then compress to %4")
            .arg(periods - 1)
            .arg(current, chosen, chosen);
    // Any other status n means n - 1 periods are missing. For example, status 3 gives "missing 2
    // period(s)" and "Add 2 new evaluation period(s)", because %4 and %5 both take missing.
    const int missing = status - 1;
    return QStringLiteral(
               "You cannot compress data when you do not have enough periods to start with.\nWe are "
               "unable to compress the %1 %2 into %3 because you are missing %4 period(s) of "
               "data.\nSolution:\nAdd %5 new evaluation period(s) and then compress to %6")
        .arg(periods)
        .arg(current, chosen)
        .arg(missing)
        .arg(missing)
        .arg(chosen);
}

}  // namespace

// Any length other than 1, 3, 6 or 12 months gives an empty word, which leaves a blank in
// CompressRowsText's message.
QString PeriodLabel(int months) {
    switch (months) {
    case 1: return QStringLiteral("Months");
    case 3: return QStringLiteral("Quarters");
    case 6: return QStringLiteral("Half Years");
    case 12: return QStringLiteral("Years");
    default: return QString();
    }
}

// This returns null while no project is loaded; each public operation tests for that before
// Detached dereferences it.
CProject* ProjectOperations::Project() const { return m_doc.GetProject(); }

template <class Work>
OperationResult ProjectOperations::Detached(Work work) {
    // The locals are destroyed in reverse order, so Reattach reopens the views while the wait
    // cursor is still showing. The guard is built only after the close, so it never reopens views
    // that were not closed.
    CWaitCursor wait;
    m_doc.CloseObjectViews(TRUE);
    CProjectDoc::RedrawMainWindow();
    // The windows take their objects back also when the kernel throws.
    struct Reattach {
        CProjectDoc& doc;
        ~Reattach() {
            doc.ReopenObjectViews();
            CProjectDoc::RedrawMainWindow();
        }
    } reattach{m_doc};
    // The work is handed the live project; callers have already refused a null one.
    return work(*Project());
}

template <class Step>
OperationResult ProjectOperations::Repeated(int count, bool evaluationsMoved, const QString& done, const QString& error,
                                            const QString& periods, Step step) {
    return Detached([&](CProject& project) {
        int stepped = 0;
        QSSTATUS st = 0;
        while (stepped < count && (st = step(project)) == 0) ++stepped;
        // The document is marked changed even after a partial run, because the removals already
        // made are not rolled back.
        if (stepped > 0) Changed(evaluationsMoved);
        // done stays 0 on full success; only a failure records how many steps went through.
        if (stepped == count) return Done(done);
        // The steps before the refusal stay done; say so.
        QString text = error;
        // With the earlier example, the message appends "1 of the 3 evaluation period(s) were
        // removed."
        if (stepped > 0)
            text += QStringLiteral("\n%1 of the %2 %3 period(s) were removed.").arg(stepped).arg(count).arg(periods);
        OperationResult result = Failed(st, text);
        // done lets a script caller know how many removals stuck even though the outcome is
        // Failed.
        result.done = stepped;
        return result;
    });
}

void ProjectOperations::Changed(bool evaluationsMoved) {
    m_doc.SetModifiedFlag(TRUE);
    // Only evaluation-moving changes to a database project reach the caption refresh; every other
    // change just sets the modified flag.
    if (!evaluationsMoved || Project()->Mode() != RM_DATABASE) return;
    // The window and navigator captions name the template and the profile's date.
    m_doc.UpdateTitle();
    m_doc.UpdateAllViews(nullptr);
    m_doc.Services().navigator.Refresh();
}

// ---------------------------------------------------------------- evaluations

OperationResult ProjectOperations::AppendNewEvaluation(bool growRows, bool growColumns, bool clearSelected) {
    // The missing-project case is refused before any window is closed.
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    return Detached([&](CProject& project) {
        int rows = growRows ? 1 : 0, columns = growColumns ? 1 : 0, clear = clearSelected ? 1 : 0, count = 1;
        if (const QSSTATUS st = project.AppendNewEvaluation(rows, columns, clear, count))
            return Failed(st, QStringLiteral("This operation is not available with the structure of your current data file."));
        // This runs only after the append succeeded. It pairs with RemoveLastEvaluations, whose
        // successful steps each copy the historical ultimates back.
        project.CopyCurrentUltimatesToHistoricalUltimates(rows);
        // true is passed because a new evaluation moves the database captions.
        Changed(true);
        return Done(QStringLiteral("New evaluation period successfully appended."));
    });
}

QString ProjectOperations::RemoveLastEvaluationsRefusal() const {
    if (Project() == nullptr) return QStringLiteral("No project is open.");
    // At least two evaluations must exist, so a project with a single evaluation is refused before
    // the count is even looked at.
    if (Project()->GetEvaluationCount() <= 1) return QStringLiteral("You cannot delete any more evaluation periods.");
    return QString();
}

OperationResult ProjectOperations::RemoveLastEvaluations(int count) {
    if (const QString why = RemoveLastEvaluationsRefusal(); !why.isEmpty()) return Refused(why);
    // The count is checked after the project-state refusal, so "No project is open." takes
    // precedence over a zero count.
    if (count < 1) return Refused(QStringLiteral("No evaluation period was chosen."));
    return Repeated(count, true, QStringLiteral("Evaluation period(s) removed."),
                    QStringLiteral("Error: Removing evaluation period(s)!"), QStringLiteral("evaluation"),
                    [](CProject& project) {
                        int one = 1;
                        // Removing one evaluation per step lets Repeated count exactly how many
                        // went, and the ultimates are restored only after a step succeeds.
                        const QSSTATUS st = project.RemoveLastEvaluation(one);
                        if (st == 0) project.CopyHistoricalUltimatesToCurrentUltimates(0);
                        return st;
                    });
}

// ---------------------------------------------------------------- exposure periods

OperationResult ProjectOperations::AppendOldestExposurePeriod() {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    return Detached([&](CProject& project) {
        int count = 1;
        if (const QSSTATUS st = project.AppendExposurePeriod(count, 2)) return Failed(st, QStringLiteral("Action aborted!!"));
        // The evaluation count is untouched here, so the database captions are not refreshed.
        Changed(false);
        return Done(QStringLiteral("New exposure period successfully appended."));
    });
}

QString ProjectOperations::RemoveOldestExposurePeriodsRefusal() const {
    if (Project() == nullptr) return QStringLiteral("No project is open.");
    // The last real period never goes, whether or not a prior row stands before it.
    if (OrdinaryExposurePeriods(*Project()) <= 1) return QStringLiteral("You cannot delete the only exposure period.");
    return QString();
}

OperationResult ProjectOperations::RemoveOldestExposurePeriods(int count) {
    if (const QString why = RemoveOldestExposurePeriodsRefusal(); !why.isEmpty()) return Refused(why);
    if (count < 1) return Refused(QStringLiteral("No exposure period was chosen."));
    return Repeated(count, false, QStringLiteral("Exposure period(s) removed."),
                    QStringLiteral("Error: Removing oldest exposure period(s)!"), QStringLiteral("exposure"),
                    [](CProject& project) {
                        int one = 1;
                        // A failing step ends Repeated, and its status becomes the result's
                        // status.
                        return project.RemoveExposurePeriod(one, 2);
                    });
}

QString ProjectOperations::AppendPriorExposurePeriodRefusal() const {
    if (Project() == nullptr) return QStringLiteral("No project is open.");
    // Appending is refused when a prior row already exists, so a project never gets two.
    if (Project()->GetIncludesPrior()) return QStringLiteral("Prior row already exits. Requested action cannot be applied.");
    return QString();
}

OperationResult ProjectOperations::AppendPriorExposurePeriod() {
    if (const QString why = AppendPriorExposurePeriodRefusal(); !why.isEmpty()) return Refused(why);
    return Detached([&](CProject& project) {
        int count = 1;
        if (const QSSTATUS st = project.AppendExposurePeriod(count, 0))
            return Failed(st, QStringLiteral("Prior exposure period not appended."));
        Changed(false);
        return Done(QStringLiteral("Prior exposure period appended."));
    });
}

QString ProjectOperations::RemovePriorExposurePeriodRefusal() const {
    if (Project() == nullptr) return QStringLiteral("No project is open.");
    if (!Project()->GetIncludesPrior())
        return QStringLiteral(" Prior row does not exit. Requested action can not be applied.");
    // Removing the prior row never removes a real period: only a project of
    // nothing but the prior row is refused.
    if (OrdinaryExposurePeriods(*Project()) < 1) return QStringLiteral("You can not delete the only exposure period.");
    return QString();
}

OperationResult ProjectOperations::RemovePriorExposurePeriod() {
    if (const QString why = RemovePriorExposurePeriodRefusal(); !why.isEmpty()) return Refused(why);
    return Detached([&](CProject& project) {
        int count = 1;
        if (const QSSTATUS st = project.RemoveExposurePeriod(count, 1))
            return Failed(st, QStringLiteral("Error: Removing prior exposure period!"));
        Changed(false);
        return Done(QStringLiteral("Prior exposure period removed."));
    });
}

// ---------------------------------------------------------------- development periods

OperationResult ProjectOperations::AppendDevelopmentPeriod() {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    return Detached([&](CProject& project) {
        int count = 1;
        if (const QSSTATUS st = project.AppendDevelopmentPeriod(count))
            return Failed(st, QStringLiteral("Development period not appended."));
        Changed(false);
        return Done(QStringLiteral("New development period successfully appended."));
    });
}

// ---------------------------------------------------------------- compression

bool ProjectOperations::CanCompressColumns() const {
    PRDLENGTH length = PRD_YEAR;
    // length's initial value does not matter on a failed read, because a nonzero status already
    // makes this false. A project can compress only if the read succeeds and the length is not
    // yearly.
    return Project() != nullptr && Project()->GetLengthDevPrd(length) == 0 && length != PRD_YEAR;
}

bool ProjectOperations::CanCompressRows() const {
    PRDLENGTH length = PRD_YEAR;
    return Project() != nullptr && Project()->GetLengthExpPrd(length) == 0 && length != PRD_YEAR;
}

OperationResult ProjectOperations::CompressColumns(int months, bool leaveFirstColumn) {
    // The same refusal text covers a missing project, a yearly length and a failed length read.
    if (!CanCompressColumns()) return Refused(QStringLiteral("Yearly development periods cannot be compressed."));
    return Detached([&](CProject& project) {
        int count = 1;
        if (const QSSTATUS st = project.CompressColumns(months, leaveFirstColumn ? 1 : 0, count))
            return Failed(st, QStringLiteral("Conflict with exposure periods.\nThis operation would result in more "
                                             "exposure periods than development periods, which is not allowed."));
        Changed(false);
        return Done(QStringLiteral("Columns compressed."));
    });
}

OperationResult ProjectOperations::CompressRows(int months, int startRow, int stopRow, int ratio) {
    if (!CanCompressRows()) return Refused(QStringLiteral("Yearly exposure periods cannot be compressed."));
    PRDLENGTH current = PRD_YEAR;
    // The length is read before compressing, so the message names the length the rows had before
    // the change.
    Project()->GetLengthExpPrd(current);
    // A month count other than 3, 6 or 12 never reaches the kernel and yields status 1, which
    // gives the "Error: CProject::CompressRows" text.
    const bool known = months == 3 || months == 6 || months == 12;
    const QSSTATUS st = Detached([&](CProject& project) {
        const QSSTATUS s = known ? project.CompressRows(months, startRow, stopRow, ratio) : QSSTATUS(1);
        if (s == 0) Changed(false);
        // The text is left empty here because it is built only after Detached returns.
        return OperationResult{s == 0 ? Outcome::Done : Outcome::Failed, s, QString(), 0};
    }).status;
    // The messages count the periods the project has after the windows are back.
    const QString text = CompressRowsText(st, Project()->GetNumExpPrds(), PeriodLabel(current), PeriodLabel(months));
    return st == 0 ? Done(text) : Failed(st, text);
}

// ---------------------------------------------------------------- the whole structure

OperationResult ProjectOperations::Redimension(std::uint16_t numExp, PRDLENGTH expLength, std::uint16_t firstYear,
                                               std::uint16_t firstInterval, std::uint16_t numDev,
                                               PRDLENGTH devLength, std::uint16_t firstAge, bool prior) {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    // The calculated layers are read before any window closes, so a failed read leaves the views
    // untouched. RedimProj gets them back unchanged, which keeps them calculated.
    LAYERNAMES calc1 = NOLAYER, calc2 = NOLAYER;
    if (const QSSTATUS st = Project()->GetCalcedLayers(calc1, calc2))
        return Failed(st, QStringLiteral("The project's calculated layers could not be read."));
    return Detached([&](CProject& project) {
        if (const QSSTATUS st =
                project.RedimProj(numExp, expLength, firstYear, firstInterval, numDev, devLength, firstAge, calc1, calc2,
                                  prior ? 1 : 0))
            return Failed(st, QStringLiteral("The project could not take the new structure."));
        // The captions are not refreshed here, even for a database project, since false is passed.
        Changed(false);
        return Done(QStringLiteral("The project has its new structure."));
    });
}

}  // namespace qs::project
