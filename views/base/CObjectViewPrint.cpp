// Printing a table in parts: the grid becomes a printable sheet (headings
// turned into cells, zero texts into numbers), a print scale is chosen, and
// the table is cut into parts that fit the page, each printed with the
// title block, a "(Part n)" mark and the footnote.
#include "CObjectView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

#include "CFormula.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "CProject.h"
#include "MessageBox.h"
#include "SpreadsheetControl.h"
#include "SpreadsheetPrinter.h"
#include "ViewPrinting.h"
#include "ViewSettings.h"

using namespace qs::ss;

namespace {

// The same text section, padded by the width of a parenthesis on each side, serves for positive,
// negative, zero and text values, so heading cells show their text whatever the cell holds.
constexpr const char* kHeadingCellFormat = "_(@_);_(@_);_(@_);_(@_)";
// BeginPrinting shows this message when several tables share a page (a non-zero tables-per-page
// count) and the next one otherwise.
constexpr const char* kCannotFitTables = "Cannot fit tables to page.\nPlease select a smaller number of tables per page.";
constexpr const char* kCannotFitTable = "Cannot fit table to page, table too big.";
constexpr const char* kPartTooBig = "Cannot print the table: a row or column is too big for the page.";

// The page state rides in the print information's user data; a null print information gives a null
// state, so callers need to check only the state.
CPrintPageState* StateOf(CPrintInfo* pInfo) { return pInfo != nullptr ? pInfo->m_lpUserData : nullptr; }

// Applies a font record to the current selection: the record's height is divided by 10 for the
// size the control takes, weights above 400 count as bold, and the colour is always black.
// qstrnlen bounds the face name to its buffer.
void SetSelectionFont(SpreadsheetControl* ctrl, const CLOGFONT& record) {
    QsLogFont lf{};
    record.GetLogFont(&lf);
    const QString face = QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
    ctrl->SetFont(face, lf.lfHeight / 10, lf.lfWeight > 400, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0,
                  QColor(Qt::black));
}

// Device units of a size in twips at a scale, as the printer's pixels per
// inch scaled by the percentage (rounded) times the twips.
qint64 TwipsToDevice(qint64 twips, int dpi, int scale) { return (qint64(dpi) * scale + 50) / 100 * twips / 1440; }

// GetFootnoteOffset measures and PrintFootnote draws through this, so the space reserved for the
// footnote is worked out from the same text shape that is drawn.
QString WithLineEnd(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out + QLatin1Char('\n');
}

}  // namespace

// With fit-to-width and fit-to-height both on and N tables per page, the page height is cut into N
// bands and the table gets the first one. Example: page top 0 and height 6000, 3 tables, header
// 200, title 300, footnote 150 gives a band ending at 2000, then top 500, bottom 1850 and height
// 1350. The height never goes below 0.
QRect CObjectView::UsableRect(const CPrintPageState& state) {
    QRect r = state.m_rectPage;
    int top = r.top(), bottom = r.top() + r.height();
    if (state.FitWidth() && state.FitHeight() && state.m_nTablesPerPage != 0)
        bottom = top + (bottom - top) / state.m_nTablesPerPage;
    top += state.m_nHeaderSpace + state.m_nTitleSpace;
    bottom -= state.m_nFootnoteSpace;
    return QRect(r.left(), top, r.width(), std::max(0, bottom - top));
}

// Clearing both continue flags makes OnPrepareDC end the job before the next page; the false
// result is only there for callers that want one.
bool CObjectView::StopPrintingTooBig(CPrintInfo* pInfo) {
    if (CPrintPageState* state = StateOf(pInfo)) state->m_bContinue = 0;
    if (pInfo != nullptr) pInfo->m_bContinuePrinting = FALSE;
    ::MessageBox(this, QString::fromLatin1(kPartTooBig), QString(), MB_OK | MB_ICONSTOP);
    return false;
}

