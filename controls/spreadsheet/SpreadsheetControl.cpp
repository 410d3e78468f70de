/*
 * Shows a shared SheetData as a scrollable grid and lets the user select, resize and edit its
 * cells. Public calls check their rows and columns, return an SS_ status code and forward to the
 * sheet; the sheet's Changed signal comes back through OnSheetChanged, which re-ranges the scroll
 * bars and repaints. Scrolling moves by whole rows and columns: the scroll bar values are the top
 * row and left column themselves, and the first m_fixedRows rows and m_fixedCols columns are
 * always drawn first. Pixel geometry is recomputed on each call from twips and PxPerTwipX/Y.
 * Events reach the host through Send, and in-cell editing uses one QLineEdit whose keys pass
 * through eventFilter before CommitEdit stores its text.
 */
#include "SpreadsheetControl.h"

#include "SheetRenderer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qs::ss {

namespace {

// Checks against the fixed limits kMaxRows and kMaxCols, not against the sheet's own MaxRow or
// MaxCol, so a row past a lowered MaxRow still passes.
bool RowOk(int row) { return row >= 1 && row <= kMaxRows; }
bool ColOk(int col) { return col >= 1 && col <= kMaxCols; }

// The row is checked first, so a call with both row and column out of range reports SS_BadRow.
int CheckCell(int row, int col) {
    if (!RowOk(row)) return SS_BadRow;
    if (!ColOk(col)) return SS_BadColumn;
    return SS_OK;
}

}  // namespace

// Each control starts with a sheet of its own; Join later swaps it for another control's sheet.
SpreadsheetControl::SpreadsheetControl(QWidget* parent)
    : QAbstractScrollArea(parent), m_sheet(std::make_shared<SheetData>()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // The selection starts as the single cell at row 1, column 1, so the calls that refuse an
    // empty selection work at once.
    m_selection.append(Range{1, 1, 1, 1});
    ConnectSheet();
    // Ranges the scroll bars for the viewport's size at construction; resizeEvent ranges them
    // again once the real size is known.
    UpdateScrollBars();
}

SpreadsheetControl::~SpreadsheetControl() {
    // A pending edit must not commit into a half-destroyed control.
    m_destroying = true;
    if (m_editor) {
        // Child widgets, the editor among them, are deleted by the QObject destructor after this
        // body has run; without the filter and connections removed, the editor's events and
        // textEdited signal could reach this partly destroyed control.
        m_editor->removeEventFilter(this);
        m_editor->disconnect(this);
    }
    // The sheet is held by a shared pointer and may live on in other joined controls, so its
    // Changed signal must stop reaching this one.
    disconnect(m_sheetConnection);
}

void SpreadsheetControl::ConnectSheet() {
    // Only one sheet connection is kept; dropping the old one first means that after Join the
    // former sheet's changes no longer repaint this control.
    disconnect(m_sheetConnection);
    m_sheetConnection = connect(m_sheet.get(), &SheetData::Changed, this, &SpreadsheetControl::OnSheetChanged);
}

void SpreadsheetControl::OnSheetChanged() {
    // While redraw is off a change is only recorded; SetRedraw(true) later lays out and repaints
    // once.
    if (!m_redraw) {
        m_pendingLayout = true;
        return;
    }
    UpdateScrollBars();
    viewport()->update();
}

// Shares the other control's sheet through a shared pointer copy, so both see and change the same
// cells; this control's previous sheet is released if nothing else owns it. The m_setUp flag is
// copied along. A null or self argument returns SS_BadArgument.
int SpreadsheetControl::Join(SpreadsheetControl* other) {
    if (!other || other == this) return SS_BadArgument;
    m_sheet = other->m_sheet;
    m_setUp = other->m_setUp;
    ConnectSheet();
    // Lays out for the new sheet at once; selection and active cell stay as they were, and the top
    // row and left column are only clamped to the new sheet's extent by UpdateScrollBars.
    OnSheetChanged();
    return SS_OK;
}

// --- notifications -------------------------------------------------------------

int SpreadsheetControl::EnableNotify(int code, bool on) {
    // Codes run from kFirstNotify to kLastNotify and index m_notify from 0: code kFirstNotify + 2
    // uses m_notify[2]. Enabling or disabling any code also sets m_setUp.
    if (code < kFirstNotify || code > kLastNotify) return SS_BadArgument;
    m_notify[code - kFirstNotify] = on;
    m_setUp = true;
    return SS_OK;
}

int SpreadsheetControl::QueryNotify(int code, bool& on) const {
    if (code < kFirstNotify || code > kLastNotify) return SS_BadArgument;
    on = m_notify[code - kFirstNotify];
    return SS_OK;
}

bool SpreadsheetControl::IsNotifyEnabled(int code) const {
    // A code outside the range reads as disabled instead of failing.
    return code >= kFirstNotify && code <= kLastNotify && m_notify[code - kFirstNotify];
}

// A disabled code emits nothing and returns false, so callers carry on as if not vetoed. The
// cancel flag is read right after the emit, so only handlers that run during it, as direct
// connections do, can veto through the pointer they receive.
bool SpreadsheetControl::Send(Notification& n) {
    if (!IsNotifyEnabled(n.code)) return false;
    emit Notified(n.code, n.row, n.col, &n);
    return n.cancel;
}

// For notifications that carry only a code and a cell; the other Notification fields keep their
// defaults, and the cancel result is passed back.
bool SpreadsheetControl::Send(int code, int row, int col) {
    Notification n;
    n.code = code;
    n.row = row;
    n.col = col;
    return Send(n);
}

// --- view ------------------------------------------------------------------------

void SpreadsheetControl::SetRedraw(bool on) {
    // Returning on an unchanged value avoids a needless relayout and repaint.
    if (m_redraw == on) return;
    m_redraw = on;
    // With updates disabled the viewport does not paint, so a batch of changes shows nothing until
    // redraw is switched back on.
    viewport()->setUpdatesEnabled(on);
    if (on) {
        m_pendingLayout = false;
        UpdateScrollBars();
        // Scroll ranges and cell positions may have changed while redraw was off, so the editor is
        // placed again after the layout.
        PlaceEditor();
        viewport()->update();
    }
}

int SpreadsheetControl::SetViewScale(int percent) {
    // The scale enters PxPerTwipX/Y linearly: at 200% on a 96 dpi screen a 1440-twip inch is 192
    // px.
    if (percent < 10 || percent > 400) return SS_BadArgument;
    m_viewScale = percent;
    // Goes through OnSheetChanged, not straight to a repaint, so a scale change made with redraw
    // off also waits.
    OnSheetChanged();
    PlaceEditor();
    return SS_OK;
}

void SpreadsheetControl::SetGridColor(const QColor& c) {
    m_gridColor = c;
    viewport()->update();
}

int SpreadsheetControl::SetGridSwitch(int number, bool on) {
    // Switches are numbered from 1 and stored at number - 1.
    if (number < 1 || number > kGridSwitchCount) return SS_BadArgument;
    m_switches[number - 1] = on;
    // Turning editing off while an entry is open discards the entry rather than storing it.
    if (number == SSG_AllowEditing && !on && IsEditing()) CancelEdit();
    OnSheetChanged();
    return SS_OK;
}

bool SpreadsheetControl::GridSwitch(int number) const {
    return number >= 1 && number <= kGridSwitchCount && m_switches[number - 1];
}

int SpreadsheetControl::SetPrintSwitch(int number, bool on) {
    if (number < 1 || number > kPrintSwitchCount) return SS_BadArgument;
    // Print switches are only stored; nothing is laid out or repainted.
    m_printSwitches[number - 1] = on;
    return SS_OK;
}

bool SpreadsheetControl::PrintSwitch(int number) const {
    return number >= 1 && number <= kPrintSwitchCount && m_printSwitches[number - 1];
}

// A twip is 1/1440 inch. At 96 dpi and 100% this gives 96 / 1440 ≈ 0.0667 px per twip, so a
// 300-twip row is 20 px high.
double SpreadsheetControl::PxPerTwipX() const { return logicalDpiX() * m_viewScale / 100.0 / 1440.0; }
double SpreadsheetControl::PxPerTwipY() const { return logicalDpiY() * m_viewScale / 100.0 / 1440.0; }

