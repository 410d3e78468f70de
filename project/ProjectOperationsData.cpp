// The operations that change a project's values or store its data: table
// math, adding projects, the flood fills and the saves of profile data.
#include <string>
#include <vector>

#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "FloodFill.h"
#include "NavigatorLink.h"
#include "DocumentServices.h"
#include "ProjectOperations.h"
#include "StatusSink.h"
#include "WaitCursor.h"

namespace qs::project {

namespace {

// Builders for the three outcomes. Done and Refused always carry status 0, and only Failed passes
// on the caller's status.
OperationResult Done(const QString& text) { return {Outcome::Done, 0, text, 0}; }
OperationResult Refused(const QString& text) { return {Outcome::Refused, 0, text, 0}; }
OperationResult Failed(QSSTATUS status, const QString& text) { return {Outcome::Failed, status, text, 0}; }

// Adds the reason on its own line only when there is one, so an empty reason leaves the text
// unchanged.
QString WithReason(const QString& text, const std::string& reason) {
    return reason.empty() ? text : text + QStringLiteral("\n") + QString::fromStdString(reason);
}

// Null when there is no project or the project has no vantor; callers treat both as "no profile
// data".
CKDVData* ProfileData(CProject* project) {
    CKDVVantor* vantor = project ? project->GetCKDVVantor() : nullptr;
    return vantor ? vantor->GetData() : nullptr;
}

// ---------------------------------------------------------------- flood fills

// At most this many failed tables are named in one report.
constexpr int kMaxNamedFailures = 10;

// The fill's steps go to the status line (and, behind the busy dialog, keep
// it turning); its failures are kept for the report.
class FillProgress : public IFloodFillProgress {
public:
    FillProgress(qs::fw::StatusSink& status, bool busy) : m_status(status), m_busy(busy) {}
    // The two counts are not used. A step with an empty target still advances the busy dialog but
    // leaves the status line as it was.
    void OnFloodFillStep(int, int, const std::string& target) override {
        if (!target.empty()) m_status.SetStatusText(QStringLiteral("Flood filling ") + QString::fromStdString(target));
        if (m_busy) m_status.Step();
    }
    // Failures are kept in the order they are reported and are not merged, so one table can be
    // listed more than once.
    void OnFloodFillFailed(const std::string& target, QSSTATUS status) override {
        m_failures.push_back({target, status});
    }
    struct Failure {
        std::string target;
        QSSTATUS status;
    };
    std::vector<Failure> m_failures;

private:
    qs::fw::StatusSink& m_status;
    bool m_busy;
};

// Turns a per-table failure status into words for the report. A status not listed here is shown by
// its number, as in "error 42".
QString FailureReason(QSSTATUS status) {
    switch (status) {
    case qsk::kUnknownId: return QStringLiteral("its table no longer exists");
    case qsk::kReadOnly: return QStringLiteral("the table cannot take input");
    case qsff::kNoSource: return QStringLiteral("the source its settings name is missing");
    case qsff::kNoStatistic: return QStringLiteral("the statistic gives no value");
    case qsff::kTailNotFitted: return QStringLiteral("factors filled, but no tail curve could be fitted");
    case qsff::kLeftBlank: return QStringLiteral("factors filled, but some are blank: the statistic has no factor there");
    case qsff::kNotSupported: return QStringLiteral("this fill is not available");
    case qsff::kNoCurve: return QStringLiteral("no interpolation curve could be fitted");
    case qsff::kNoTarget: return QStringLiteral("it shows no selected ultimates");
    default: return QStringLiteral("error %1").arg(status);
    }
}

// The empty result for a value outside the enum still gives a readable message, such as " Flood
// Fill Operation Failed!".
const char* FillName(FloodFillKind kind) {
    switch (kind) {
    case FloodFillKind::Ultimates: return "Ultimate";
    case FloodFillKind::SelectedFactors: return "Selected Development Factors";
    case FloodFillKind::InterpolatedFactors: return "Interpolated Development Factors";
    case FloodFillKind::MethodVariables: return "Method Variables";
    }
    return "";
}

// Why a fill wrote nothing at all, in words that say what to set.
QString NothingFilledReason(FloodFillKind kind, QSSTATUS status) {
    // Only the method-variable fill tells its two causes apart: kNoRule means no variable takes
    // input, and any other status means no variable has a value to carry.
    switch (kind) {
    case FloodFillKind::Ultimates:
        return QStringLiteral("Nothing was filled: no summary has a selected estimate to fill its ultimates from. "
                              "Choose one in the Ultimates Flood Fill Options.");
    case FloodFillKind::SelectedFactors:
        return QStringLiteral("Nothing was filled: no exhibit has a flood fill rule. Set one in the Selected "
                              "Development Factors Flood Fill Settings.");
    case FloodFillKind::InterpolatedFactors:
        return QStringLiteral("Nothing was filled: no exhibit has an interpolated flood fill rule. Set one in the "
                              "Interpolated Development Factors Flood Fill Settings.");
    case FloodFillKind::MethodVariables:
        return status == qsff::kNoRule
                   ? QStringLiteral("Nothing was filled: the project has no method variables that take input.")
                   : QStringLiteral("Nothing was filled: no method variable holds a value to carry into its blank "
                                    "cells.");
    }
    return QString();
}

// "<fill> Flood Fill Operation Failed!" and why: the tables that were not
// filled, or that nothing was.
QString FailureText(FloodFillKind kind, QSSTATUS status, const FillProgress& progress) {
    // The cancel note and the nothing-filled reason are added before the table list, so they come
    // first in the message.
    QString text = QStringLiteral("%1 Flood Fill Operation Failed!").arg(QString::fromLatin1(FillName(kind)));
    if (status == qsff::kCancelled) text += QStringLiteral("\nIt was stopped before every table was filled.");
    if (status == qsff::kNoRule || status == qsff::kNothingFilled) text += u'\n' + NothingFilledReason(kind, status);
    if (progress.m_failures.empty()) return text;
    text += QStringLiteral("\nNot filled:");
    // Lists at most kMaxNamedFailures tables. With 13 failures, the 11th pass finds named == 10,
    // adds "... and 3 more" and stops.
    int named = 0;
    for (const auto& f : progress.m_failures) {
        if (named == kMaxNamedFailures) {
            text += QStringLiteral("\n  ... and %1 more").arg(int(progress.m_failures.size()) - named);
            break;
        }
        // An empty target still gets a line, so the count of named tables matches the count of
        // failures.
        const QString name = f.target.empty() ? QStringLiteral("(a table)") : QString::fromStdString(f.target);
        text += QStringLiteral("\n  %1: %2").arg(name, FailureReason(f.status));
        ++named;
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------- values

OperationResult ProjectOperations::TableMath(const QSIDArray& targets, int operation, const QSIDArray& operands,
                                             double value, QSIDArray* named) {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    // Held for the whole call, so the busy cursor stays until the result is built.
    CWaitCursor wait;
    QSIDArray out;
    // A second code from the kernel, apart from the returned status; it also decides success.
    std::int32_t word = 0;
    const QSSTATUS status = Project()->PerformTableMath(targets, operation, operands, value, out, word);
    // The named ids are handed back even when the math failed.
    if (named != nullptr) *named = out;
    // 101: done, with tables that became calculated on the way skipped.
    const bool done = status == 0 && (word == 0 || word == 101);
    // The document is marked changed only on success. A failed run leaves the flag as it was.
    if (done) m_doc.SetModifiedFlag(TRUE);
    OperationResult result =
        done ? Done(QStringLiteral("Table math done.")) : Failed(status, QStringLiteral("Table math failed."));
    // A non-zero word replaces the status, so a successful run that skipped tables reports 101 in
    // a Done result.
    result.status = word != 0 ? static_cast<QSSTATUS>(word) : status;
    return result;
}

OperationResult ProjectOperations::CombineProject(CProject& source, int operation) {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    // Checked by address, so this catches only the open project object itself.
    if (&source == Project()) return Refused(QStringLiteral("A project cannot be added to or subtracted from itself."));
    CWaitCursor wait;
    // The open windows of the project hear of the new values from the kernel.
    if (const QSSTATUS st = Project()->ProjectMath(source, operation))
        return Failed(st, QStringLiteral("Operation unsuccessful. Check that file structures match."));
    // Reached only when ProjectMath returned 0; a failure returns above without marking the
    // document changed.
    m_doc.SetModifiedFlag(TRUE);
    return Done(QStringLiteral("Operation completed successfully."));
}

OperationResult ProjectOperations::FloodFill(FloodFillKind kind, bool busy) {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    CWaitCursor wait;
    CProject& project = *Project();
    // Collects the steps and failures of the pass or passes below; its failure list feeds
    // FailureText.
    FillProgress progress(m_doc.Status(), busy);
    QSSTATUS status = qsk::kOk;
    switch (kind) {
    case FloodFillKind::Ultimates:
        // A failure of the first pass comes again in the second, which alone
        // is reported.
        project.FloodFillUltimate(&progress);
        // Drops the first pass's failures so a table is not named twice in the report.
        progress.m_failures.clear();
        status = project.FloodFillUltimate(&progress);
        break;
    case FloodFillKind::SelectedFactors: status = project.FloodFillSDF(&progress, SDF_SELECTED); break;
    case FloodFillKind::InterpolatedFactors: status = project.FloodFillSDF(&progress, SDF_INTERPOLATED); break;
    case FloodFillKind::MethodVariables: status = project.FloodFillMethodVariable(&progress); break;
    }
    // Runs on success and on failure, since a failed fill may still have written some tables.
    m_doc.Services().navigator.Refresh();
    // Any status other than kOk fails the whole fill, even when the status only reports blanks or
    // a missing tail.
    if (status != qsk::kOk) return Failed(status, FailureText(kind, status, progress));
    return Done(QStringLiteral("%1 Flood Fill Operation Completed!").arg(QString::fromLatin1(FillName(kind))));
}

// ---------------------------------------------------------------- saves

OperationResult ProjectOperations::SaveFile(const QString& path) {
    if (Project() == nullptr) return Refused(QStringLiteral("No project is open."));
    // The write says why it failed where it failed (box and log line).
    if (!m_doc.DoSave(path, TRUE)) return Failed(1, QStringLiteral("The project was not saved to %1.").arg(path));
    return Done(QStringLiteral("Saved ") + path);
}

OperationResult ProjectOperations::SaveData() {
    CKDVData* data = ProfileData(Project());
    if (data == nullptr) return Refused(QStringLiteral("The project holds no profile data to save."));
    // A refusal (another user saved meanwhile) or a failure is told, never
    // passed over.
    if (!data->HasStructureChanged()) {
        // An unchanged structure can be saved in place. A changed one needs SaveAs(true), and its
        // failure has its own message.
        if (!data->Save())
            return Failed(1, WithReason(QStringLiteral("Failure while saving data to the database"), data->GetLastError()));
    } else if (!data->SaveAs(true)) {
        return Failed(1, WithReason(QStringLiteral("Failure to insert data to the database"), data->GetLastError()));
    }
    // What is stored is no longer a change: closing asks nothing about it.
    m_doc.SetModifiedFlag(FALSE);
    // Clears the project's own flag as well as the document's, so neither asks about these changes
    // on close.
    Project()->SetModifiedFlag(false);
    return Done(QStringLiteral("Data saved."));
}

OperationResult ProjectOperations::SaveDataTo(const QString& profile, const QString& date, bool& refused) {
    // Reset first, so a caller also reads false on the "no profile data" refusal.
    refused = false;
    CKDVData* data = ProfileData(Project());
    if (data == nullptr) return Refused(QStringLiteral("The project holds no profile data to save."));
    int flag = 0;
    const bool saved = data->SaveDataTo(profile.toStdString(), date.toStdString(), flag);
    // A set flag counts as failure even when SaveDataTo returned true.
    if (flag != 0 || !saved) {
        // With the flag set the group query did not admit the profile: nothing was stored.
        refused = flag != 0;
        const std::string why = data->GetLastError();
        return Failed(1, QStringLiteral("Error while Saving Data To") +
                             (why.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(why)));
    }
    // Cleared only after a full success; a refused or failed save leaves the document marked
    // changed.
    m_doc.SetModifiedFlag(FALSE);
    return Done(QStringLiteral("Data saved to %1 - %2.").arg(profile, date));
}

}  // namespace qs::project