// Turns the screen grid into the printable sheet. It has to run after OnFormat, because it
// rewrites cells that the layout has filled in.
void CObjectView::PreparePrinting(CPrintInfo* pInfo) {
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr) return;
    CPrintPageState* state = StateOf(pInfo);
    ctrl->SetRedraw(false);
    // The screen state is taken only once, until RestoreScreenAfterPrinting clears it. A second
    // call therefore never saves the print layout as if it were the screen.
    if (!m_printScreen.saved) {
        m_printScreen.saved = true;
        m_printScreen.fixedRows = ctrl->FixedRows();
        m_printScreen.fixedCols = ctrl->FixedCols();
        m_printScreen.printScale = ctrl->PrintScale();
        m_printScreen.topRow = ctrl->TopRow();
        m_printScreen.leftCol = ctrl->LeftCol();
        m_printScreen.selection.assign(ctrl->Selection().begin(), ctrl->Selection().end());
        ctrl->GetActiveCell(m_printScreen.activeRow, m_printScreen.activeCol);
        for (int i = 0; i < 10; ++i) m_printScreen.gridSwitches[i] = ctrl->GridSwitch(i + 1);
        for (int i = 0; i < 3; ++i) m_printScreen.printSwitches[i] = ctrl->PrintSwitch(i + 1);
    }

    // Texts that show a zero ("-", "(0)", "$ -") print as the number 0 in
    // the print format; "#N/A" as the page state's replacement.
    std::string symbol;
    int position = 0;
    if (project != nullptr) project->GetCurrencySymbol(symbol, position);
    const QString zeroChars = QString::fromStdString(symbol) + QStringLiteral("-0.()%");
    const QString naText = state != nullptr ? state->m_strNAText : QStringLiteral("#N/A");
    const int lastRow = ctrl->MaxRow(), lastCol = ctrl->MaxCol();
    // Only data cells beyond the fixed rows and columns are checked, and only those holding text.
    for (int r = ctrl->FixedRows() + 1; r <= lastRow; ++r) {
        for (int c = ctrl->FixedCols() + 1; c <= lastCol; ++c) {
            const Cell* cell = ctrl->Sheet().CellAt(r, c);
            if (cell == nullptr || cell->kind != CellKind::Text) continue;
            QString text;
            ctrl->GetText(r, c, text);
            text = text.trimmed();
            // Examples: "(0)" and "-" become the number 0, since each has a '-' or opens with '('
            // and uses only zero characters. "0" alone has neither, so it stays text; "-5" also
            // stays text, because '5' is not a zero character.
            if (text == QStringLiteral("#N/A")) {
                ctrl->SetText(r, c, naText);
            } else if (!text.isEmpty() && (text.contains(QLatin1Char('-')) || text.startsWith(QLatin1Char('('))) &&
                       std::all_of(text.begin(), text.end(), [&](QChar ch) { return zeroChars.contains(ch); })) {
                ctrl->SetNumber(r, c, 0.0);
            }
        }
    }

    // The headings font comes from the page state's labels font, else from the project's headings
    // font, else it stays a default record.
    CLOGFONT headings;
    if (state != nullptr) headings = state->m_LabelsFont;
    else if (project != nullptr) project->GetHeadingsFont(headings);

    // The headings as the grid shows them now: a heading without a text of
    // its own shows its row number or column letters, which the insertions
    // below would shift.
    QStringList colHeadings, rowHeadings;
    // lastRow and lastCol still count the sheet before the insertions, so each list holds one
    // heading for each grid row or column.
    for (int c = 1; c <= lastCol; ++c) colHeadings << ctrl->ColHeadingText(c);
    for (int r = 1; r <= lastRow; ++r) rowHeadings << ctrl->RowHeadingText(r);

    // The column headings become the first row of cells.
    ctrl->InsertRows(1, 1);
    // The maximum row grows by one so the old last row is kept. Counting the new row as fixed
    // makes BeginPrinting treat it as a title row and start the parts below it.
    ctrl->SetMaxRow(lastRow + 1);
    ctrl->SetFixedRows(ctrl->FixedRows() + 1);
    // Columns 1..lastCol are the old columns here, because the heading column has not been
    // inserted yet.
    ctrl->SetSelection(1, 1, 1, lastCol);
    ctrl->SetNumberFormat(QString::fromLatin1(kHeadingCellFormat));
    ctrl->SetAlignment(SSH_Right, false, SSV_Center, 0);
    SetSelectionFont(ctrl, headings);
    for (int c = 1; c <= lastCol; ++c) ctrl->SetText(1, c, colHeadings.at(c - 1));

    // The row headings become the first column.
    ctrl->InsertCols(1, 1);
    ctrl->SetMaxCol(lastCol + 1);
    ctrl->SetFixedCols(ctrl->FixedCols() + 1);
    // This selection runs from the corner cell down to the old last row, which is now lastRow + 1.
    ctrl->SetSelection(1, 1, lastRow + 1, 1);
    ctrl->SetNumberFormat(QString::fromLatin1(kHeadingCellFormat));
    ctrl->SetAlignment(SSH_Center, false, SSV_Bottom, 0);
    SetSelectionFont(ctrl, headings);
    // Row 1 now holds the column headings, so row headings start at grid row 2, which holds the
    // heading of old row 1 (index r - 2).
    for (int r = 2; r <= lastRow + 1; ++r) ctrl->SetText(r, 1, rowHeadings.at(r - 2));
    ctrl->SetSelection(1, 1, 1, 1);
    ctrl->SetAlignment(SSH_Center, false, SSV_Bottom, 0);
    SetSelectionFont(ctrl, headings);
    // This tells RestoreScreenAfterPrinting to delete the inserted row and column.
    m_printScreen.headingsInserted = true;

    // The grid's own headings, their printed copies and the printed grid lines are switched off,
    // since the headings are now cells. The selection is hidden so it does not print.
    ctrl->SetGridSwitch(SSG_ShowRowHeadings, false);
    ctrl->SetGridSwitch(SSG_ShowColHeadings, false);
    for (int sw : {SSP_RowHeadings, SSP_ColHeadings, SSP_GridLines}) ctrl->SetPrintSwitch(sw, false);
    ctrl->SetGridSwitch(SSG_ShowSelection, false);
    // A printed column is as wide as its widest value and each line of its
    // heading as the printer draws them (the layout for print may size a
    // column to its heading alone: a number that does not fit prints as "#"
    // marks, a long heading loses its start).
    constexpr int kRoundingAllowancePercent = 1;
    // Every column, including the inserted heading column (1..lastCol + 1), is sized. The printer
    // is passed so widths are measured as it draws.
    ctrl->WidenColsToContents(1, lastCol + 1, kRoundingAllowancePercent, 1,
                              pInfo != nullptr ? pInfo->m_pPrinter : nullptr);
    // Selecting the whole sheet clears every border and sets a plain white pattern. The selection
    // is then left on the first cell, which is why the user's selection was saved.
    ctrl->SetSelection(1, 1, kMaxGridRows, kMaxGridCols);
    const QColor black(Qt::black);
    ctrl->SetBorder(SSB_None, -1, -1, -1, -1, -1, black, black, black, black, black);
    ctrl->SetPattern(0, QColor(Qt::white), QColor(Qt::white));
    ctrl->SetSelection(1, 1, 1, 1);
    ctrl->SetRedraw(true);
}