// Zero when row headings are switched off, which moves every cell left by the heading width in all
// the geometry functions.
double SpreadsheetControl::HeadingWidthPx() const {
    return m_switches[SSG_ShowRowHeadings - 1] ? m_sheet->HeadingColWidth() * PxPerTwipX() : 0.0;
}

double SpreadsheetControl::HeadingHeightPx() const {
    return m_switches[SSG_ShowColHeadings - 1] ? m_sheet->HeadingRowHeight() * PxPerTwipY() : 0.0;
}

// Fixed rows come first whatever the scroll position, then rows from m_topRow. The loop stops only
// once y reaches height, so a partly shown last row is included. Example: height 100 px, rows of
// 20 px, one fixed row, top row 5 gives rows 1, 5, 6, 7 and 8. Hidden fixed rows are still listed
// with no height; hidden scrolled rows are skipped.
std::vector<int> SpreadsheetControl::VisibleRows(double height) const {
    std::vector<int> rows;
    const double k = PxPerTwipY();
    double y = 0;
    const int last = m_sheet->MaxRow();
    for (int r = 1; r <= std::min(m_fixedRows, last) && y < height; ++r) {
        rows.push_back(r);
        y += m_sheet->RowHeight(r) * k;
    }
    // Starting no earlier than m_fixedRows + 1 keeps the scrolled part from repeating a fixed row
    // when m_topRow points inside them.
    for (int r = std::max(m_topRow, m_fixedRows + 1); r <= last && y < height; ++r) {
        const double h = m_sheet->RowHeight(r) * k;
        if (h <= 0) continue;
        rows.push_back(r);
        y += h;
    }
    return rows;
}

// Same walk as VisibleRows, for columns across the width.
std::vector<int> SpreadsheetControl::VisibleCols(double width) const {
    std::vector<int> cols;
    const double k = PxPerTwipX();
    double x = 0;
    const int last = m_sheet->MaxCol();
    for (int c = 1; c <= std::min(m_fixedCols, last) && x < width; ++c) {
        cols.push_back(c);
        x += m_sheet->ColWidth(c) * k;
    }
    for (int c = std::max(m_leftCol, m_fixedCols + 1); c <= last && x < width; ++c) {
        const double w = m_sheet->ColWidth(c) * k;
        if (w <= 0) continue;
        cols.push_back(c);
        x += w;
    }
    return cols;
}

// Finds the smallest left column from which the columns up to the last one fill the room left
// beside the fixed columns. Walking back from the last column, widths add up until the next one
// would overflow. Example: 250 px of room, columns 100 px wide, last column 10: column 10 (100),
// column 9 (200), column 8 would make 300, so 9 is returned. The last column is always taken, even
// when wider than the room.
int SpreadsheetControl::LastLeftCol(double width) const {
    const double k = PxPerTwipX();
    const int last = m_sheet->MaxCol();
    double room = width;
    for (int c = 1; c <= std::min(m_fixedCols, last); ++c) room -= m_sheet->ColWidth(c) * k;
    // Clamped to last so a sheet whose fixed columns cover all its columns still yields a valid
    // column.
    const int first = std::min(m_fixedCols + 1, last);
    int left = last;
    double used = 0;
    for (int c = last; c >= first; --c) {
        const double w = m_sheet->ColWidth(c) * k;
        if (w <= 0) continue;
        if (used + w > room && c != last) break;
        used += w;
        left = c;
    }
    return std::max(first, left);
}

void SpreadsheetControl::UpdateScrollBars() {
    const int firstRow = std::min(m_fixedRows + 1, m_sheet->MaxRow());
    const int firstCol = std::min(m_fixedCols + 1, m_sheet->MaxCol());
    const QSize vp = viewport()->size();
    // Page steps count scrollable rows and columns on screen, a partly shown last one included,
    // never fewer than 1: with one fixed row and five rows listed the page is 4 rows.
    const int rowsShown = std::max<int>(1, int(VisibleRows(vp.height() - HeadingHeightPx()).size()) - m_fixedRows);
    const int colsShown = std::max<int>(1, int(VisibleCols(vp.width() - HeadingWidthPx()).size()) - m_fixedCols);
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // Blocking the bars' signals keeps setRange and setValue from calling scrollContentsBy while
    // the values are being set, so clamping sends no SSN_TopLeftChanged.
    const QSignalBlocker bv(v), bh(h);
    // Rows can scroll until the last row stands alone at the top; columns stop earlier, as below.
    v->setRange(firstRow, std::max(firstRow, m_sheet->MaxRow()));
    v->setPageStep(rowsShown);
    // The columns end at the right edge: scrolling stops once the last one
    // is whole on screen (it ran on until the last one stood alone).
    const int lastLeft = std::max(firstCol, LastLeftCol(vp.width() - HeadingWidthPx()));
    h->setRange(firstCol, lastLeft);
    h->setPageStep(colsShown);
    // Clamping keeps the top row and left column valid after MaxRow or MaxCol shrink or the fixed
    // counts grow.
    m_topRow = std::clamp(m_topRow, firstRow, std::max(firstRow, m_sheet->MaxRow()));
    m_leftCol = std::clamp(m_leftCol, firstCol, lastLeft);
    v->setValue(m_topRow);
    h->setValue(m_leftCol);
}

void SpreadsheetControl::scrollContentsBy(int, int) {
    // The pixel deltas are ignored: the bar values are row and column numbers. Unchanged values
    // return early so no notification is sent.
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    if (top == m_topRow && left == m_leftCol) return;
    m_topRow = top;
    m_leftCol = left;
    PlaceEditor();
    viewport()->update();
    Send(SSN_TopLeftChanged, m_topRow, m_leftCol);
}

void SpreadsheetControl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A cell made current before the grid had its size was scrolled to the
    // top of a window too small to show anything; now that the window is on
    // screen, scroll from the top only as far as that cell needs.
    const bool roomForCells =
        viewport()->height() - HeadingHeightPx() >= 60 && viewport()->width() - HeadingWidthPx() >= 60;
    // Done once: the scroll position goes back to the first scrollable row and column, and
    // ShowActiveCell runs from there.
    if (!m_placedOnScreen && isVisible() && roomForCells) {
        m_placedOnScreen = true;
        m_topRow = m_fixedRows + 1;
        m_leftCol = m_fixedCols + 1;
        UpdateScrollBars();
        ShowActiveCell();
    }
    // Page steps and the last left column depend on the viewport's size, so the bars are re-ranged
    // on every resize.
    UpdateScrollBars();
}

