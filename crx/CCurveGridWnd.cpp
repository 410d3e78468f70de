/*
 * Shows one curve of the working analysis in a six-column spreadsheet and turns the grid's clicks,
 * edits and Delete presses into changes of that analysis. Each handler reads its own copy of the
 * working analysis, changes one point of the curve shown and passes the copy to Store, which
 * writes it back and asks for a recalculation that later refreshes the grid. Refresh rebuilds
 * every cell, format and pattern from the working analysis, keeping the user's selection.
 * ReadPasted is the pasting path: the control pastes first, then the Modified and Exclude cells
 * are read back into an analysis.
 */
#include "CCurveGridWnd.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "CrxMessages.h"
#include "CrxWindows.h"
#include "CrxNumbers.h"
#include "SpreadsheetControl.h"

using qs::ss::SpreadsheetControl;

namespace {

const char* const kHeadings[6] = {"Age\n(X)", "Actual\n(Y)", "Modified\n ", "Exclude\n ", "Incremental\nFitted\nFactors",
                                  "Cumulative\nFitted\nFactors"};
// Column numbers are 1-based and match the positions of "Modified" and "Exclude" in kHeadings.
constexpr int kColModified = 3;
constexpr int kColExclude = 4;

}  // namespace

CCurveGridWnd::CCurveGridWnd(CrxWindows& windows, QWidget* parent) : QWidget(parent), m_windows(windows) {
    AttachWidget(this);
    SetControlId(this, 0xE900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new SpreadsheetControl(this);
    layout->addWidget(m_grid);
    m_grid->SetMaxCol(6);
    for (int c = 1; c <= 6; ++c) m_grid->SetColHeadingText(c, QString::fromLatin1(kHeadings[c - 1]));
    m_grid->SetHeadingRowHeight(3 * 260);
    m_grid->SetGridSwitch(qs::ss::SSG_AllowEditing, true);
    for (int code : {qs::ss::SSN_Click, qs::ss::SSN_StartEdit, qs::ss::SSN_EndEdit, qs::ss::SSN_KeyDown})
        m_grid->EnableNotify(code, true);
    // With a direct connection the handler runs inside the signal, so a cancel flag it sets is
    // already in place when the control carries on.
    QObject::connect(m_grid, &SpreadsheetControl::Notified, this,
                     [this](int code, int row, int col, qs::ss::Notification* n) { OnNotified(code, row, col, n); },
                     Qt::DirectConnection);
}

CCurveGridWnd::~CCurveGridWnd() { DetachWidget(); }

int CCurveGridWnd::RowCount(const CTailFactorAnalysis& a, int curve) {
    const double step = a.GetAgeIncrement();
    // The millionth stops a cutoff that floating-point steps land just short of from losing its
    // last row. For example, initial age 12, step 12 and cutoff 120 give floor(108.000001 / 12) +
    // 1 = 10 rows.
    const double last = a.GetCutoff(curve) + 0.000001;
    int rows = 0;
    if (step > 0 && std::isfinite(step) && std::isfinite(last) && last >= a.GetInitialAge())
        rows = int(std::min<double>(kMaxRows, std::floor((last - a.GetInitialAge()) / step) + 1));
    // There are never fewer rows than points, and never more than kMaxRows. Without a usable step
    // the count is just the number of points.
    return std::clamp(std::max(rows, a.GetNumPoints()), 0, kMaxRows);
}

int CCurveGridWnd::Curve() const {
    const int c = m_windows.CurveShown();
    // Any curve outside 0..kCurveCount-1, such as the -1 given without a grid window, falls back
    // to curve 0.
    return c >= 0 && c < kCurveCount ? c : 0;
}

void CCurveGridWnd::Store(const CTailFactorAnalysis& w) {
    // The working analysis is set before the recalculation is asked for, so the recalculation sees
    // this edit.
    m_windows.SetWorking(w);
    m_windows.Recalculate();
}

void CCurveGridWnd::Refresh() {
    const int c = Curve();
    const int p = m_windows.Precision();
    // The working analysis is copied once here, so every cell of this pass comes from the same
    // analysis.
    const CTailFactorAnalysis w = m_windows.Working();
    // Formatting moves the selection column by column, so the user's selection is saved here and
    // put back afterwards.
    const auto saved = m_grid->Selection();
    const int rows = RowCount(w, c);
    const int n = w.GetNumPoints();

    m_grid->SetRedraw(false);
    // max(..., 1) keeps the cleared range and the row count valid when there are no rows.
    m_grid->ClearRange(1, 1, std::max(m_grid->MaxRow(), 1), 6, qs::ss::SSC_All);
    m_grid->SetMaxRow(std::max(rows, 1));
    // The number of decimals comes from Precision. For example, 3 gives the format "0.000".
    const QString format = QStringLiteral("0.") + QString(p, '0');
    const QColor yellow = qs::ss::ColorFromRef(0x00FFFF), white = qs::ss::ColorFromRef(0xFFFFFF);
    if (rows > 0) {
        for (int col = 1; col <= 6; ++col) {
            if (col >= 5) m_grid->SetColWidth(col, col, 3000);
            m_grid->SetSelection(1, col, rows, col);
            m_grid->SetNumberFormat(format);
            // The two editable columns get their own pattern, and every other column gets the
            // read-only yellow and white one.
            if (col == kColModified || col == kColExclude) m_grid->SetPattern(0, Qt::black, Qt::black);
            else m_grid->SetPattern(4, yellow, white);
            m_grid->SetBorder(-1, 1, 1, 1, 1, 1, Qt::black, Qt::black, Qt::black, Qt::black, Qt::black);
            if (col == kColExclude) m_grid->SetAlignment(qs::ss::SSH_Center, false, qs::ss::SSV_Center, 0);
        }
        // Cells below the points cannot be edited: they look read-only.
        if (rows > n) {
            // Rows past the last point have no Modified or Exclude value, so those two cells get
            // the read-only pattern again.
            m_grid->SetSelection(n + 1, kColModified, rows, kColExclude);
            m_grid->SetPattern(4, yellow, white);
        }
    }
    if (saved.isEmpty()) m_grid->SetSelection(1, 1, 1, 1);
    else m_grid->SetSelection(saved.first().row1, saved.first().col1, saved.first().row2, saved.first().col2);

    for (int r = 1; r <= rows; ++r) {
        const int i = r - 1;
        const double age = w.GetInitialAge() + i * w.GetAgeIncrement();
        m_grid->SetNumber(r, 1, age);
        // Rows past the points show only the age and the fitted factors.
        if (i < n) {
            const double actual = w.GetValue(c, true, i);
            const double modified = w.GetValue(c, false, i);
            // A value of 0 is shown as an empty cell, not as a zero.
            if (actual != 0) m_grid->SetNumber(r, 2, actual);
            else m_grid->SetText(r, 2, QString());
            if (modified != 0) m_grid->SetNumber(r, 3, modified);
            else m_grid->SetText(r, 3, QString());
            m_grid->SetText(r, 4, w.GetExclude(c, i) ? QStringLiteral("X") : QString());
        }
    }
    for (int r = rows; r >= 1; --r) {
        const double age = w.GetInitialAge() + (r - 1) * w.GetAgeIncrement();
        m_grid->SetNumber(r, 5, w.GetIncFactor(c, age));
        m_grid->SetNumber(r, 6, w.GetCumFactor(c, age));
    }
    m_grid->SetRedraw(true);
}

void CCurveGridWnd::OnNotified(int code, int row, int col, qs::ss::Notification* n) {
    switch (code) {
    case qs::ss::SSN_Click: OnClick(row, col); break;
    case qs::ss::SSN_StartEdit:
        if (!OnStartEdit(row, col) && n) n->cancel = true;
        break;
    case qs::ss::SSN_EndEdit:
        if (n && !n->cancel) OnEndEdit(row, col, n->text);
        break;
    case qs::ss::SSN_KeyDown:
        if (n && OnKeyDown(row, col, n->key)) n->cancel = true;
        break;
    default: break;
    }
}

void CCurveGridWnd::OnClick(int row, int col) {
    CTailFactorAnalysis w = m_windows.Working();
    const int i = row - 1;
    // Only Exclude cells of existing points toggle. Clicks anywhere else change nothing and store
    // nothing.
    if (col != kColExclude || i < 0 || i >= w.GetNumPoints()) return;
    const int c = Curve();
    // Excluding is always allowed. Including a point again happens only when its effective value
    // is valid; otherwise the click is ignored and nothing is stored.
    if (!w.GetExclude(c, i)) w.SetExclude(c, i, true);
    else if (w.IsValueValid(w.GetEffectiveValue(c, i))) w.SetExclude(c, i, false);
    else return;
    Store(w);
}

bool CCurveGridWnd::OnStartEdit(int row, int col) {
    const int n = m_windows.Working().GetNumPoints();
    // The click that came before already toggled an "Exclude" cell; the edit
    // that a double click starts must not toggle it a second time.
    if (col == kColExclude) return false;
    // Only Modified cells of existing points can be edited. Everything else beeps and is refused.
    if (col == kColModified && row >= 1 && row <= n) return true;
    QApplication::beep();
    return false;
}

void CCurveGridWnd::OnEndEdit(int row, int col, const QString& text) {
    CTailFactorAnalysis w = m_windows.Working();
    const int i = row - 1;
    if (col != kColModified || i < 0 || i >= w.GetNumPoints()) return;
    const int c = Curve();
    const double x = crx::ParseNumber(text);
    w.SetValue(c, false, i, x);
    // A parsed 0 counts as no modified value, so validity is judged on the actual value instead.
    // An invalid value excludes the point.
    w.SetExclude(c, i, !w.IsValueValid(x != 0 ? x : w.GetValue(c, true, i)));
    Store(w);
}

bool CCurveGridWnd::OnKeyDown(int row, int col, int key) {
    // Returning true tells OnNotified to cancel the key, so the control does not run its own
    // Delete.
    if (key != Qt::Key_Delete) return false;
    CTailFactorAnalysis w = m_windows.Working();
    const int i = row - 1;
    if (i < 0 || i >= w.GetNumPoints()) return false;
    const int c = Curve();
    if (col == kColModified) {
        m_grid->SetText(row, col, QString());
        w.SetValue(c, false, i, 0.0);
        // With the modified value cleared, the point stays in only if its actual value is valid.
        w.SetExclude(c, i, !w.IsValueValid(w.GetValue(c, true, i)));
    } else if (col == kColExclude) {
        // An excluded point with an invalid value cannot be included again. The key is still
        // swallowed, but nothing changes.
        if (w.GetExclude(c, i) && !w.IsValueValid(w.GetEffectiveValue(c, i))) return true;
        m_grid->SetText(row, col, QString());
        w.SetExclude(c, i, false);
    } else {
        return false;
    }
    Store(w);
    return true;
}

CTailFactorAnalysis CCurveGridWnd::ReadPasted(CTailFactorAnalysis w, int c) const {
    for (int r = 1; r <= w.GetNumPoints(); ++r) {
        const int i = r - 1;
        QString entry, flag;
        // Modified is read with GetEntry and Exclude with GetText.
        m_grid->GetEntry(r, kColModified, entry);
        m_grid->GetText(r, kColExclude, flag);
        const double x = crx::ParseNumber(entry);
        double v = w.GetValue(c, true, i);
        // A pasted 0 or empty entry leaves the existing modified value alone, and validity is then
        // judged on the actual value.
        if (x != 0) {
            w.SetValue(c, false, i, x);
            v = x;
        }
        // A point is excluded when its value is invalid or when the pasted flag is exactly "X".
        w.SetExclude(c, i, !w.IsValueValid(v) || flag == QLatin1String("X"));
    }
    return w;
}