// The order matters. Selection-change notifications go off before the layout's selections, and
// OnFormat lays the grid out with the page state. The footnote space is measured before fitting,
// since UsableRect subtracts it, and then the sheet is prepared for print.
void CObjectView::BeginPrinting(QPainter* pDC, CPrintInfo* pInfo) {
    SpreadsheetControl* ctrl = GetCtrl();
    CPrintPageState* state = StateOf(pInfo);
    if (ctrl == nullptr || state == nullptr || pInfo->m_pPrinter == nullptr) {
        if (state != nullptr) state->m_bContinue = 0;
        if (pInfo != nullptr) pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    const bool selChangeNotify = ctrl->IsNotifyEnabled(SSN_SelChange);
    ctrl->EnableNotify(SSN_SelChange, false);
    OnFormat(state);
    state->m_nFootnoteSpace = GetFootnoteOffset(pDC, pInfo);
    PreparePrinting(pInfo);
    // This is stored in the saved screen state, so RestoreScreenAfterPrinting turns notifications
    // back to what they were.
    m_printScreen.selChangeNotify = selChangeNotify;

    // The title rows and columns are the fixed ones, including the inserted heading row and
    // column; the parts begin right after them.
    state->m_nTitleRows = ctrl->FixedRows();
    state->m_nTitleCols = ctrl->FixedCols();
    state->m_nFirstRow = state->m_nTitleRows + 1;
    state->m_nFirstCol = state->m_nTitleCols + 1;
    // Zero sizes make the first NextPart keep the first row and column and only number the part 1.
    state->m_nRowsInPart = state->m_nColsInPart = 0;

    const QRect usable = UsableRect(*state);
    int scale = state->ScalePercent();
    if (state->FitWidth() || state->FitHeight()) {
        const QPrinter& printer = *pInfo->m_pPrinter;
        const QSize heading = ctrl->HeadingSize();
        // The title rows and columns are part of the used range: counted once.
        const QSize table = ctrl->MeasureRange(1, 1, ctrl->MaxRow(), ctrl->MaxCol());
        const qint64 widthTwips = heading.width() + table.width(), heightTwips = heading.height() + table.height();
        const qint64 right = qint64(usable.left()) + usable.width(), bottom = qint64(usable.top()) + usable.height();
        // The largest scale, from the requested one down, at which the table
        // fits; below 10 nothing fits.
        for (; scale >= 10; --scale) {
            // Example: at 600 dpi and scale 100, (60000 + 50) / 100 = 600, so 1440 twips give 600
            // device units. At scale 95 the same inch gives 570. The percentage is applied before
            // the twips, so its rounding is kept.
            const qint64 x = usable.left() + TwipsToDevice(widthTwips, printer.logicalDpiX(), scale);
            const qint64 y = usable.top() + TwipsToDevice(heightTwips, printer.logicalDpiY(), scale);
            const bool fits = state->FitWidth() && state->FitHeight() ? x <= right && y <= bottom
                              : state->FitHeight()                   ? y <= bottom
                                                                     : x <= right;
            if (fits) break;
        }
    }
    // A requested scale under 10 also ends here, even when no fitting is asked for.
    if (scale < 10) {
        ::MessageBox(this, QString::fromLatin1(state->m_nTablesPerPage != 0 ? kCannotFitTables : kCannotFitTable),
                     QString(), MB_OK | MB_ICONSTOP);
        state->m_bContinue = 0;
        pInfo->m_bContinuePrinting = FALSE;
        pInfo->m_bAborted = TRUE;
        return;
    }
    ctrl->SetPrintScale(scale);
    state->m_bContinue = 1;
    state->m_nPart = 0;
    // This computes the first part and measures how many rows and columns of it fit.
    OnNextPart(pDC, pInfo);
    // If the first part does not reach the last row or column, the table prints in several parts.
    // Layout 2 turns grid lines off and makes PrintTitle mark each part; layout 1 keeps grid lines
    // on.
    const bool inParts = state->m_nFirstCol + state->m_nColsInPart - 1 < ctrl->MaxCol() ||
                         state->m_nFirstRow + state->m_nRowsInPart - 1 < ctrl->MaxRow();
    state->m_nLayout = inParts ? 2 : 1;
    ctrl->SetGridSwitch(SSG_ShowGridLines, state->m_nLayout == 1);
    // A first part that cannot fit a page would print nothing: say so
    // rather than end the job in silence.
    const int needed = state->m_nPartHeight + state->m_nFootnoteSpace + state->m_nHeaderSpace + state->m_nTitleSpace;
    if (state->m_nRowsInPart == 0 || state->m_nColsInPart == 0 || needed > pInfo->m_rectDraw.height()) {
        StopPrintingTooBig(pInfo);
        pInfo->m_bAborted = TRUE;
    }
}

// From the current first row and column, this measures how many rows and columns fit the usable
// rectangle. The part's size is rounded to the nearest device unit.
void CObjectView::CalculatePartSize(QPainter*, CPrintInfo* pInfo) {
    SpreadsheetControl* ctrl = GetCtrl();
    CPrintPageState* state = StateOf(pInfo);
    if (ctrl == nullptr || state == nullptr || pInfo->m_pPrinter == nullptr) return;
    const QRect usable = UsableRect(*state);
    const SpreadsheetPrinter printer(*ctrl);
    const SpreadsheetPrinter::Part part = printer.MeasurePart(*pInfo->m_pPrinter, usable.size(), state->m_nFirstRow,
                                                              state->m_nFirstCol, ctrl->MaxRow(), ctrl->MaxCol());
    state->m_nRowsInPart = part.rows;
    state->m_nColsInPart = part.cols;
    state->m_nPartWidth = int(part.size.width() + 0.5);
    state->m_nPartHeight = int(part.size.height() + 0.5);
}

// Advances by the size of the part just printed. Print order 0 goes down first: for data rows
// 2..50 with 20 rows per part, the first row goes 2, 22, 42, then 62 wraps back to 2 and the next
// column band begins. Any other order goes across first. The part number grows only while parts
// remain.
BOOL CObjectView::NextPart(QPainter*, CPrintInfo* pInfo) {
    SpreadsheetControl* ctrl = GetCtrl();
    CPrintPageState* state = StateOf(pInfo);
    if (ctrl == nullptr || state == nullptr) return FALSE;
    const int lastRow = ctrl->MaxRow(), lastCol = ctrl->MaxCol();
    bool more = true;
    if (ctrl->PrintOrder() == 0) {
        state->m_nFirstRow += state->m_nRowsInPart;
        if (state->m_nFirstRow > lastRow) {
            state->m_nFirstRow = state->m_nTitleRows + 1;
            state->m_nFirstCol += state->m_nColsInPart;
            more = state->m_nFirstCol <= lastCol;
        }
    } else {
        state->m_nFirstCol += state->m_nColsInPart;
        if (state->m_nFirstCol > lastCol) {
            state->m_nFirstCol = state->m_nTitleCols + 1;
            state->m_nFirstRow += state->m_nRowsInPart;
            more = state->m_nFirstRow <= lastRow;
        }
    }
    if (!more) {
        state->m_bContinue = 0;
        return FALSE;
    }
    ++state->m_nPart;
    return TRUE;
}

// The new part is measured only after the first row and column have moved.
BOOL CObjectView::OnNextPart(QPainter* pDC, CPrintInfo* pInfo) {
    if (!NextPart(pDC, pInfo)) return FALSE;
    CalculatePartSize(pDC, pInfo);
    return TRUE;
}

namespace {

// A settings hook, when set, expands every field. Otherwise only "&[Table]" is replaced, by the
// object's id name followed by its layer name in parentheses. Without an object the text is
// returned unchanged.
QString ExpandFields(const QString& text, CPrintInfo* pInfo, CObjectView* view) {
    if (auto& expand = qs::views::Settings().expandPrintFields) return expand(text, pInfo, view);
    if (!text.contains(QStringLiteral("&[Table]")) || view->GetObject() == nullptr) return text;
    std::string layer;
    if (CProject* project = view->GetProject()) project->GetNameLayer(layer, view->GetLayer());
    const QString table = QString::fromStdString(view->GetObject()->GetIDName(-1)) + QStringLiteral(" (") +
                          QString::fromStdString(layer) + QLatin1Char(')');
    QString out = text;
    return out.replace(QStringLiteral("&[Table]"), table);
}

}  // namespace

// The height is measured at the draw width, at least 1, in a rectangle 1 << 20 tall, so the
// word-wrapped footnote is never clipped.
int CObjectView::GetFootnoteOffset(QPainter*, CPrintInfo* pInfo) {
    CPrintPageState* state = StateOf(pInfo);
    if (state == nullptr || pInfo->m_pPrinter == nullptr || m_pObject == nullptr) return 0;
    std::string footnote;
    m_pObject->GetFootnoteString(footnote);
    const QFontMetrics metrics(qs::views::FontFromRecord(state->m_FootnoteFont), pInfo->m_pPrinter);
    const int width = std::max(1, pInfo->m_rectDraw.width());
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, WithLineEnd(QString::fromStdString(footnote)))
        .height();
}