// Paint order matters: background, cells, selection shading and active frame, then headings over
// them and the corner last.
void SpreadsheetControl::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    RenderSpec spec;
    spec.pxPerTwipX = PxPerTwipX();
    spec.pxPerTwipY = PxPerTwipY();
    // The font scale is the view scale as a factor: 150% gives 1.5.
    spec.fontScale = m_viewScale / 100.0;
    spec.gridLines = m_switches[SSG_ShowGridLines - 1];
    spec.gridColor = m_gridColor;
    spec.background = m_background;
    SheetRenderer renderer(*m_sheet, spec);
    const double hw = HeadingWidthPx(), hh = HeadingHeightPx();
    const std::vector<int> rows = VisibleRows(all.height() - hh);
    const std::vector<int> cols = VisibleCols(all.width() - hw);
    // The viewport is marked opaque in the constructor, so Qt does not clear it; this fill keeps
    // stale pixels from showing past the last row and column.
    p.fillRect(all, palette().color(QPalette::Window));
    renderer.PaintCells(p, QPointF(hw, hh), rows, cols);

    // Each visible cell of each range is shaded, except the active cell, which gets only the
    // frame. Alpha 60 of 255 keeps contents readable; a cell in two ranges is shaded twice and
    // looks darker.
    if (m_switches[SSG_ShowSelection - 1]) {
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(60);
        for (const Range& range : m_selection) {
            for (int r : rows) {
                if (r < range.row1 || r > range.row2) continue;
                for (int c : cols) {
                    if (c < range.col1 || c > range.col2 || (r == m_activeRow && c == m_activeCol)) continue;
                    p.fillRect(CellRect(r, c), shade);
                }
            }
        }
        const QRect active = CellRect(m_activeRow, m_activeCol);
        // CellRect is empty when the active cell is scrolled off screen, and then no frame is
        // drawn.
        if (!active.isEmpty()) {
            QPen pen(palette().color(QPalette::Highlight), 2);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Drawn 1 px inside the cell so the 2 px pen stays within it.
            p.drawRect(active.adjusted(1, 1, -1, -1));
        }
    }
    // Only the active row and column are marked in the headings, and only when they are on screen.
    QList<int> rowMarks, colMarks;
    for (int r : rows)
        if (r == m_activeRow) rowMarks.append(r);
    for (int c : cols)
        if (c == m_activeCol) colMarks.append(c);
    if (hh > 0) renderer.PaintColHeadings(p, QPointF(hw, 0), cols, hh, colMarks);
    if (hw > 0) renderer.PaintRowHeadings(p, QPointF(0, hh), rows, hw, rowMarks);
    if (hw > 0 && hh > 0) renderer.PaintCorner(p, QRectF(0, 0, hw, hh));
}

// Yields 0 for the heading strips (both 0 for the corner) and -1 past the last visible row or
// column; returns true for headings too. Example: heading height 20 px, rows of 20 px, top row 10
// and no fixed rows: y = 45 passes row 10 (ending at 40) and stops in row 11 (ending at 60).
bool SpreadsheetControl::HitTest(const QPoint& pos, int& row, int& col) const {
    const double hw = HeadingWidthPx(), hh = HeadingHeightPx();
    const QSize vp = viewport()->size();
    row = col = -1;
    if (pos.y() < hh) row = 0;
    if (pos.x() < hw) col = 0;
    if (row < 0) {
        double y = hh;
        for (int r : VisibleRows(vp.height() - hh)) {
            y += m_sheet->RowHeight(r) * PxPerTwipY();
            if (pos.y() < y) {
                row = r;
                break;
            }
        }
    }
    if (col < 0) {
        double x = hw;
        for (int c : VisibleCols(vp.width() - hw)) {
            x += m_sheet->ColWidth(c) * PxPerTwipX();
            if (pos.x() < x) {
                col = c;
                break;
            }
        }
    }
    return row >= 0 && col >= 0;
}

// Walks the same visible lists as painting, so a cell not on screen gives an empty rect. A partly
// shown last cell gets its full size, reaching past the viewport edge; toRect rounds the
// fractional pixels.
QRect SpreadsheetControl::CellRect(int row, int col) const {
    const double hw = HeadingWidthPx(), hh = HeadingHeightPx();
    const QSize vp = viewport()->size();
    double y = hh, x = hw;
    bool found = false;
    for (int r : VisibleRows(vp.height() - hh)) {
        if (r == row) {
            found = true;
            break;
        }
        y += m_sheet->RowHeight(r) * PxPerTwipY();
    }
    if (!found) return {};
    found = false;
    for (int c : VisibleCols(vp.width() - hw)) {
        if (c == col) {
            found = true;
            break;
        }
        x += m_sheet->ColWidth(c) * PxPerTwipX();
    }
    if (!found) return {};
    return QRectF(x, y, m_sheet->ColWidth(col) * PxPerTwipX(), m_sheet->RowHeight(row) * PxPerTwipY()).toRect();
}

// --- selection ---------------------------------------------------------------------

int SpreadsheetControl::SetSelection(int row1, int col1, int row2, int col2) {
    // Replaces every range with one; the active cell and the anchor go to its top-left corner. The
    // grid does not scroll to it.
    Range r;
    if (!NormalizeRange(row1, col1, row2, col2, r)) return SS_BadArgument;
    // A pending edit belongs to the old active cell: store it before moving.
    if (IsEditing() && !m_committing) CommitEdit();
    m_selection = {r};
    // Any heading selection is dropped along with the old ranges.
    m_headSel = {};
    m_activeRow = m_anchorRow = r.row1;
    m_activeCol = m_anchorCol = r.col1;
    viewport()->update();
    Send(SSN_SelChange, m_activeRow, m_activeCol);
    return SS_OK;
}

int SpreadsheetControl::AddSelection(int row1, int col1, int row2, int col2) {
    // Appends a range without moving the active cell or committing an open edit.
    Range r;
    if (!NormalizeRange(row1, col1, row2, col2, r)) return SS_BadArgument;
    m_selection.append(r);
    viewport()->update();
    Send(SSN_SelChange, m_activeRow, m_activeCol);
    return SS_OK;
}

int SpreadsheetControl::GetSelection(int index, int& row1, int& col1, int& row2, int& col2) const {
    // Ranges are indexed from 0 in the order they were added.
    if (index < 0 || index >= m_selection.size()) return SS_BadIndex;
    const Range& r = m_selection[index];
    row1 = r.row1;
    col1 = r.col1;
    row2 = r.row2;
    col2 = r.col2;
    return SS_OK;
}

int SpreadsheetControl::SelectHeadings(bool corner, bool rows, bool cols) {
    // Only records the flags; nothing is repainted or notified.
    m_headSel.corner = corner;
    m_headSel.rows = rows;
    m_headSel.cols = cols;
    return SS_OK;
}

int SpreadsheetControl::SetActiveCell(int row, int col) {
    // The open entry is stored first; if the host refuses it, SS_Cancelled is returned and nothing
    // moves. The selection is kept when the cell lies in any range, else it collapses to the cell.
    // The grid does not scroll.
    if (int s = CheckCell(row, col)) return s;
    if (IsEditing() && !CommitEdit()) return SS_Cancelled;
    m_activeRow = m_anchorRow = row;
    m_activeCol = m_anchorCol = col;
    bool inside = false;
    for (const Range& r : m_selection) inside = inside || r.Contains(row, col);
    if (!inside) m_selection = {Range{row, col, row, col}};
    viewport()->update();
    Send(SSN_SelChange, row, col);
    return SS_OK;
}

// Scrolls only as far as needed; fixed rows and columns never cause scrolling. Example: 100 px of
// row space, rows of 20 px, top row 1, row 8: summing upward, 20 to 100 px fit rows 8 to 4, row 3
// makes 120 px, so the top becomes row 4 and rows 4 to 8 fill the space exactly.
int SpreadsheetControl::ShowCell(int row, int col) {
    if (int s = CheckCell(row, col)) return s;
    const QSize vp = viewport()->size();
    const double rowsSpace = vp.height() - HeadingHeightPx(), colsSpace = vp.width() - HeadingWidthPx();
    if (row > m_fixedRows) {
        if (row < m_topRow) {
            m_topRow = row;
        } else {
            // Move the top down until the row's bottom edge is on screen.
            double fixed = 0;
            for (int r = 1; r <= m_fixedRows; ++r) fixed += m_sheet->RowHeight(r) * PxPerTwipY();
            double sum = 0;
            for (int r = row; r >= m_fixedRows + 1; --r) {
                sum += m_sheet->RowHeight(r) * PxPerTwipY();
                if (fixed + sum > rowsSpace) {
                    // max keeps the top from moving up; min(row, ...) makes a row taller than the
                    // whole space the top row itself.
                    m_topRow = std::max(m_topRow, std::min(row, r + 1));
                    break;
                }
            }
        }
    }
    if (col > m_fixedCols) {
        if (col < m_leftCol) {
            m_leftCol = col;
        } else {
            double fixed = 0;
            for (int c = 1; c <= m_fixedCols; ++c) fixed += m_sheet->ColWidth(c) * PxPerTwipX();
            double sum = 0;
            for (int c = col; c >= m_fixedCols + 1; --c) {
                sum += m_sheet->ColWidth(c) * PxPerTwipX();
                if (fixed + sum > colsSpace) {
                    m_leftCol = std::max(m_leftCol, std::min(col, c + 1));
                    break;
                }
            }
        }
    }
    // UpdateScrollBars clamps the new values and moves the bars to them.
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
    return SS_OK;
}

