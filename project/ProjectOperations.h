#pragma once
// The operations on an open project that the menus and the scripting server
// both run. An operation never shows a dialog or asks a question: the menu
// command gathers its choices first and tells the user the outcome after, the
// script method checks its arguments first and writes its log line after.
//
// What an operation does itself, on every path: it lets the object windows go
// of their kernel objects before a structural change and gives them back
// after it (whatever the kernel said), marks the document changed when the
// project changed (also when a repeated step stopped part way), refreshes a
// database project's captions where the change moves them, and returns how it
// ended with the outcome in the document's words.
#include <QString>

#include <cstdint>

#include "KernelTypes.h"

class CProject;
class CProjectDoc;

namespace qs::project {

// The flood fills, as the project's fill settings name them.
enum class FloodFillKind { Ultimates, SelectedFactors, InterpolatedFactors, MethodVariables };

// Done; refused before anything changed (the project's shape or state forbids
// it, text says why); or failed in the kernel or the store, after which the
// steps counted in done stay done.
enum class Outcome { Done, Refused, Failed };

struct OperationResult {
    Outcome outcome = Outcome::Done;
    // The kernel's status of a failure (0 when done or refused).
    QSSTATUS status = 0;
    // The outcome in the document's words: what the menu reports.
    QString text;
    // Steps done of a repeated operation (removals).
    int done = 0;
    bool Succeeded() const { return outcome == Outcome::Done; }
};

// The word of a period length (months) in the compress dialogs and
// messages: "Months", "Quarters", "Half Years", "Years"; empty for others.
QString PeriodLabel(int months);

class ProjectOperations {
public:
    explicit ProjectOperations(CProjectDoc& doc) : m_doc(doc) {}

    // ---- periods and structure
    // One evaluation diagonal (with a new exposure row and development column
    // as asked); the current ultimates become the historical ones.
    OperationResult AppendNewEvaluation(bool growRows, bool growColumns, bool clearSelected);
    // The latest count evaluations, one at a time; each removal brings the
    // historical ultimates back. Refused while one evaluation is left.
    OperationResult RemoveLastEvaluations(int count);
    OperationResult AppendOldestExposurePeriod();
    // The oldest count exposure periods. Refused while one period (besides
    // the prior row) is left.
    OperationResult RemoveOldestExposurePeriods(int count);
    // The prior row. Refused when it is there already (append), when it is
    // not (remove) or when it is the only row (remove).
    OperationResult AppendPriorExposurePeriod();
    OperationResult RemovePriorExposurePeriod();
    OperationResult AppendDevelopmentPeriod();
    // Development periods regrouped to months (3, 6 or 12). Refused while
    // they are yearly.
    OperationResult CompressColumns(int months, bool leaveFirstColumn);
    // Exposure periods regrouped to months (3, 6 or 12; any other value fails
    // with status 1 before the kernel); start and stop rows and the ratio as
    // the kernel takes them (0: its defaults). The status of a failure is the
    // kernel's: 1 failed, 2000 one period missing, n > 1 n - 1 periods missing.
    OperationResult CompressRows(int months, int startRow = 0, int stopRow = 0, int ratio = 0);
    // The project's structure anew, its calculated layers kept, with or
    // without the all-prior row.
    OperationResult Redimension(std::uint16_t numExp, PRDLENGTH expLength, std::uint16_t firstYear,
                                std::uint16_t firstInterval, std::uint16_t numDev, PRDLENGTH devLength,
                                std::uint16_t firstAge, bool prior);
    // Why an operation would be refused now (the menu tells it before its
    // dialog or question); empty when it may run.
    QString RemoveLastEvaluationsRefusal() const;
    QString RemoveOldestExposurePeriodsRefusal() const;
    QString AppendPriorExposurePeriodRefusal() const;
    QString RemovePriorExposurePeriodRefusal() const;
    // Whether the development (exposure) periods can grow longer.
    bool CanCompressColumns() const;
    bool CanCompressRows() const;

    // ---- values
    // Table math on targets (ids with their layers): operation 0 add, 1
    // subtract, 2 multiply, 3 divide, by the operand tables or, without them,
    // by value. Windows stay on their tables (only values change; the kernel
    // tells them). Done also when the kernel skipped tables that became
    // calculated during the operation (status 101); named gets the tables the
    // kernel names, skipped or failed.
    OperationResult TableMath(const QSIDArray& targets, int operation, const QSIDArray& operands, double value,
                              QSIDArray* named = nullptr);
    // The source project's figures added into this one (operation OP_ADD) or
    // subtracted from it (OP_SUBTRACT); the source is only read.
    OperationResult CombineProject(CProject& source, int operation);
    // The fill of every table its settings name (the ultimates in two
    // passes, so that a kind whose estimate reads another kind's selected
    // ultimates sees them filled), then the navigator refresh. No rule, or
    // rules that fill nothing, is a failure that says so. busy: the steps also
    // keep the main window's busy dialog turning.
    OperationResult FloodFill(FloodFillKind kind, bool busy);

    // ---- saves
    // The project written to path as a project file, without a file chooser
    // (the scripting server's file export; the menu's Save and Save As run
    // the same write after their chooser). The change marks clear with the
    // write.
    OperationResult SaveFile(const QString& path);
    // Save Data: the profile data in place, or as a new record when its
    // structure changed. A save clears the document's and the project's
    // change marks; a failure leaves them (the text says why).
    OperationResult SaveData();
    // The profile data under another profile and evaluation date; refused
    // is true when the group query does not admit the profile (nothing was
    // stored). A save clears the document's change mark.
    OperationResult SaveDataTo(const QString& profile, const QString& date, bool& refused);

private:
    // Runs work between letting the object windows go and giving them back,
    // with the wait cursor on and the main window repainted.
    template <class Work>
    OperationResult Detached(Work work);
    // Runs step (a removal) count times between Detached's steps, stopping
    // at the first refusal; what was removed stays removed and the text
    // says how much of the periods it was.
    template <class Step>
    OperationResult Repeated(int count, bool evaluationsMoved, const QString& done, const QString& error,
                             const QString& periods, Step step);
    // The document is changed; a database project's captions name its
    // evaluation, which a changed evaluation count moves.
    void Changed(bool evaluationsMoved);
    CProject* Project() const;

    CProjectDoc& m_doc;
};

}  // namespace qs::project