// m_rectDraw is taken by reference, so every top it moves shifts where later drawing starts. The
// part mark is drawn inside the header space. The three title lines (left, centre, right) share
// one band, which advances by the tallest of them, and the block is drawn only for part 1 or for
// the first part on a page.
void CObjectView::PrintTitle(QPainter* pDC, CPrintInfo* pInfo) {
    CPrintPageState* state = StateOf(pInfo);
    if (pDC == nullptr || state == nullptr) return;
    QRect& rect = pInfo->m_rectDraw;
    pDC->save();
    pDC->setFont(qs::views::FontFromRecord(state->m_TitleFont));
    pDC->setPen(Qt::black);
    if (state->m_nLayout == 2)
        pDC->drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("(Part %1)").arg(state->m_nPart));
    rect.setTop(rect.top() + state->m_nHeaderSpace);
    if (state->m_nPart == 1 || m_nPartsOnPage == 0) {
        int tallest = 0;
        const Qt::Alignment aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int i = 0; i < 3; ++i) {
            const QString text = WithLineEnd(ExpandFields(QString::fromStdString(state->TitleLine(i)), pInfo, this));
            const int flags = int(aligns[i] | Qt::AlignTop) | Qt::TextWordWrap;
            QRect bounds;
            pDC->drawText(rect, flags, text, &bounds);
            tallest = std::max(tallest, bounds.height());
        }
        rect.setTop(rect.top() + tallest);
    }
    pDC->restore();
}