// --- cells -------------------------------------------------------------------------

int SpreadsheetControl::SetNumber(int row, int col, double value) {
    if (int s = CheckCell(row, col)) return s;
    // NaN and infinities are refused with SS_BadArgument after the cell check.
    if (!std::isfinite(value)) return SS_BadArgument;
    m_sheet->SetNumber(row, col, value);
    return SS_OK;
}

int SpreadsheetControl::SetText(int row, int col, const QString& text) {
    if (int s = CheckCell(row, col)) return s;
    m_sheet->SetText(row, col, text);
    return SS_OK;
}

int SpreadsheetControl::SetEntry(int row, int col, const QString& entry) {
    if (int s = CheckCell(row, col)) return s;
    m_sheet->SetEntry(row, col, entry);
    return SS_OK;
}

int SpreadsheetControl::GetText(int row, int col, QString& text) const {
    if (int s = CheckCell(row, col)) return s;
    // The text as displayed, number format applied, as opposed to GetEntry's text as entered.
    text = m_sheet->DisplayText(row, col);
    return SS_OK;
}

int SpreadsheetControl::GetEntry(int row, int col, QString& text) const {
    if (int s = CheckCell(row, col)) return s;
    text = m_sheet->EntryText(row, col);
    return SS_OK;
}

int SpreadsheetControl::GetNumber(int row, int col, double& value) const {
    if (int s = CheckCell(row, col)) return s;
    const Cell* c = m_sheet->CellAt(row, col);
    // Empty, text and never-stored cells all read as 0 and still return SS_OK.
    value = c && c->kind == CellKind::Number ? c->number : 0.0;
    return SS_OK;
}

int SpreadsheetControl::LastRow() const {
    int r1, c1, r2, c2;
    m_sheet->Bounds(r1, c1, r2, c2);
    // Zero on an empty sheet, as Bounds leaves all four values 0.
    return r2;
}

int SpreadsheetControl::LastCol() const {
    int r1, c1, r2, c2;
    m_sheet->Bounds(r1, c1, r2, c2);
    return c2;
}

int SpreadsheetControl::SetMaxRow(int row) {
    // Checked against the fixed limit, then the sheet applies it.
    if (!RowOk(row)) return SS_BadRow;
    m_sheet->SetMaxRow(row);
    return SS_OK;
}

int SpreadsheetControl::SetMaxCol(int col) {
    if (!ColOk(col)) return SS_BadColumn;
    m_sheet->SetMaxCol(col);
    return SS_OK;
}

// --- formats --------------------------------------------------------------------------

int SpreadsheetControl::ApplyToSelection(const std::function<void(CellStyle&)>& change) {
    // One BeginUpdate/EndUpdate pair around all ranges gives a single Changed signal. A cell in
    // two overlapping ranges gets the change twice.
    if (m_selection.isEmpty()) return SS_NoSelection;
    m_sheet->BeginUpdate();
    for (const Range& r : m_selection) m_sheet->ModifyStyle(r, change);
    m_sheet->EndUpdate();
    return SS_OK;
}

int SpreadsheetControl::SetNumberFormat(const QString& format) {
    // An invalid format is refused with SS_BadFormat before any cell changes.
    if (!NumberFormat(format).IsValid()) return SS_BadFormat;
    return ApplyToSelection([&](CellStyle& s) { s.numberFormat = format; });
}

int SpreadsheetControl::GetNumberFormat(QString& format) const {
    // Reads only the active cell's resolved style, whatever else is selected.
    format = m_sheet->StyleAt(m_activeRow, m_activeCol).numberFormat;
    return SS_OK;
}

int SpreadsheetControl::SetFont(const QString& face, double size, bool bold, bool italic, bool underline,
                                bool strikeout, const QColor& color) {
    if (size <= 0) return SS_BadArgument;
    // An empty face keeps the sheet's default face with the given size and flags.
    FontSpec spec{face.isEmpty() ? m_sheet->DefaultFont().face : face, size, bold, italic, underline, strikeout,
                  color};
    // With headings selected the font goes to the headings, and no cell style changes.
    if (HeadingsSelected()) {
        m_sheet->SetHeadingFont(spec);
        return SS_OK;
    }
    return ApplyToSelection([&](CellStyle& s) {
        s.hasFont = true;
        s.font = spec;
    });
}

int SpreadsheetControl::SetDefaultFont(const QString& face, double size) {
    if (size <= 0 || face.isEmpty()) return SS_BadArgument;
    // Starts from the current default so its bold, italic and colour settings survive; only face
    // and size change.
    FontSpec spec = m_sheet->DefaultFont();
    spec.face = face;
    spec.size = size;
    m_sheet->SetDefaultFont(spec);
    return SS_OK;
}

FontSpec SpreadsheetControl::GetFont() const {
    if (HeadingsSelected()) return m_sheet->HeadingFont();
    // The cell's own font if its style sets one, else the sheet's default.
    return m_sheet->EffectiveFont(m_sheet->StyleAt(m_activeRow, m_activeCol));
}

int SpreadsheetControl::SetPattern(int pattern, const QColor& fg, const QColor& bg) {
    // Patterns are numbered from 0 to kPatternCount - 1.
    if (pattern < 0 || pattern >= kPatternCount) return SS_BadArgument;
    return ApplyToSelection([&](CellStyle& s) {
        s.pattern = pattern;
        s.patternFg = fg;
        s.patternBg = bg;
    });
}

int SpreadsheetControl::GetPattern(int& pattern, QColor& fg, QColor& bg) const {
    const CellStyle& s = m_sheet->StyleAt(m_activeRow, m_activeCol);
    pattern = s.pattern;
    fg = s.patternFg;
    bg = s.patternBg;
    return SS_OK;
}

int SpreadsheetControl::SetBorder(int outline, int left, int right, int top, int bottom, int /*shade*/,
                                  const QColor& outlineColor, const QColor& leftColor, const QColor& rightColor,
                                  const QColor& topColor, const QColor& bottomColor) {
    // A side value of -1 leaves that side alone; 0 up to SSB_Hair sets it. The shade argument is
    // not used.
    for (int v : {outline, left, right, top, bottom})
        if (v < -1 || v > SSB_Hair) return SS_BadArgument;
    if (m_selection.isEmpty()) return SS_NoSelection;
    m_sheet->BeginUpdate();
    // Each call returns a lambda holding its side, style and colour by value, so every ModifyStyle
    // call gets its own setting.
    auto setSide = [](int side, int style, const QColor& color) {
        return [=](CellStyle& s) { s.border[side] = BorderSide{style, color}; };
    };
    for (const Range& r : m_selection) {
        if (left >= 0) m_sheet->ModifyStyle(r, setSide(SideLeft, left, leftColor));
        if (right >= 0) m_sheet->ModifyStyle(r, setSide(SideRight, right, rightColor));
        if (top >= 0) m_sheet->ModifyStyle(r, setSide(SideTop, top, topColor));
        if (bottom >= 0) m_sheet->ModifyStyle(r, setSide(SideBottom, bottom, bottomColor));
        // The outline touches only each range's edge strips: for rows 2 to 4 and columns 3 to 5,
        // the left side of column 3, the right of column 5, the top of row 2 and the bottom of row
        // 4. It runs after the single sides, so the outline wins where both are given.
        if (outline >= 0) {
            m_sheet->ModifyStyle(Range{r.row1, r.col1, r.row2, r.col1}, setSide(SideLeft, outline, outlineColor));
            m_sheet->ModifyStyle(Range{r.row1, r.col2, r.row2, r.col2}, setSide(SideRight, outline, outlineColor));
            m_sheet->ModifyStyle(Range{r.row1, r.col1, r.row1, r.col2}, setSide(SideTop, outline, outlineColor));
            m_sheet->ModifyStyle(Range{r.row2, r.col1, r.row2, r.col2}, setSide(SideBottom, outline, outlineColor));
        }
    }
    m_sheet->EndUpdate();
    return SS_OK;
}