// The footnote is drawn right below the last part on the page; the rectangle then moves past it
// plus one unit.
void CObjectView::PrintFootnote(QPainter* pDC, CPrintInfo* pInfo) {
    CPrintPageState* state = StateOf(pInfo);
    if (pDC == nullptr || state == nullptr || m_pObject == nullptr) return;
    std::string footnote;
    m_pObject->GetFootnoteString(footnote);
    const QString text = WithLineEnd(ExpandFields(QString::fromStdString(footnote), pInfo, this));
    QRect& rect = pInfo->m_rectDraw;
    pDC->save();
    pDC->setFont(qs::views::FontFromRecord(state->m_FootnoteFont));
    pDC->setPen(Qt::black);
    QRect bounds;
    pDC->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &bounds);
    pDC->restore();
    rect.setTop(rect.top() + bounds.height() + 1);
}

// Draws as many parts on the page as fit, by calling itself while parts remain and
// m_bNewPageEachPart is 0. The space needed counts header, title, footnote and the part's height.
void CObjectView::Print(QPainter* pDC, CPrintInfo* pInfo) {
    SpreadsheetControl* ctrl = GetCtrl();
    CPrintPageState* state = StateOf(pInfo);
    if (pDC == nullptr || ctrl == nullptr || state == nullptr) return;
    if (state->m_nRowsInPart == 0 || state->m_nColsInPart == 0) {
        StopPrintingTooBig(pInfo);
        return;
    }
    const int needed = state->m_nHeaderSpace + state->m_nFootnoteSpace + state->m_nTitleSpace + state->m_nPartHeight;
    if (pInfo->m_rectDraw.height() < needed) {
        // On a fresh page the part would never fit: stop instead of
        // turning out empty pages.
        if (m_nPartsOnPage == 0) {
            StopPrintingTooBig(pInfo);
            return;
        }
        // The state still points at the unprinted part, so the next page's OnPrint starts with it.
        PrintFootnote(pDC, pInfo);  // the part goes to the next page
        return;
    }
    PrintTitle(pDC, pInfo);
    const SpreadsheetPrinter printer(*ctrl);
    printer.PrintPart(*pDC, pInfo->m_rectDraw.topLeft(), state->m_nFirstRow, state->m_nFirstCol, state->m_nRowsInPart,
                      state->m_nColsInPart);
    pInfo->m_rectDraw.setTop(pInfo->m_rectDraw.top() + state->m_nPartHeight);
    ++m_nPartsOnPage;
    // After the last part, NextPart has cleared m_bContinue, so once this footnote is drawn
    // OnPrepareDC ends the job.
    if (!OnNextPart(pDC, pInfo)) {
        PrintFootnote(pDC, pInfo);
        return;
    }
    // With a new page for each part, the call ends after one part and the next page begins with
    // the next part.
    if (state->m_bNewPageEachPart == 0) Print(pDC, pInfo);
}