int SpreadsheetControl::SetAlignment(int horizontal, bool wrap, int vertical, int orientation) {
    // All four alignment fields are set together, so setting alignment also sets wrapping and
    // orientation.
    if (horizontal < SSH_General || horizontal > SSH_CenterAcross) return SS_BadArgument;
    if (vertical < SSV_Top || vertical > SSV_Bottom) return SS_BadArgument;
    return ApplyToSelection([&](CellStyle& s) {
        s.hAlign = horizontal;
        s.wrap = wrap;
        s.vAlign = vertical;
        s.orientation = orientation;
    });
}

int SpreadsheetControl::Clear(int kind) {
    if (kind < SSC_All || kind > SSC_Values) return SS_BadArgument;
    if (m_selection.isEmpty()) return SS_NoSelection;
    m_sheet->BeginUpdate();
    // Every selected range is cleared in one batch, one Changed at the end.
    for (const Range& r : m_selection) m_sheet->Clear(r, kind);
    m_sheet->EndUpdate();
    return SS_OK;
}

int SpreadsheetControl::ClearRange(int row1, int col1, int row2, int col2, int kind) {
    Range r;
    if (!NormalizeRange(row1, col1, row2, col2, r)) return SS_BadArgument;
    if (kind < SSC_All || kind > SSC_Values) return SS_BadArgument;
    // Not batched; the sheet's own notification applies.
    m_sheet->Clear(r, kind);
    return SS_OK;
}

// --- sizes --------------------------------------------------------------------------

int SpreadsheetControl::SetColWidth(int col1, int col2, int twips) {
    Range r;
    // NormalizeRange is fed a dummy row 1 so only the column pair counts. A width of 0 is allowed.
    if (!NormalizeRange(1, col1, 1, col2, r) || twips < 0) return SS_BadArgument;
    m_sheet->SetColWidth(r.col1, r.col2, twips);
    return SS_OK;
}

int SpreadsheetControl::SetColWidthChars(int col1, int col2, double chars) {
    if (chars < 0) return SS_BadArgument;
    // Characters are counted in widths of the default font's digit 0: with 120 twips per
    // character, 8 characters give 960 twips.
    return SetColWidth(col1, col2, int(std::lround(chars * m_sheet->CharWidthTwips())));
}

// The stored width, with hiding ignored; 0 for a column out of range.
int SpreadsheetControl::GetColWidth(int col) const { return ColOk(col) ? m_sheet->StoredColWidth(col) : 0; }

double SpreadsheetControl::GetColWidthChars(int col) const {
    // The max with 1 keeps a zero character width from dividing by zero.
    return double(GetColWidth(col)) / std::max(1, m_sheet->CharWidthTwips());
}

int SpreadsheetControl::SetRowHeight(int row1, int row2, int twips) {
    Range r;
    if (!NormalizeRange(row1, 1, row2, 1, r) || twips < 0) return SS_BadArgument;
    m_sheet->SetRowHeight(r.row1, r.row2, twips);
    return SS_OK;
}

int SpreadsheetControl::GetRowHeight(int row) const { return RowOk(row) ? m_sheet->StoredRowHeight(row) : 0; }

int SpreadsheetControl::SetColHidden(int col1, int col2, bool hidden) {
    Range r;
    if (!NormalizeRange(1, col1, 1, col2, r)) return SS_BadArgument;
    m_sheet->SetColHidden(r.col1, r.col2, hidden);
    return SS_OK;
}

int SpreadsheetControl::SetRowHidden(int row1, int row2, bool hidden) {
    Range r;
    if (!NormalizeRange(row1, 1, row2, 1, r)) return SS_BadArgument;
    m_sheet->SetRowHidden(r.row1, r.row2, hidden);
    return SS_OK;
}

int SpreadsheetControl::FitColWidths(int col1, int col2) {
    Range r;
    if (!NormalizeRange(1, col1, 1, col2, r)) return SS_BadArgument;
    m_sheet->FitColWidths(r.col1, r.col2);
    return SS_OK;
}

int SpreadsheetControl::WidenColsToHeadings(int col1, int col2) {
    Range r;
    if (!NormalizeRange(1, col1, 1, col2, r)) return SS_BadArgument;
    m_sheet->WidenColsToHeadings(r.col1, r.col2);
    return SS_OK;
}

int SpreadsheetControl::WidenColsToContents(int col1, int col2, int allowancePercent, int maxTextRow,
                                            const QPaintDevice* device) {
    Range r;
    if (!NormalizeRange(1, col1, 1, col2, r)) return SS_BadArgument;
    // A negative allowance is treated as 0.
    m_sheet->WidenColsToContents(r.col1, r.col2, std::max(0, allowancePercent), maxTextRow, device);
    return SS_OK;
}

int SpreadsheetControl::FitRowHeights(int row1, int row2) {
    Range r;
    if (!NormalizeRange(row1, 1, row2, 1, r)) return SS_BadArgument;
    m_sheet->FitRowHeights(r.row1, r.row2);
    return SS_OK;
}

int SpreadsheetControl::SetHeadingRowHeight(int twips) {
    if (twips < 0) return SS_BadArgument;
    m_sheet->SetHeadingRowHeight(twips);
    return SS_OK;
}

int SpreadsheetControl::SetHeadingColWidth(int twips) {
    if (twips < 0) return SS_BadArgument;
    m_sheet->SetHeadingColWidth(twips);
    return SS_OK;
}

QSize SpreadsheetControl::HeadingSize() const {
    // In twips, not pixels; a heading strip that is switched off counts 0.
    return QSize(m_switches[SSG_ShowRowHeadings - 1] ? m_sheet->HeadingColWidth() : 0,
                 m_switches[SSG_ShowColHeadings - 1] ? m_sheet->HeadingRowHeight() : 0);
}

// Sums widths and heights in twips; hidden rows and columns count 0 since ColWidth and RowHeight
// return 0 for them. A bad range gives an empty QSize.
QSize SpreadsheetControl::MeasureRange(int row1, int col1, int row2, int col2) const {
    Range r;
    if (!NormalizeRange(row1, col1, row2, col2, r)) return {};
    int w = 0, h = 0;
    for (int c = r.col1; c <= r.col2; ++c) w += m_sheet->ColWidth(c);
    for (int row = r.row1; row <= r.row2; ++row) h += m_sheet->RowHeight(row);
    return QSize(w, h);
}

// --- headings and structure ------------------------------------------------------------

int SpreadsheetControl::SetRowHeadingText(int row, const QString& text) {
    if (!RowOk(row)) return SS_BadRow;
    m_sheet->SetRowHeading(row, text);
    return SS_OK;
}

int SpreadsheetControl::SetColHeadingText(int col, const QString& text) {
    if (!ColOk(col)) return SS_BadColumn;
    m_sheet->SetColHeading(col, text);
    return SS_OK;
}

int SpreadsheetControl::InsertRows(int row1, int row2) {
    // Both ends must be valid and in order; a reversed pair is refused here.
    if (!RowOk(row1) || !RowOk(row2) || row2 < row1) return SS_BadRow;
    m_sheet->InsertRows(row1, row2);
    return SS_OK;
}

int SpreadsheetControl::InsertCols(int col1, int col2) {
    if (!ColOk(col1) || !ColOk(col2) || col2 < col1) return SS_BadColumn;
    m_sheet->InsertCols(col1, col2);
    return SS_OK;
}

int SpreadsheetControl::DeleteRows(int row1, int row2) {
    if (!RowOk(row1) || !RowOk(row2) || row2 < row1) return SS_BadRow;
    m_sheet->DeleteRows(row1, row2);
    return SS_OK;
}

int SpreadsheetControl::DeleteCols(int col1, int col2) {
    if (!ColOk(col1) || !ColOk(col2) || col2 < col1) return SS_BadColumn;
    m_sheet->DeleteCols(col1, col2);
    return SS_OK;
}

// --- printing settings -----------------------------------------------------------------

int SpreadsheetControl::SetPrintScale(int percent) {
    // 0 is accepted besides 10 to 400; the value is only stored.
    if (percent != 0 && (percent < 10 || percent > 400)) return SS_BadArgument;
    m_printScale = percent;
    return SS_OK;
}

int SpreadsheetControl::SetFixedRows(int count) {
    // At most kMaxRows - 1 fixed rows, so the limit leaves at least one scrolling row;
    // UpdateScrollBars clamps against the sheet's MaxRow.
    if (count < 0 || count >= kMaxRows) return SS_BadArgument;
    m_fixedRows = count;
    OnSheetChanged();
    return SS_OK;
}

int SpreadsheetControl::SetFixedCols(int count) {
    if (count < 0 || count >= kMaxCols) return SS_BadArgument;
    m_fixedCols = count;
    OnSheetChanged();
    return SS_OK;
}

// --- clipboard -------------------------------------------------------------------------

QString SpreadsheetControl::SelectionText() const {
    // Uses only the first range, clipped to the used area: for a selection A1:Z100 with data in
    // B2:C3, two lines of two tab-separated fields are produced, starting at B2. An empty sheet,
    // or a selection outside the used area, gives an empty string.
    if (m_selection.isEmpty()) return QString();
    int br1, bc1, br2, bc2;
    m_sheet->Bounds(br1, bc1, br2, bc2);
    if (br2 == 0) return QString();
    const Range& s = m_selection.first();
    const int r1 = std::max(s.row1, br1), r2 = std::min(s.row2, br2);
    const int c1 = std::max(s.col1, bc1), c2 = std::min(s.col2, bc2);
    QString out;
    for (int r = r1; r <= r2; ++r) {
        if (r > r1) out += u'\n';
        for (int c = c1; c <= c2; ++c) {
            if (c > c1) out += u'\t';
            // Each field is cut to 255 characters of its displayed text.
            out += m_sheet->DisplayText(r, c).left(255);
        }
    }
    return out;
}

int SpreadsheetControl::EditCopy() {
    if (m_selection.isEmpty()) return SS_NoSelection;
    // The clipboard is set even when the text is empty.
    QApplication::clipboard()->setText(SelectionText());
    return SS_OK;
}

int SpreadsheetControl::EditCut() {
    // Copy runs before the editing check, so with editing off the clipboard is still filled and
    // SS_Cancelled returned.
    if (int s = EditCopy()) return s;
    if (!EditingAllowed()) return SS_Cancelled;
    // Clears values in all selected ranges, not only the copied first one; one SSN_Modified names
    // the active cell.
    Clear(SSC_Values);
    Send(SSN_Modified, m_activeRow, m_activeCol);
    return SS_OK;
}

bool SpreadsheetControl::CanEditPaste() const {
    if (!EditingAllowed()) return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Any clipboard text counts, whatever its shape.
    return data && data->hasText();
}

int SpreadsheetControl::EditPaste() {
    if (!EditingAllowed()) return SS_Cancelled;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return SS_ClipboardEmpty;
    return PasteText(text);
}

int SpreadsheetControl::PasteText(const QString& text) {
    if (m_selection.isEmpty()) return SS_NoSelection;
    QString body = text;
    // Removing CR lets CRLF text split like LF text.
    body.remove(u'\r');
    // One trailing newline is dropped so "a\tb\n" fills one row instead of adding an empty one.
    if (body.endsWith(u'\n')) body.chop(1);
    // Lines fill rows and tabs fill columns from the first range's top-left cell, whatever that
    // range's size: "1\t2\r\n3\t4\r\n" pasted at B2 sets B2=1, C2=2, B3=3, C3=4. Lines and fields
    // past kMaxRows or kMaxCols are dropped.
    const QStringList lines = body.split(u'\n');
    const Range& s = m_selection.first();
    m_sheet->BeginUpdate();
    // Each field goes through SetEntry, so numbers are read as numbers and an empty field empties
    // its cell.
    for (int i = 0; i < lines.size() && s.row1 + i <= kMaxRows; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        for (int j = 0; j < fields.size() && s.col1 + j <= kMaxCols; ++j)
            m_sheet->SetEntry(s.row1 + i, s.col1 + j, fields[j]);
    }
    m_sheet->EndUpdate();
    Send(SSN_Modified, s.row1, s.col1);
    return SS_OK;
}

// --- in-cell editing ---------------------------------------------------------------------

bool SpreadsheetControl::IsEditing() const { return m_editor && m_editor->isVisible(); }

int SpreadsheetControl::StartEdit(const QString& initial, bool replace) {
    // Returns SS_OK without change when an entry is already open.
    if (!EditingAllowed()) return SS_Cancelled;
    if (IsEditing()) return SS_OK;
    Notification n;
    n.code = SSN_StartEdit;
    n.row = m_activeRow;
    n.col = m_activeCol;
    // The host can veto opening the editor through SSN_StartEdit.
    if (Send(n)) return SS_Cancelled;
    // The editor is created on first use and reused; hiding it is what ends an entry.
    if (!m_editor) {
        m_editor = new QLineEdit(viewport());
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
        // textEdited fires on user typing only, not on setText, so loading the initial text raises
        // no SSN_EditChange.
        connect(m_editor, &QLineEdit::textEdited, this, [this] { Send(SSN_EditChange, m_editRow, m_editCol); });
    }
    m_editRow = m_activeRow;
    m_editCol = m_activeCol;
    // Scrolls the cell into view before the editor is shown over it.
    ShowCell(m_editRow, m_editCol);
    // With replace the given text, such as the typed character, replaces the entry; otherwise the
    // cell's entry text is loaded for editing.
    m_editor->setText(replace ? initial : m_sheet->EntryText(m_editRow, m_editCol));
    m_editByTyping = replace;
    // Placed once shown: a hidden editor is not placed, and would open over
    // the headings in the corner instead of over its cell.
    m_editor->show();
    PlaceEditor();
    m_editor->setFocus();
    return SS_OK;
}

void SpreadsheetControl::PlaceEditor() {
    if (!IsEditing()) return;
    QRect r = CellRect(m_editRow, m_editCol);
    // Kept visible but far outside the viewport, so IsEditing stays true while the cell is off
    // screen.
    if (r.isEmpty()) r = QRect(-1000, -1000, 10, 10);  // scrolled away: keep the edit, hide the box
    const FontSpec spec = m_sheet->EffectiveFont(m_sheet->StyleAt(m_editRow, m_editCol));
    // The editor uses the cell's own font scaled by the view, so the text looks as it will in the
    // cell.
    m_editor->setFont(SheetData::ToQFont(spec, m_viewScale / 100.0));
    m_editor->setGeometry(r.adjusted(1, 1, -1, -1));
}

bool SpreadsheetControl::CommitEdit() {
    // Nothing open counts as success. m_committing guards against re-entry from the focus changes
    // and handlers this call sets off.
    if (!IsEditing() || m_committing || m_destroying) return true;
    m_committing = true;
    Notification n;
    n.code = SSN_EndEdit;
    n.row = m_editRow;
    n.col = m_editCol;
    n.text = m_editor->text();
    // The host can refuse the entry through SSN_EndEdit's cancel flag.
    const bool cancelled = Send(n);
    if (cancelled || m_destroying) {
        // The host refused the entry: the edit stays open for correction.
        m_committing = false;
        if (m_editor && !m_destroying) m_editor->setFocus();
        return false;
    }
    // The value stored is the editor's text as it stands after the handler returns.
    const QString text = m_editor->text();
    // Hiding the focused editor would hand the focus to the next widget in
    // the window, and the keys typed next would land there: keep it here.
    const bool editorFocused = m_editor->hasFocus();
    m_editor->hide();
    // The guard is cleared before storing, once the editor is hidden and IsEditing is false.
    m_committing = false;
    m_sheet->SetEntry(m_editRow, m_editCol, text);
    // Focus comes back to the grid if the editor or grid had it, or if nothing has it.
    if (editorFocused || hasFocus() || !QApplication::focusWidget()) setFocus();
    // SSN_Modified comes first, then SSN_EntryStored, both for the edited cell.
    Send(SSN_Modified, m_editRow, m_editCol);
    Send(SSN_EntryStored, m_editRow, m_editCol);
    return true;
}