void CObjectView::EndPrinting(QPainter*, CPrintInfo*) {}

// The job ends when there is no page state or when m_bContinue has been cleared, either past the
// last part or by a stop.
void CObjectView::OnPrepareDC(QPainter*, CPrintInfo* pInfo) {
    CPrintPageState* state = StateOf(pInfo);
    if (pInfo != nullptr && (state == nullptr || state->m_bContinue == 0)) pInfo->m_bContinuePrinting = FALSE;
}

// Each page starts with no parts on it, so PrintTitle draws the title block and Print applies its
// fresh-page check.
void CObjectView::OnPrint(QPainter* pDC, CPrintInfo* pInfo) {
    m_nPartsOnPage = 0;
    Print(pDC, pInfo);
}

// Does nothing unless PreparePrinting saved the screen. The inserted row and column are deleted
// before the fixed counts are restored, since the saved counts exclude them.
void CObjectView::RestoreScreenAfterPrinting() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || !m_printScreen.saved) return;
    ctrl->SetRedraw(false);
    if (m_printScreen.headingsInserted) {
        ctrl->DeleteRows(1, 1);
        ctrl->DeleteCols(1, 1);
    }
    ctrl->SetFixedRows(m_printScreen.fixedRows);
    ctrl->SetFixedCols(m_printScreen.fixedCols);
    ctrl->SetPrintScale(m_printScreen.printScale);
    for (int i = 0; i < 10; ++i) ctrl->SetGridSwitch(i + 1, m_printScreen.gridSwitches[i]);
    for (int i = 0; i < 3; ++i) ctrl->SetPrintSwitch(i + 1, m_printScreen.printSwitches[i]);
    ctrl->SetRedraw(true);
    // The scroll bars take the saved top row and left column as their values.
    ctrl->verticalScrollBar()->setValue(m_printScreen.topRow);
    ctrl->horizontalScrollBar()->setValue(m_printScreen.leftCol);
    // The saved state is taken out and the member reset, so a later job saves the screen afresh.
    const PrintScreenState screen = std::move(m_printScreen);
    m_printScreen = PrintScreenState{};
    // The layout and a reload put back what printing rewrote, such as zero texts turned into
    // numbers and "#N/A" replaced.
    if (OnFormat(nullptr)) OnUpdateData(FALSE);
    // The cell cursor stays where the user put it, with the cells selected
    // around it: the print selected the first cell last.
    if (!screen.selection.empty() &&
        ctrl->SetSelection(screen.selection.front().row1, screen.selection.front().col1, screen.selection.front().row2,
                           screen.selection.front().col2) == SS_OK) {
        for (std::size_t i = 1; i < screen.selection.size(); ++i) {
            const qs::ss::Range& r = screen.selection[i];
            ctrl->AddSelection(r.row1, r.col1, r.row2, r.col2);
        }
        ctrl->SetActiveCell(screen.activeRow, screen.activeCol);
    }
    // Notifications come back last, so restoring the selection sends no selection change.
    ctrl->EnableNotify(SSN_SelChange, screen.selChangeNotify);
}