void SpreadsheetControl::CancelEdit() {
    if (!IsEditing()) return;
    // Nothing is stored; the cell keeps its former entry.
    m_editor->hide();
    setFocus();
    Send(SSN_CancelEdit, m_editRow, m_editCol);
}

// CommitEdit's result as a status code: a refused entry gives SS_Cancelled.
int SpreadsheetControl::EndEdit() { return CommitEdit() ? SS_OK : SS_Cancelled; }

bool SpreadsheetControl::eventFilter(QObject* watched, QEvent* event) {
    // Only the editor's events are handled, and none once destruction has begun; all pass on to
    // the base filter unless consumed.
    if (watched == m_editor && !m_destroying) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The keys that end or cancel an entry belong to the entry, not
            // to a menu or window shortcut that happens to use them.
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
                // Accepting the override makes Qt deliver the key as a KeyPress to the editor
                // instead of firing a shortcut.
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool shift = key->modifiers() & Qt::ShiftModifier;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Shift+Enter moves up. A refused entry stays open and nothing moves.
                if (CommitEdit() && m_enterMovesDown) MoveActive(shift ? -1 : 1, 0, false);
                return true;
            case Qt::Key_Tab:
                if (CommitEdit()) MoveActive(0, 1, false);
                return true;
            case Qt::Key_Backtab:
                if (CommitEdit()) MoveActive(0, -1, false);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Up and Down always end the entry, however it was opened.
                if (CommitEdit()) MoveActive(key->key() == Qt::Key_Up ? -1 : 1, 0, false);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Right:
                // An entry begun by typing ends with an arrow key, which then
                // moves on; one opened with F2 keeps the arrows for the text.
                if (!m_editByTyping) break;
                if (CommitEdit()) MoveActive(0, key->key() == Qt::Key_Left ? -1 : 1, false);
                return true;
            case Qt::Key_Escape:
                CancelEdit();
                return true;
            default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* focus = static_cast<QFocusEvent*>(event);
            // Leaving for a message box or another window keeps the edit open.
            if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason &&
                !m_committing && QApplication::activeModalWidget() == nullptr)
                CommitEdit();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// --- user input ---------------------------------------------------------------------------

void SpreadsheetControl::SelectFromUser(const Range& r, bool add) {
    // add appends, as a Ctrl-click does; otherwise the range replaces every range. Heading
    // selection is always dropped.
    if (add) m_selection.append(r);
    else m_selection = {r};
    m_headSel = {};
    viewport()->update();
    // Sent even when the selection did not actually change.
    Send(SSN_SelChange, m_activeRow, m_activeCol);
}

// Moves one visible step at a time: with rows 4 and 5 hidden, moving down from row 3 lands on row
// 6. A step past the sheet's first or last row or column keeps the current one, so large counts
// stop at the edges.
void SpreadsheetControl::MoveActive(int dRow, int dCol, bool extend) {
    int row = m_activeRow, col = m_activeCol;
    // Step over hidden rows and columns.
    auto stepRow = [&](int r, int d) {
        int next = r + d;
        while (next >= 1 && next <= m_sheet->MaxRow() && m_sheet->RowHeight(next) == 0) next += d;
        return next >= 1 && next <= m_sheet->MaxRow() ? next : r;
    };
    auto stepCol = [&](int c, int d) {
        int next = c + d;
        while (next >= 1 && next <= m_sheet->MaxCol() && m_sheet->ColWidth(next) == 0) next += d;
        return next >= 1 && next <= m_sheet->MaxCol() ? next : c;
    };
    for (int i = 0; i < std::abs(dRow); ++i) row = stepRow(row, dRow > 0 ? 1 : -1);
    for (int i = 0; i < std::abs(dCol); ++i) col = stepCol(col, dCol > 0 ? 1 : -1);
    m_activeRow = row;
    m_activeCol = col;
    // Extending spans from the fixed anchor to the new active cell; the anchor moves only without
    // extend.
    if (extend) {
        SelectFromUser(Range{std::min(m_anchorRow, row), std::min(m_anchorCol, col), std::max(m_anchorRow, row),
                             std::max(m_anchorCol, col)},
                       false);
    } else {
        m_anchorRow = row;
        m_anchorCol = col;
        SelectFromUser(Range{row, col, row, col}, false);
    }
    // Scrolls last, so the cell reached is brought into view.
    ShowCell(row, col);
}

// Matches a pointer within 3 px of the right edge of a column heading or the bottom edge of a row
// heading; the first match wins, and the corner matches nothing.
bool SpreadsheetControl::ResizeTarget(const QPoint& pos, bool& column, int& index) const {
    constexpr int kGrip = 3;  // pixels either side of a heading edge
    const double hw = HeadingWidthPx(), hh = HeadingHeightPx();
    const QSize vp = viewport()->size();
    if (pos.y() < hh && pos.x() >= hw) {
        double x = hw;
        for (int c : VisibleCols(vp.width() - hw)) {
            x += m_sheet->ColWidth(c) * PxPerTwipX();
            if (std::abs(pos.x() - x) <= kGrip) {
                column = true;
                index = c;
                return true;
            }
        }
    } else if (pos.x() < hw && pos.y() >= hh) {
        double y = hh;
        for (int r : VisibleRows(vp.height() - hh)) {
            y += m_sheet->RowHeight(r) * PxPerTwipY();
            if (std::abs(pos.y() - y) <= kGrip) {
                column = false;
                index = r;
                return true;
            }
        }
    }
    return false;
}

void SpreadsheetControl::mousePressEvent(QMouseEvent* event) {
    // Focus is taken first, so an open entry is committed through this click rather than by
    // FocusOut.
    setFocus(Qt::MouseFocusReason);
    // A refused entry swallows the click.
    if (IsEditing() && !CommitEdit()) return;
    const QPoint pos = event->position().toPoint();
    bool column = false;
    int index = 0;
    // Resizing is checked before hit testing, for the left button only, and needs the resize
    // switch. The stored size is used, so a hidden row or column resizes from its stored size.
    if (event->button() == Qt::LeftButton && m_switches[SSG_AllowResize - 1] && ResizeTarget(pos, column, index)) {
        m_resize.active = true;
        m_resize.column = column;
        m_resize.index = index;
        m_resize.startPos = column ? pos.x() : pos.y();
        m_resize.startSize = column ? m_sheet->StoredColWidth(index) : m_sheet->StoredRowHeight(index);
        return;
    }
    int row, col;
    if (!HitTest(event->position().toPoint(), row, col)) return;
    const bool right = event->button() == Qt::RightButton;
    if (row == 0 || col == 0) {
        // The host can veto a heading click; a right click on a heading does nothing more than
        // notify.
        if (Send(SSN_HeadingClick, row, col) || right) return;
        if (row == 0 && col == 0) {
            // The corner selects the whole sheet with the active cell at row 1, column 1.
            m_activeRow = m_activeCol = 1;
            SelectFromUser(Range{1, 1, kMaxRows, kMaxCols}, false);
        } else if (row == 0) {
            // A column heading selects the full column, the active cell at the top row shown.
            m_activeRow = std::max(1, m_topRow);
            m_activeCol = col;
            SelectFromUser(Range{1, col, kMaxRows, col}, false);
        } else {
            m_activeRow = row;
            m_activeCol = std::max(1, m_leftCol);
            SelectFromUser(Range{row, 1, row, kMaxCols}, false);
        }
        return;
    }
    // A right click inside the selection keeps it, so a context menu can act on it; outside, the
    // cell alone is selected.
    if (right) {
        bool inside = false;
        for (const Range& r : m_selection) inside = inside || r.Contains(row, col);
        if (!inside) {
            m_activeRow = m_anchorRow = row;
            m_activeCol = m_anchorCol = col;
            SelectFromUser(Range{row, col, row, col}, false);
        }
        Send(SSN_RClick, row, col);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Shift extends from the anchor; Ctrl adds a single-cell range; a plain click replaces the
    // selection. Only the latter two start a drag.
    if (shift) {
        m_activeRow = row;
        m_activeCol = col;
        SelectFromUser(Range{std::min(m_anchorRow, row), std::min(m_anchorCol, col), std::max(m_anchorRow, row),
                             std::max(m_anchorCol, col)},
                       false);
    } else {
        m_activeRow = m_anchorRow = row;
        m_activeCol = m_anchorCol = col;
        SelectFromUser(Range{row, col, row, col}, ctrl);
        m_dragging = true;
    }
    // Sent after the selection has changed.
    Send(SSN_Click, row, col);
}

void SpreadsheetControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_resize.active) {
        const QPoint pos = event->position().toPoint();
        const double k = m_resize.column ? PxPerTwipX() : PxPerTwipY();
        // The pointer's pixel offset becomes twips: at ≈0.0667 px per twip, a 20 px drag adds 300
        // twips. The size is set on every move, so the grid redraws live; a size below 0 stops at
        // 0.
        const int delta = int(std::lround(((m_resize.column ? pos.x() : pos.y()) - m_resize.startPos) / k));
        const int size = std::max(0, m_resize.startSize + delta);
        if (m_resize.column) m_sheet->SetColWidth(m_resize.index, m_resize.index, size);
        else m_sheet->SetRowHeight(m_resize.index, m_resize.index, size);
        return;
    }
    if (!m_dragging) return;
    int row, col;
    // Points in the headings or past the last cell are ignored while dragging.
    if (!HitTest(event->position().toPoint(), row, col) || row == 0 || col == 0) return;
    const Range r{std::min(m_anchorRow, row), std::min(m_anchorCol, col), std::max(m_anchorRow, row),
                  std::max(m_anchorCol, col)};
    // Only the last range grows, so a Ctrl-drag grows the range it added; an unchanged range sends
    // nothing.
    if (!m_selection.isEmpty() && m_selection.last() == r) return;
    if (!m_selection.isEmpty()) m_selection.last() = r;
    viewport()->update();
    Send(SSN_SelChange, m_activeRow, m_activeCol);
}

void SpreadsheetControl::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
    if (m_resize.active) {
        m_resize.active = false;
        // Size notifications are sent once at release, with 0 for the unused coordinate.
        if (m_resize.column) Send(SSN_ColWidthChanged, 0, m_resize.index);
        else Send(SSN_RowHeightChanged, m_resize.index, 0);
    }
}

void SpreadsheetControl::mouseDoubleClickEvent(QMouseEvent* event) {
    int row, col;
    // Qt delivers a press before the double click, so the cell is already selected here.
    if (!HitTest(event->position().toPoint(), row, col)) return;
    if (row == 0 || col == 0) {
        Send(SSN_HeadingDblClick, row, col);
        return;
    }
    // A host that listens to double clicks owns them; otherwise they edit.
    if (IsNotifyEnabled(SSN_DblClick)) {
        Send(SSN_DblClick, row, col);
        return;
    }
    StartEdit();
}

void SpreadsheetControl::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the grid while its editor is open belong to the entry.
    // A key the editor leaves (Shift alone) comes back here as the editor's
    // parent's: it is not handed to the editor again, or the two would pass
    // it back and forth until the stack runs out.
    if (IsEditing() && !m_committing) {
        // Entries to this branch while the editor is already handling the key return at once.
        if (!m_forwardingKey) {
            m_forwardingKey = true;
            QCoreApplication::sendEvent(m_editor, event);
            m_forwardingKey = false;
        }
        return;
    }
    Notification n;
    n.code = SSN_KeyDown;
    n.row = m_activeRow;
    n.col = m_activeCol;
    n.key = event->key();
    n.modifiers = int(event->modifiers());
    n.text = event->text();
    // The host can swallow any key through SSN_KeyDown.
    if (Send(n)) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Copy, cut, paste and select-all use the platform's key sequences.
    if (event->matches(QKeySequence::Copy)) {
        EditCopy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        EditCut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        EditPaste();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // As a click on the corner heading: the whole sheet.
        m_activeRow = m_activeCol = 1;
        SelectFromUser(Range{1, 1, kMaxRows, kMaxCols}, false);
        return;
    }
    // The arrows switch gates the four arrow keys only; page, Home and End still move.
    const bool arrows = m_switches[SSG_AllowArrows - 1];
    switch (event->key()) {
    case Qt::Key_Up: if (arrows) MoveActive(-1, 0, shift); return;
    case Qt::Key_Down: if (arrows) MoveActive(1, 0, shift); return;
    case Qt::Key_Left: if (arrows) MoveActive(0, -1, shift); return;
    case Qt::Key_Right: if (arrows) MoveActive(0, 1, shift); return;
    // A page moves by the scroll bar's page step, counted in visible rows.
    case Qt::Key_PageDown: MoveActive(std::max(1, verticalScrollBar()->pageStep()), 0, shift); return;
    case Qt::Key_PageUp: MoveActive(-std::max(1, verticalScrollBar()->pageStep()), 0, shift); return;
    case Qt::Key_Home:
        if (ctrl) MoveActive(1 - m_activeRow, 1 - m_activeCol, shift);
        else MoveActive(0, 1 - m_activeCol, shift);
        return;
    case Qt::Key_End:
        // End: the row's last column; Ctrl+End: the last cell in use.
        if (ctrl) {
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            m_sheet->Bounds(r1, c1, r2, c2);
            // Clamped to at least 1 so an empty sheet goes to row 1, column 1. With data ending at
            // D7 and the active cell at B2, the move is 5 rows down and 2 columns right.
            r2 = std::clamp(r2, 1, std::max(1, m_sheet->MaxRow()));
            c2 = std::clamp(c2, 1, std::max(1, m_sheet->MaxCol()));
            MoveActive(r2 - m_activeRow, c2 - m_activeCol, shift);
        } else {
            MoveActive(0, std::max(1, m_sheet->MaxCol()) - m_activeCol, shift);
        }
        return;
    // Tab and Backtab never extend the selection.
    case Qt::Key_Tab: MoveActive(0, 1, false); return;
    case Qt::Key_Backtab: MoveActive(0, -1, false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_enterMovesDown) MoveActive(shift ? -1 : 1, 0, false);
        return;
    case Qt::Key_F2:
        // F2 edits the entry in place with all of it selected: typing
        // replaces it, the arrow keys move within it.
        if (StartEdit() == SS_OK && m_editor) {
            m_editByTyping = false;
            m_editor->selectAll();
        }
        return;
    case Qt::Key_Delete:
        // Delete clears values in every selected range and reports one SSN_Modified at the active
        // cell.
        if (EditingAllowed()) {
            Clear(SSC_Values);
            Send(SSN_Modified, m_activeRow, m_activeCol);
        }
        return;
    default: break;
    }
    const QString text = event->text();
    // A printable character typed without Ctrl or Alt opens the editor with that character
    // replacing the entry.
    if (!text.isEmpty() && text[0].isPrint() && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        if (StartEdit(text, true) == SS_OK) {
            m_editByTyping = true;
            return;
        }
    }
    // Keys not handled above go to the scroll area.
    QAbstractScrollArea::keyPressEvent(event);
}

void SpreadsheetControl::keyReleaseEvent(QKeyEvent* event) {
    Notification n;
    n.code = SSN_KeyUp;
    n.row = m_activeRow;
    n.col = m_activeCol;
    n.key = event->key();
    n.modifiers = int(event->modifiers());
    // The result is ignored: a key release cannot be vetoed, and no text is set.
    Send(n);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void SpreadsheetControl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Focus passing between the grid and its own editor raises no SSN_SetFocus or SSN_KillFocus.
    if (!IsEditing()) Send(SSN_SetFocus, m_activeRow, m_activeCol);
}

void SpreadsheetControl::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (!IsEditing()) Send(SSN_KillFocus, m_activeRow, m_activeCol);
}

}  // namespace qs::ss
