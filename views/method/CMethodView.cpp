/*
 * Shows a method object, or a summary report built on one, in a spreadsheet grid. The column map
 * decides the display columns, each one a data object or a weight column. The rows are the
 * periods, followed by optional total, average, linear-fit and exponential-fit rows. Format
 * attaches the column map, and LayoutGrid sizes the headings and sets the cell formats. UpdateData
 * then loads values from the kernel objects, or saves typed cells back into them. The ultimate of
 * a summary report is its first non-read-only data object; it takes dropped cells and columns,
 * note edits, clears and flood-fill marks, and printing hides columns and draws the corner rule.
 */
#include "CMethodView.h"

#include "CDocument.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QPrinter>

#include <algorithm>
#include <memory>

#include "CDataObject.h"
#include "CExhibit.h"
#include "FaceFonts.h"
#include "CellEntry.h"
#include "CFrameWnd.h"
#include "CLOGFONT.h"
#include "CMethod.h"
#include "CPageSetup.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "CProject.h"
#include "CommandIds.h"
#include "IObjectViewDocument.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectViewFormats.h"
#include "SmallViewDialogs.h"
#include "SpreadsheetControl.h"
#include "ViewIcons.h"
#include "StatusSink.h"
#include "ViewSettings.h"

using namespace qs::ss;

namespace {

// A column of factors (a plain number with decimals, as the age-to-ultimate
// factors of the methods) reads with the exhibits' factor precision, like the
// factors it comes from, rather than with every digit.
const CFormula* ColumnFormat(const CDataObject* data) {
    short decimals = 0;
    data->GetDecimals(decimals);
    // A column that already has a fixed, currency or percent format, or has no decimals, keeps its
    // own format. For example, an unformatted column with 4 decimals shows instead with
    // CExhibit::kFactorDecimals fixed decimals.
    if (data->IsFixed() || data->IsCurrency() || data->IsPercent() || decimals <= 0) return data;
    // Built once, on first use, and shared by every column that falls through to it.
    static const CDataObject factors = [] {
        CDataObject d;
        d.SetFixed(true);
        d.SetDecimals(CExhibit::kFactorDecimals);
        return d;
    }();
    return &factors;
}

// The text LayoutGrid reports when the method's labels cannot be read.
constexpr const char* kErrLabels = "Error: GetLabels in CMethodView::Format()";
// The border colour of every grid cell, turned into a QColor by ColorFromRef.
constexpr std::uint32_t kGrey = 0x808080;
// The most characters of a typed cell's text that SummaryReportUpdateData passes on to SetAt; the
// rest is cut off.
constexpr int kCellTextLimit = 128;

// Converts the kernel's string list to Qt strings, keeping the order and any empty entries.
QStringList ToQStrings(const QSStringArray& items) {
    QStringList out;
    for (const auto& s : items) out << QString::fromStdString(s);
    return out;
}

// Switches an object's recalculation off for a scope and on again on every
// way out, so a loop that stops at a failure leaves nothing held.
class RecalcHold {
public:
    // A null object is accepted, and then nothing is switched.
    explicit RecalcHold(CFormula* object) : m_object(object) {
        if (m_object != nullptr) m_object->SetRecalcOn(0);
    }
    // Sets recalculation on rather than back to its earlier state, so a hold nested on the same
    // object turns it on when the inner hold ends.
    ~RecalcHold() {
        if (m_object != nullptr) m_object->SetRecalcOn(1);
    }
    // Not copyable: a copy would switch the object on a second time when it is destroyed.
    RecalcHold(const RecalcHold&) = delete;
    RecalcHold& operator=(const RecalcHold&) = delete;

private:
    CFormula* m_object;
};

// Sets the font of the control's current selection from record. The face is read up to its first
// NUL, the size is lfHeight / 10 (100 gives 10), bold means a weight above 400, and the colour is
// ColorFromRef(0).
void ApplyFont(SpreadsheetControl* ctrl, const CLOGFONT& record) {
    QsLogFont lf{};
    record.GetLogFont(&lf);
    const QString face = QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
    ctrl->SetFont(face, lf.lfHeight / 10, lf.lfWeight > 400, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0,
                  ColorFromRef(0));
}

// Maps the Qt keys HandleKey reacts to onto the numbers it tests. Delete gives 0x2E, Help gives
// 0x2F and the digits 0 to 9 give 0x30 to 0x39; every other key gives 0, which HandleKey ignores.
int VirtualKeyOf(int qtKey) {
    if (qtKey == Qt::Key_Delete) return 0x2E;
    if (qtKey == Qt::Key_Help) return 0x2F;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
    return 0;
}

}  // namespace

// ---- grid -------------------------------------------------------------------------------

CMethodGrid::CMethodGrid(CMethodView* view) : CObjectViewGrid(view), m_pMethodView(view) {}

void CMethodGrid::OnDblClick(int row, int col) { OnCellDoubleClick(row, col); }

void CMethodGrid::OnHeadingDblClick(int row, int col) {
    // Only a column heading drops a column; the row headings do nothing.
    if (row == 0 && col > 0) OnCellDoubleClick(0, col);
}

// Tells OnStartEdit whether the active cell is closed to editing. It is locked without a control,
// in a weight column, in a column with no data object or a read-only one, and in any row outside
// the period rows, so the total, average and fit rows never take typing.
bool CMethodGrid::IsCellLocked() const {
    SpreadsheetControl* ctrl = Ctrl();
    if (ctrl == nullptr) return true;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    bool isWeight = false;
    CDataObject* data = m_pMethodView->DataObjectOfColumn(col, &isWeight);
    if (isWeight || data == nullptr || data->IsReadOnly()) return true;
    return row < 1 || row > m_pMethodView->GetPeriodRows();
}

// Cancelling the notification keeps the control from opening its editor on a locked cell.
void CMethodGrid::OnStartEdit(Notification* n) {
    if (n != nullptr && IsCellLocked()) n->cancel = true;
}

// Only summary reports react, and the corner cell does nothing. In the entered column, a double
// click on a period row edits that cell's note (grid row r is data row r - 1) and reloads the
// grid. In a read-only column, a cell drops its value into the ultimate, and the heading (row 0)
// drops the whole column.
void CMethodGrid::OnCellDoubleClick(int row, int col) {
    if (row == 0 && col == 0) return;
    if (!m_pMethodView->GetColumnMap().IsSummaryReport()) return;
    bool isWeight = false;
    CDataObject* data = m_pMethodView->DataObjectOfColumn(col, &isWeight);
    if (isWeight || data == nullptr) return;
    if (!data->IsReadOnly()) {
        if (row > 0 && data->LocationIsValid(row - 1, 0)) {
            m_pMethodView->EditCellNote(row - 1, 0, data);
            m_pMethodView->OnUpdateData(FALSE);
        }
        return;
    }
    if (row > 0) m_pMethodView->DropCell(row, col);
    else m_pMethodView->DropColumn(col);
}

// Key presses reach HandleKey as the numbers VirtualKeyOf gives.
void CMethodGrid::OnKeyDown(Notification* n) {
    if (n != nullptr) HandleKey(VirtualKeyOf(n->key));
}

void CMethodGrid::HandleKey(int vk) {
    // 0x2E to 0x39 is exactly the nonzero range VirtualKeyOf returns, so Delete, Help and every
    // digit go on, and all other keys stop here.
    if (vk < 0x2E || vk > 0x39) return;
    SpreadsheetControl* ctrl = Ctrl();
    CDataObject* ult = m_pMethodView->GetUltimateObject();
    if (ctrl == nullptr || ult == nullptr || ult->IsReadOnly()) return;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK) return;
    // The selection must start on a period row, not on a heading or a summary row.
    if (r1 < 1 || r1 > m_pMethodView->GetPeriodRows()) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    // Only a selection inside the ultimate's column clears its marks.
    const int ultCol = m_pMethodView->GetUltimateColumn();
    // A selection with no last column (c2 below 1) is judged by its first column alone. For
    // example, with the ultimate in column 3, an active, first and last column of 3 passes, while
    // a selection ending in column 4 does not.
    if (col != ultCol || c1 != ultCol || (c2 >= 1 && c2 != ultCol)) return;
    m_pMethodView->ClearCellMarks(row);
}

// ---- view ---------------------------------------------------------------------------------

CMethodView::CMethodView(QWidget* parent) : CObjectView(parent) { MapMethodCommands(); }

CMethodView::~CMethodView() = default;

// Keeps m_pMethod in step with the linked object. It becomes null when the object is not a
// CMethod, and every routine that needs it then does nothing or fails.
void CMethodView::SetKernelLink(CFormula* object) {
    CObjectView::SetKernelLink(object);
    m_pMethod = dynamic_cast<CMethod*>(object);
}

// Database mode means the settings' fileMode is 0; any other value is a project-file workstation.
bool CMethodView::IsDatabaseMode() const { return qs::views::Settings().fileMode == 0; }

// Binds each command and its menu-state rule to this view; it is called once, from the
// constructor.
void CMethodView::MapMethodCommands() {
    MapCommand(ID_VIEW_SOURCE, [this] { OnViewSourceData(); });
    MapCommand(ID_VIEW_FORMULA, [this] { OnViewFormula(); });
    MapCommand(ID_EDIT_CLEAR_ALL, [this] { OnEditClearAll(); });
    MapCommand(ID_EDIT_CLEAR, [this] { OnEditClear(); });
    MapCommand(ID_EDIT_CELLNOTE, [this] { OnEditCellNote(); });
    MapCommand(ID_SHOW_ATTACHED_REPORTS, [this] { OnShowAttachedReports(); });
    MapCommand(ID_RUN_ULT_FLOODFILL, [this] {
        // In a project file the command is routed to the document, which runs the project's own
        // flood fill.
        if (IsDatabaseMode()) OnExecuteUltimatesFloodFill();
        else if (CDocument* doc = GetDocument()) doc->OnCmdMsg(ID_RUN_ULT_FLOODFILL, CN_COMMAND, nullptr, nullptr);
    });

    // Source data and formula are offered only when the active cell's column has a data object
    // with a valid formula.
    const auto hasFormula = [this](CCmdUI* ui) {
        CDataObject* data = ActiveDataObject();
        ui->Enable(data != nullptr && data->HasValidFormula());
    };
    MapUpdateCommand(ID_VIEW_SOURCE, hasFormula);
    MapUpdateCommand(ID_VIEW_FORMULA, hasFormula);
    // Clear All needs editing switched on in the grid (OnCreate turns it off when no column is
    // entered) and an ultimate to clear.
    MapUpdateCommand(ID_EDIT_CLEAR_ALL, [this](CCmdUI* ui) {
        SpreadsheetControl* ctrl = GetCtrl();
        ui->Enable(ctrl != nullptr && ctrl->GridSwitch(SSG_AllowEditing) && GetUltimateObject() != nullptr);
    });
    // Clear needs a single selection that lies wholly in the ultimate column; see IsEditable.
    MapUpdateCommand(ID_EDIT_CLEAR, [this](CCmdUI* ui) { ui->Enable(IsEditable()); });
    // Cell notes can be edited only in a column whose data object is not read-only.
    MapUpdateCommand(ID_EDIT_CELLNOTE, [this](CCmdUI* ui) {
        CDataObject* data = ActiveDataObject();
        ui->Enable(data != nullptr && !data->IsReadOnly());
    });
    MapUpdateCommand(ID_SHOW_ATTACHED_REPORTS, [](CCmdUI* ui) { ui->Enable(TRUE); });
    // The view's own ultimates flood fill is the enterprise database's (its
    // context menu offers it there only). In a project file the project's
    // Tools entries stay the project's, whatever window is in front.
    const auto projectRule = [this](CCmdUI* ui) {
        CDocument* doc = GetDocument();
        // When the document does not handle the update itself, the entry is enabled exactly when
        // the document has a handler for that command. With no document, the entry is disabled.
        if (doc != nullptr && !doc->OnCmdMsg(ui->m_nID, CN_UPDATE_COMMAND_UI, ui, nullptr))
            ui->Enable(doc->HasCommandHandler(ui->m_nID));
        else if (doc == nullptr) ui->Enable(FALSE);
    };
    MapUpdateCommand(ID_SET_ULT_FLOODFILL, [this, projectRule](CCmdUI* ui) {
        if (!IsDatabaseMode()) return projectRule(ui);
        // Setting the flood fill is offered for any summary report in database mode.
        ui->Enable(m_ColumnMap.IsSummaryReport());
    });
    MapUpdateCommand(ID_RUN_ULT_FLOODFILL, [this, projectRule](CCmdUI* ui) {
        if (!IsDatabaseMode()) return projectRule(ui);
        CProject* project = GetProject();
        // The project is asked about the object's ID with this view's layer set into it.
        QSID id = m_lObjectID;
        SetIDLayer(id, m_nLayer);
        ui->Enable(IsDatabaseMode() && m_ColumnMap.IsSummaryReport() && project != nullptr &&
                   project->IsUltimateSetWithFloodFill(id));
    });
}

// Returns -1, and the window is not created, when the base fails, the object is not a CMethod, the
// grid cannot be made, or the first layout or load fails; otherwise it returns 0.
int CMethodView::OnCreate() {
    if (CObjectView::OnCreate() != 0) return -1;
    m_pMethod = dynamic_cast<CMethod*>(m_pObject);
    if (m_pMethod == nullptr) return -1;
    m_pGrid = new CMethodGrid(this);
    if (!CreateSS(m_pGrid)) return -1;
    IObjectViewDocument* doc = GetObjectDocument();
    // The icon follows the object kind of the ID the document is about to open when there is a
    // document, else of the view's own ID. A user object kind gets the user-method icon.
    const int kind = doc != nullptr ? GetIDDOType(doc->GetPendingObjectID()) : GetIDDOType(m_lObjectID);
    m_nIconId = qs::views::IsUserObjectKind(kind) ? qs::views::kIconUserMethod : qs::views::kIconMethod;
    SetFrameIcon(m_nIconId);
    SpreadsheetControl* ctrl = GetCtrl();
    ctrl->SetGridSwitch(SSG_ShowRowHeadings, true);
    ctrl->SetGridSwitch(SSG_ShowColHeadings, true);
    m_ColumnMap.Attach(GetProject(), m_lObjectID, m_nLayer);
    // Cells can be typed into only where a column is entered: the selected
    // ultimate of a summary report, or a method's entered column (a loss
    // ratio, a severity), which has no other place to be typed.
    bool entered = false;
    for (int c = 1; c <= m_pMethod->GetNumDataObjects() && !entered; ++c)
        entered = m_pMethod->GetDataObject(c) != nullptr && !m_pMethod->GetDataObject(c)->IsReadOnly();
    // With no entered column, nothing in the grid can be typed into.
    if (!entered) ctrl->SetGridSwitch(SSG_AllowEditing, false);
    SetFonts(nullptr);
    // The first layout and load run here, so a table that cannot be shown fails creation.
    if (!OnFormat(nullptr) || !OnUpdateData(FALSE)) return -1;
    if (m_pSS != nullptr) m_pSS->setGeometry(0, 0, width(), height());
    return 0;
}

void CMethodView::OnInitialUpdate() {
    CObjectView::OnInitialUpdate();
    const auto& reopening = qs::views::Settings().reopeningTable;
    // Linked report windows open with the table unless the reopening callback is set and answers
    // true.
    if (!(reopening && reopening())) OnShowAttachedReports();
    if (SpreadsheetControl* ctrl = GetCtrl()) {
        // Starts with the first data cell selected and active.
        ctrl->SetSelection(1, 1, 1, 1);
        ctrl->SetActiveCell(1, 1);
    }
}

// Only a summary report has an ultimate: the first data object, counting from column 1, that is
// not read-only. For example, with columns 1 and 2 read-only and column 3 entered, it is column
// 3's object. A plain method, or a report with no entered column, gives null.
CDataObject* CMethodView::GetUltimateObject() const {
    CProject* project = GetProject();
    if (m_pMethod == nullptr || project == nullptr || !project->IsIDSummaryReport(m_lObjectID)) return nullptr;
    for (int c = 1; c <= m_pMethod->GetNumDataObjects(); ++c) {
        CDataObject* data = m_pMethod->GetDataObject(c);
        if (data != nullptr && !data->IsReadOnly()) return data;
    }
    return nullptr;
}

// Display columns are searched from 1 for the ultimate's object. The result is 0 when there is no
// ultimate or the column map shows it nowhere.
int CMethodView::GetUltimateColumn() const {
    CDataObject* ult = GetUltimateObject();
    if (ult == nullptr) return 0;
    for (int d = 1; d <= m_nDisplayCols; ++d) {
        bool isWeight = false;
        if (DataObjectOfColumn(d, &isWeight) == ult && !isWeight) return d;
    }
    return 0;
}

// Maps display column d to its data object through the column map. *isWeight is set even when the
// result is null; weight columns, and any d below 1, have no data object.
CDataObject* CMethodView::DataObjectOfColumn(int d, bool* isWeight) const {
    bool weight = false;
    const int data = m_ColumnMap.DisplayToDataColumn(d, weight);
    if (isWeight != nullptr) *isWeight = weight;
    if (weight || m_pMethod == nullptr || d < 1) return nullptr;
    return m_pMethod->GetDataObject(data);
}

// The data object of the active cell's column; null in a weight column or when there is no
// control.
CDataObject* CMethodView::ActiveDataObject() const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return nullptr;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    return DataObjectOfColumn(col);
}

// Returns the widest line of a multi-line heading, measured in the control's font (the view's font
// without a control), plus two spaces of margin. LayoutGrid fits column widths to it, so a heading
// wraps into lines no wider than its longest. For example, "Paid" over "Losses to Date" gives
// "Losses to Date" with two trailing spaces. An empty label gives two spaces, and of lines equally
// wide the first is kept.
QString CMethodView::PrepareLongName(const QString& label) const {
    const QStringList pieces = label.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    const QFontMetrics metrics(GetCtrl() != nullptr ? GetCtrl()->font() : font());
    QString widest;
    int widestPx = -1;
    for (const QString& piece : pieces) {
        const int px = metrics.horizontalAdvance(piece);
        if (px > widestPx) {
            widestPx = px;
            widest = piece;
        }
    }
    return widest + QStringLiteral("  ");
}

// ---- layout -----------------------------------------------------------------------------------

BOOL CMethodView::Format(const CPageSetup* pageSetup) {
    // A map that cannot be attached to the project, ID and layer stops the layout. Both branches
    // then load the map and lay the grid out the same way.
    if (!m_ColumnMap.Attach(GetProject(), m_lObjectID, m_nLayer)) return FALSE;
    if (m_ColumnMap.IsSummaryReport()) return SummaryReportFormat(pageSetup);
    m_ColumnMap.Load();
    return LayoutGrid(pageSetup);
}

BOOL CMethodView::SummaryReportFormat(const CPageSetup* pageSetup) {
    // A report whose options cannot be read is still shown, without weights.
    m_ColumnMap.Load();
    return LayoutGrid(pageSetup);
}

BOOL CMethodView::LayoutGrid(const CPageSetup* pageSetup) {
    // m_pMethod is refreshed from m_pObject here, so a layout after SetKernelLink works on the
    // linked object.
    m_pMethod = dynamic_cast<CMethod*>(m_pObject);
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (m_pMethod == nullptr || ctrl == nullptr || project == nullptr) return FALSE;

    QSStringArray rowLabels, colLabels;
    std::string title;
    if (m_pMethod->GetLabels(rowLabels, colLabels, title) != qsk::kOk) {
        ReportError(QString::fromLatin1(kErrLabels));
        return FALSE;
    }
    // The period count comes from the first data object's row count when it can be read, else from
    // the number of row labels. The row labels are then padded with blanks or cut to that count.
    const int dataCols = m_pMethod->GetNumDataObjects();
    int periods = int(rowLabels.size());
    if (dataCols > 0) {
        std::uint16_t rows = 0, cols = 0;
        if (m_pMethod->GetDataObject(1)->GetMaxRowsCols(rows, cols) == qsk::kOk) periods = rows;
    }
    // m_nPeriodRows counts the grid rows that map to data rows; every row below them is a summary
    // row.
    m_nPeriodRows = periods;
    QStringList colText = ToQStrings(colLabels);
    while (colText.size() < dataCols) colText << QString();
    // The column map rewrites the labels into one per display column, and their number sets
    // m_nDisplayCols.
    m_ColumnMap.GetColumnLabel(colText);
    m_nDisplayCols = int(colText.size());

    QStringList rowText = ToQStrings(rowLabels);
    while (rowText.size() < periods) rowText << QString();
    while (rowText.size() > periods) rowText.removeLast();
    // Each summary block is a blank row followed by its labels, and the stored row is the one its
    // numbers go in. For example, with 10 periods and every block: the total is row 12 and the
    // average row 14. The linear fit takes rows 17 to 19 (m_nLTrendRow 17, Slope). The exponential
    // fit takes rows 22 to 24 (m_nExpRow 22), with its heading in row 21.
    m_nTotalRow = m_nAverageRow = m_nLTrendRow = m_nExpRow = 0;
    int expHeadingRow = 0;
    if (m_pMethod->HasTotals()) {
        rowText << QString() << QString::fromStdString(m_pMethod->GetTotalRowLabel());
        m_nTotalRow = int(rowText.size());
    }
    if (m_pMethod->HasAverages()) {
        rowText << QString() << QStringLiteral("Average");
        m_nAverageRow = int(rowText.size());
    }
    if (m_pMethod->HasLTrends()) {
        rowText << QString() << QStringLiteral("Linear Fit:") << QStringLiteral("Slope") << QStringLiteral("Intercept")
                << QStringLiteral("R Squared");
        m_nLTrendRow = int(rowText.size()) - 2;
    }
    if (m_pMethod->HasExpCurves()) {
        rowText << QString() << QStringLiteral("Exponential Fit:") << QStringLiteral("Trend (%)")
                << QStringLiteral("Intercept") << QStringLiteral("R Squared");
        m_nExpRow = int(rowText.size()) - 2;
        expHeadingRow = m_nExpRow - 1;
    }
    const int maxRow = int(rowText.size());
    const int maxCol = m_nDisplayCols;
    // BeginPrinting looks for the "-----" marker in the corner text and replaces it with a rule of
    // underscores.
    const QString corner = QString::fromStdString(title) + QStringLiteral("\r\n-----\r\n ");

    // 1. Headings measured in a spare row and column in the headings font.
    CLOGFONT headings;
    // Headings use the page setup's labels font when printing, else the project's headings font.
    if (pageSetup != nullptr) headings = pageSetup->m_LabelsFont;
    else project->GetHeadingsFont(headings);
    // The grid grows by one spare row and one spare column, both in the headings font, to measure
    // the headings before the final grid is set.
    ctrl->SetMaxRow(maxRow + 1);
    ctrl->SetMaxCol(maxCol + 1);
    ctrl->SetSelection(maxRow + 1, 1, maxRow + 1, maxCol + 1);
    ApplyFont(ctrl, headings);
    ctrl->SetSelection(1, maxCol + 1, maxRow + 1, maxCol + 1);
    ApplyFont(ctrl, headings);
    // Column headings are measured by their widest line only, so the line breaks do not widen
    // them.
    for (int d = 1; d <= maxCol; ++d) ctrl->SetText(maxRow + 1, d, PrepareLongName(colText.at(d - 1)));
    ctrl->SetText(maxRow + 1, maxCol + 1, PrepareLongName(corner));
    for (int r = 1; r <= maxRow; ++r) ctrl->SetText(r, maxCol + 1, rowText.at(r - 1));
    // The totals row may come to read "Total (partial)" on any update: the
    // headings leave room for it.
    if (m_nTotalRow > 0) ctrl->SetText(m_nTotalRow, maxCol + 1, QStringLiteral("Total (partial)"));
    if (expHeadingRow > 0) ctrl->SetText(expHeadingRow, maxCol + 1, QStringLiteral("Exponential Fit:"));
    // 2. Widths.
    ctrl->FitColWidths(1, maxCol + 1);
    // The spare column's width becomes the row-heading width. Each column's fitted width is kept
    // as the least width FitToContents may later leave it.
    const int headingWidth = ctrl->GetColWidth(maxCol + 1);
    m_headingWidths.assign(std::size_t(maxCol), 0);
    for (int d = 1; d <= maxCol; ++d) m_headingWidths[std::size_t(d - 1)] = ctrl->GetColWidth(d);
    // 3. Heights with the full texts.
    for (int d = 1; d <= maxCol; ++d) ctrl->SetText(maxRow + 1, d, colText.at(d - 1));
    // The full multi-line texts, now in the spare row, decide the heading row height.
    ctrl->SetText(maxRow + 1, maxCol + 1, corner);
    ctrl->FitRowHeights(maxRow + 1, maxRow + 1);
    const int headingHeight = ctrl->GetRowHeight(maxRow + 1);
    // 4. The final grid and its headings.
    ctrl->ClearRange(maxRow + 1, 1, maxRow + 1, maxCol + 1, SSC_All);
    ctrl->ClearRange(1, maxCol + 1, maxRow + 1, maxCol + 1, SSC_All);
    ctrl->SetMaxRow(maxRow);
    ctrl->SetMaxCol(maxCol);
    ctrl->SetHeadingRowHeight(headingHeight);
    ctrl->SetHeadingColWidth(headingWidth);
    ctrl->SetCornerText(corner);
    for (int d = 1; d <= maxCol; ++d) ctrl->SetColHeadingText(d, colText.at(d - 1));
    for (int r = 1; r <= maxRow; ++r) ctrl->SetRowHeadingText(r, rowText.at(r - 1));
    // A report whose options gather no table yet has no column: its one
    // grid column says so rather than showing a bare letter.
    if (maxCol < 1) {
        ctrl->SetMaxCol(1);
        ctrl->SetColHeadingText(1, QStringLiteral("(no columns)"));
        ctrl->SetColWidthChars(1, 1, 16);
    }
    // A grid with no rows or no columns gets no cell formats or marks.
    if (maxRow < 1 || maxCol < 1) return TRUE;

    // Read-only background and grey borders everywhere, plain background
    // for the entered columns.
    const auto& settings = qs::views::Settings();
    const QColor grey = ColorFromRef(kGrey);
    // Every cell first gets the settings' read-only pattern, right and bottom alignment, and grey
    // borders. Entered columns are set back to a plain background below.
    ctrl->SetSelection(1, 1, maxRow, maxCol);
    ctrl->SetAlignment(SSH_Right, false, SSV_Bottom, 0);
    ctrl->SetPattern(settings.pattern, ColorFromRef(settings.patternFg), ColorFromRef(settings.patternBg));
    ctrl->SetBorder(1, 1, 1, 1, 1, -1, grey, grey, grey, grey, grey);
    const QColor background = ctrl->BackgroundColor();
    for (int d = 1; d <= maxCol; ++d) {
        bool isWeight = false;
        CDataObject* data = DataObjectOfColumn(d, &isWeight);
        // Number formats: the column's on the period, total, average and
        // intercept rows; plain elsewhere and in weight columns.
        ctrl->SetSelection(1, d, maxRow, d);
        // Every column starts plain, and number formats are then applied over it.
        DataFormat(nullptr);
        if (isWeight && periods > 0) {
            // Weights may be fractions (.5/.3/.2 is as good as 5/3/2): they
            // show with the decimals they have, never rounded to 1/0/0.
            std::vector<WeightCell> cells;
            std::vector<double> weights;
            short decimals = 0;
            // Only cells read with a value flag count when choosing the decimals. The project's
            // decimals and 6 go to DecimalsToShow along with those values.
            if (CProject* project = GetProject(); project && ReadWeights(d, periods, cells)) {
                for (const WeightCell& cell : cells)
                    if (cell.read && (cell.flags & CDataObject::CF_VALUE)) weights.push_back(cell.value);
                project->GetDecimals(decimals);
                ctrl->SetSelection(1, d, periods, d);
                qs::views::ApplyDataFormat(ctrl, *project, nullptr, qs::views::DecimalsToShow(weights, decimals, 6));
            }
        }
        if (data != nullptr) {
            // With no period rows the selection still holds row 1, but no format is applied to it.
            ctrl->SetSelection(1, d, std::max(1, periods), d);
            CFormula* format = const_cast<CFormula*>(ColumnFormat(data));
            if (periods > 0) DataFormat(format);
            // Of the fit blocks, only the intercept row (the second) gets the column format;
            // slope, trend and R squared stay plain.
            for (int r : {m_nTotalRow, m_nAverageRow, m_nLTrendRow > 0 ? m_nLTrendRow + 1 : 0,
                          m_nExpRow > 0 ? m_nExpRow + 1 : 0}) {
                if (r <= 0) continue;
                ctrl->SetSelection(r, d, r, d);
                DataFormat(format);
            }
            if (!data->IsReadOnly()) {
                ctrl->SetSelection(1, d, maxRow, d);
                // Pattern 1 in the background colour on both sides makes the entered column read
                // as plain, typed-in cells.
                ctrl->SetPattern(1, background, background);
            }
        }
    }
    // The ultimate's notes and flood-fill minimums are marked on its cells.
    if (CDataObject* ult = GetUltimateObject(); ult != nullptr && !ult->IsReadOnly()) {
        // A mark goes on grid row r + 1 for data row r, and only when the ultimate is shown.
        const int col = GetUltimateColumn();
        for (int r = 0; r < periods && col > 0; ++r) {
            if (!ult->LocationIsValid(r, 0)) continue;
            if (ult->DoesCellHaveNote(r, 0)) MarkCellFlag2(m_pSS, r + 1, col);
            if (ult->GetFFMinInCell(r, 0)) MarkCellFlag8(m_pSS, r + 1, col);
        }
    }
    return TRUE;
}

// ---- data -------------------------------------------------------------------------------------------

BOOL CMethodView::UpdateData(BOOL bSave) {
    // A plain method's column map maps every display column to itself, so
    // one routine serves both.
    return SummaryReportUpdateData(bSave);
}

// Loads the data cells when bSave is FALSE, and saves the typed cells back when it is TRUE.
BOOL CMethodView::SummaryReportUpdateData(BOOL bSave) {
    SpreadsheetControl* ctrl = GetCtrl();
    if (m_pMethod == nullptr || ctrl == nullptr) return FALSE;
    const int periods = m_nPeriodRows;
    if (!bSave) {
        // Every value in the grid's maximum range is cleared first, so cells the objects no longer
        // fill come up empty; formats and headings stay.
        ctrl->ClearRange(1, 1, kMaxGridRows, kMaxGridCols, SSC_Values);
        for (int d = 1; d <= m_nDisplayCols; ++d) {
            bool isWeight = false;
            CDataObject* data = DataObjectOfColumn(d, &isWeight);
            if (isWeight) {
                FillWeightColumn(d);
                continue;
            }
            if (data == nullptr) continue;
            for (int r = 1; r <= periods; ++r) {
                if (!data->LocationIsValid(r - 1, 0)) continue;
                double value = 0.0;
                std::uint8_t flags = 0;
                // A failed read or write stops the load, leaving the grid partly filled.
                if (data->GetAt(r - 1, 0, value, flags) != qsk::kOk) return FALSE;
                if (WriteCell(m_pSS, r, d, value, flags) != SS_OK) return FALSE;
            }
        }
        if (!LoadSummaryRows()) return FALSE;
        FitToContents();
        UpdateCaption();
        return TRUE;
    }
    // Saving holds the method's recalculation, and each entered column's own, until the loop ends
    // or fails. The column's hold ends first, then the method's.
    RecalcHold methodHold(m_pMethod);
    for (int d = 1; d <= m_nDisplayCols; ++d) {
        bool isWeight = false;
        CDataObject* data = DataObjectOfColumn(d, &isWeight);
        if (isWeight || data == nullptr || data->IsReadOnly()) continue;
        RecalcHold hold(data);
        for (int r = 1; r <= periods; ++r) {
            if (!data->LocationIsValid(r - 1, 0)) continue;
            QString text;
            double value = 0.0;
            ctrl->GetText(r, d, text);
            ctrl->GetNumber(r, d, value);
            // Each entered object is a single column, so the cell goes to its column 1, with the
            // text cut to kCellTextLimit characters.
            if (!CObjectView::SetAt(r, 1, text.left(kCellTextLimit), value, data)) return FALSE;
        }
    }
    return TRUE;
}

// Fills the summary rows of each non-weight display column. Every list that has a row is fetched
// first, so a failed fetch writes nothing. It relies on SummaryReportUpdateData having checked the
// method and the control.
BOOL CMethodView::LoadSummaryRows() {
    std::vector<const double*> totals, averages, ltrends, expcurves;
    if (m_nTotalRow && m_pMethod->GetTotals(totals) != qsk::kOk) return FALSE;
    if (m_nAverageRow && m_pMethod->GetAverages(averages) != qsk::kOk) return FALSE;
    if (m_nLTrendRow && m_pMethod->GetLTrends(ltrends) != qsk::kOk) return FALSE;
    if (m_nExpRow && m_pMethod->GetExpCurves(expcurves) != qsk::kOk) return FALSE;
    SpreadsheetControl* ctrl = GetCtrl();
    // Whether the totals are whole changes with the figures (a premium
    // blanked, an age left without a selection): the label follows them.
    if (m_nTotalRow) ctrl->SetRowHeadingText(m_nTotalRow, QString::fromStdString(m_pMethod->GetTotalRowLabel()));
    // An entry beyond the list, or a negative data column, gives null and leaves the cell empty.
    const auto at = [](const std::vector<const double*>& list, int c) -> const double* {
        return c >= 0 && c < int(list.size()) ? list[std::size_t(c)] : nullptr;
    };
    for (int d = 1; d <= m_nDisplayCols; ++d) {
        bool isWeight = false;
        // c is the zero-based data column, as the kernel's lists and IsObjTotaled count it.
        const int c = m_ColumnMap.DisplayToDataColumn(d, isWeight) - 1;
        if (isWeight) continue;
        // A total is shown only for columns the method totals.
        if (m_nTotalRow && m_pMethod->IsObjTotaled(c))
            if (const double* v = at(totals, c)) ctrl->SetNumber(m_nTotalRow, d, *v);
        if (m_nAverageRow)
            if (const double* v = at(averages, c)) ctrl->SetNumber(m_nAverageRow, d, *v);
        // A fit's three values go in the three rows from the stored row down: slope or trend, then
        // intercept, then R squared.
        if (m_nLTrendRow)
            if (const double* v = at(ltrends, c))
                for (int k = 0; k < 3; ++k) ctrl->SetNumber(m_nLTrendRow + k, d, v[k]);
        if (m_nExpRow)
            if (const double* v = at(expcurves, c))
                for (int k = 0; k < 3; ++k) ctrl->SetNumber(m_nExpRow + k, d, v[k]);
    }
    return TRUE;
}

// Reads display column d's weights for the given rows into cells, one entry per row, with read set
// when the scratch column's cell could be read. cells always ends with max(rows, 0) entries. The
// result is false, with every entry unread, when rows is below 1, the scratch shape fails, or the
// column map cannot fill it.
bool CMethodView::ReadWeights(int d, int rows, std::vector<WeightCell>& cells) const {
    cells.assign(std::size_t(std::max(rows, 0)), WeightCell{});
    // The weights go through a scratch column so they are written exactly
    // as the kernel's cells are.
    CDataObject scratch;
    scratch.SetDisplayType(CFormula::DT_NUMBER);
    if (rows < 1 || scratch.SetShape(std::uint16_t(rows), 1, 2) != qsk::kOk) return false;
    if (!m_ColumnMap.FillWeights(d, rows, &scratch)) return false;
    for (int r = 0; r < rows; ++r) {
        WeightCell& cell = cells[std::size_t(r)];
        cell.read = scratch.GetAt(r, 0, cell.value, cell.flags) == qsk::kOk;
    }
    return true;
}

// Writes the weights into display column d; unread cells stay empty after the clear. It returns
// TRUE in every case, so the load goes on.
BOOL CMethodView::FillWeightColumn(int d) {
    const int rows = m_nPeriodRows;
    if (rows < 1) return TRUE;
    std::vector<WeightCell> cells;
    if (!ReadWeights(d, rows, cells)) {
        // No weights for this ultimate: the column stays empty and says so.
        std::string name;
        if (CProject* project = GetProject()) project->CreateHeader(m_ColumnMap.WeightedIdOfColumn(d), name);
        Status().SetStatusText(QStringLiteral("No weights are stored for %1.").arg(QString::fromStdString(name)));
        return TRUE;
    }
    for (int r = 0; r < rows; ++r)
        if (const WeightCell& cell = cells[std::size_t(r)]; cell.read)
            WriteCell(m_pSS, r + 1, d, cell.value, cell.flags);
    return TRUE;
}

// Fits widths to the loaded values, then widens each column back to the heading width LayoutGrid
// stored. For example, a column fitted to 60 with a stored heading width of 90 ends at 90. Row
// heights are fitted last.
void CMethodView::FitToContents() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || m_nDisplayCols < 1) return;
    ctrl->FitColWidths(1, m_nDisplayCols);
    // A column is never narrower than its heading.
    for (int d = 1; d <= m_nDisplayCols && d <= int(m_headingWidths.size()); ++d)
        if (ctrl->GetColWidth(d) < m_headingWidths[std::size_t(d - 1)])
            ctrl->SetColWidth(d, d, m_headingWidths[std::size_t(d - 1)]);
    if (ctrl->MaxRow() >= 1) ctrl->FitRowHeights(1, ctrl->MaxRow());
}

// A given object always takes the write at its column 1. Without one, a weight column goes to the
// base with the grid column unchanged and no object. A data column must be entered and the row
// must be a period row, else the result is FALSE.
BOOL CMethodView::SetAt(int row, int col, const QString& text, double value, CFormula* object) {
    if (object != nullptr) return CObjectView::SetAt(row, 1, text, value, object);
    bool isWeight = false;
    CDataObject* data = DataObjectOfColumn(col, &isWeight);
    if (isWeight) return CObjectView::SetAt(row, col, text, value, nullptr);
    if (data == nullptr || data->IsReadOnly() || row < 1 || row > m_nPeriodRows) return FALSE;
    return CObjectView::SetAt(row, 1, text, value, data);
}

// TRUE only for a single selection whose first and last columns both show the ultimate and are not
// weight columns. For example, rows 2 to 6 of the ultimate column pass, while a block reaching
// into the next column does not.
BOOL CMethodView::IsEditable() const {
    CDataObject* ult = GetUltimateObject();
    SpreadsheetControl* ctrl = GetCtrl();
    if (ult == nullptr || ctrl == nullptr || ctrl->SelectionCount() != 1) return FALSE;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK || c1 < 1 || c2 < 1) return FALSE;
    bool w1 = false, w2 = false;
    CDataObject* a = DataObjectOfColumn(c1, &w1);
    CDataObject* b = DataObjectOfColumn(c2, &w2);
    return !w1 && !w2 && a == ult && b == ult ? TRUE : FALSE;
}

// ---- commands -------------------------------------------------------------------------------------------

void CMethodView::OnViewSourceData() {
    if (CDataObject* data = ActiveDataObject()) OpenSourceTable(data);
}

void CMethodView::OnViewFormula() {
    if (CDataObject* data = ActiveDataObject()) ShowFormula(data);
}

// Opens each report linked to the method on this view's layer, stopping at the first call that
// returns 0.
void CMethodView::OnShowAttachedReports() {
    if (m_pMethod == nullptr) return;
    QSIDArray links;
    if (m_pMethod->GetLinks(links) != qsk::kOk) {
        ReportError(QStringLiteral("Error: MO::GetLinks\n"));
        return;
    }
    IObjectViewDocument* doc = GetObjectDocument();
    if (doc == nullptr) return;
    for (QSID id : links)
        if (doc->OpenObjectWindow(id, m_nLayer, 1, 1, 0) == 0) break;
}

void CMethodView::OnEditCellNote() {
    SpreadsheetControl* ctrl = GetCtrl();
    CDataObject* data = ActiveDataObject();
    if (ctrl == nullptr || data == nullptr || data->IsReadOnly()) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    // Grid row r is data row r - 1, and a row outside the data is ignored.
    if (row < 1 || !data->LocationIsValid(row - 1, 0)) return;
    {
        // Recalculation stays off while the note is edited and comes back on when the block ends.
        RecalcHold hold(data);
        EditCellNote(row - 1, 0, data);
    }
    // The grid is loaded, laid out again so the note marks are redrawn, and loaded once more.
    OnUpdateData(FALSE);
    OnFormat(nullptr);
    OnUpdateData(FALSE);
}

// Copies the number shown in grid row row, display column d, into the ultimate's data row row - 1.
// A blank or not-available cell, or a row outside the periods, drops nothing and returns FALSE.
// The view is not refreshed here.
BOOL CMethodView::DropCell(int row, int d) {
    CDataObject* ult = GetUltimateObject();
    SpreadsheetControl* ctrl = GetCtrl();
    if (ult == nullptr || ctrl == nullptr || row < 1 || row > m_nPeriodRows) return FALSE;
    QString text;
    ctrl->GetText(row, d, text);
    if (text.trimmed().isEmpty() || qs::views::IsNotAvailableText(text)) return FALSE;
    BeginWaitCursor();
    double value = 0.0;
    ctrl->GetNumber(row, d, value);
    const QSSTATUS status = ult->SetAt(row - 1, 0, value, 1);
    EndWaitCursor();
    if (status != qsk::kOk) {
        ReportError(QStringLiteral("Error: TO::SetAt\n"));
        return FALSE;
    }
    return TRUE;
}

BOOL CMethodView::DropColumn(int d) {
    CDataObject* ult = GetUltimateObject();
    SpreadsheetControl* ctrl = GetCtrl();
    if (ult == nullptr || ctrl == nullptr) return FALSE;
    std::uint16_t rows = 0, cols = 0;
    ult->GetMaxRowsCols(rows, cols);
    // Only rows that both the ultimate and the grid have are dropped. For example, an ultimate of
    // 12 rows in a view of 10 periods takes rows 1 to 10.
    const int last = std::min<int>(rows, m_nPeriodRows);
    bool any = false;
    for (int r = 1; r <= last && !any; ++r) {
        QString text;
        ctrl->GetText(r, d, text);
        any = !text.trimmed().isEmpty();
    }
    // A column that is blank in all those rows, or a No to the question, changes nothing.
    if (!any) return FALSE;
    if (::MessageBox(this, QStringLiteral("Drop this whole column into Ultimate?"), QString(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    BeginWaitCursor();
    BOOL ok = TRUE;
    {
        // Recalculation comes back on whether the drop ends or stops.
        RecalcHold hold(ult);
        for (int r = 0; r < last; ++r) {
            // A flood-fill minimum is cleared before the cell is written. Then a blank cell blanks
            // the ultimate, a not-available text marks it not available, and anything else is
            // written as its number.
            if (ult->GetFFMinInCell(r, 0) && ult->SetCellHasNoFFMin(r, 0) != qsk::kOk) {
                ReportError(QStringLiteral("Error: TO::SetCellHasNoFFMin\n"));
                ok = FALSE;
                break;
            }
            QString text;
            ctrl->GetText(r + 1, d, text);
            if (text.trimmed().isEmpty()) {
                if (ult->SetCellBlank(r, 0, 1) != qsk::kOk) {
                    ReportError(QStringLiteral("Error: TO::SetCellBlank\n"));
                    ok = FALSE;
                    break;
                }
            } else if (qs::views::IsNotAvailableText(text)) {
                if (ult->SetCellNotAvail(r, 0) != qsk::kOk) {
                    ReportError(QStringLiteral("Error: TO::SetCellNotAvail\n"));
                    ok = FALSE;
                    break;
                }
            } else {
                double value = 0.0;
                ctrl->GetNumber(r + 1, d, value);
                if (ult->SetAt(r, 0, value, 1) != qsk::kOk) {
                    ReportError(QStringLiteral("Error: TO::SetAt\n"));
                    ok = FALSE;
                    break;
                }
            }
        }
    }
    EndWaitCursor();
    // The grid is reloaded even after a failed drop, showing the rows already written.
    OnUpdateData(FALSE);
    return ok;
}

// Removes all data, then blanks every valid cell and removes its note under one recalculation
// hold. The first failing step is reported and ends the loop.
void CMethodView::OnEditClearAll() {
    CDataObject* ult = GetUltimateObject();
    if (ult == nullptr) return;
    if (::MessageBox(this, QStringLiteral("Remove all data and cell notes from selected ultimate?"), QString(),
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    {
        RecalcHold hold(ult);
        if (ult->RemoveAll() != qsk::kOk) {
            ReportError(QStringLiteral("Fail to Remove All"));
            return;
        }
        std::uint16_t rows = 0, cols = 0;
        ult->GetMaxRowsCols(rows, cols);
        for (int r = 0; r < rows; ++r) {
            if (!ult->LocationIsValid(r, 0)) continue;
            if (ult->SetCellBlank(r, 0, 1) != qsk::kOk) {
                ReportError(QStringLiteral("Error: Ultimate::SetCellBlank\n"));
                break;
            }
            if (ult->DoesCellHaveNote(r, 0) && ult->RemoveNoteInCell(r, 0) != qsk::kOk) {
                ReportError(QStringLiteral("Error: Ultimate::RemoveNoteInCell\n"));
                break;
            }
        }
    }
    // The grid is reloaded only when the new layout succeeds.
    if (OnFormat(nullptr)) OnUpdateData(FALSE);
}

void CMethodView::OnEditClear() {
    CDataObject* ult = GetUltimateObject();
    SpreadsheetControl* ctrl = GetCtrl();
    if (ult == nullptr || ctrl == nullptr || !IsEditable()) return;
    CClearDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    // Any choice other than kDataAndNotes clears notes only.
    const bool notesOnly = dialog.m_nChoice != CClearDlg::kDataAndNotes;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK) return;
    // Rows are clamped to the period rows: a selection starting above row 1 starts at 1, and one
    // ending past the periods ends at the last period. For example, rows 3 to 14 with 10 periods
    // clear rows 3 to 10.
    if (r1 < 1) r1 = 1;
    if (r2 < 1 || r2 > m_nPeriodRows) r2 = m_nPeriodRows;
    {
        RecalcHold hold(ult);
        for (int r = r1; r <= r2; ++r) {
            if (!ult->LocationIsValid(r - 1, 0)) continue;
            if (!notesOnly && ult->SetCellBlank(r - 1, 0, 1) != qsk::kOk) {
                ReportError(QStringLiteral("Error: Ultimate::SetCellBlank\n"));
                break;
            }
            if (ult->DoesCellHaveNote(r - 1, 0) && ult->RemoveNoteInCell(r - 1, 0) != qsk::kOk) {
                ReportError(QStringLiteral("Error: Ultimate::RemoveNoteInCell\n"));
                break;
            }
        }
    }
    if (OnFormat(nullptr)) OnUpdateData(FALSE);
}

// Removes the flood-fill minimum and adjusted-cutoff marks from grid row row of the ultimate and
// resets that cell's border. A cell with neither mark is left as it is.
void CMethodView::ClearCellMarks(int row) {
    CDataObject* ult = GetUltimateObject();
    if (ult == nullptr || row < 1 || !ult->LocationIsValid(row - 1, 0)) return;
    if (!ult->GetFFMinInCell(row - 1, 0) && !ult->GetAdjCutoffInCell(row - 1, 0)) return;
    ult->SetCellHasNoFFMin(row - 1, 0);
    ult->SetCellHasNoAdjCutoff(row - 1, 0);
    ResetCellBorder(m_pSS, row, GetUltimateColumn());
}

// Clears the flood-fill minimums on every period row. Borders are reset only when the ultimate is
// shown.
void CMethodView::ClearUltimateFloodFillMarks() {
    CDataObject* ult = GetUltimateObject();
    if (ult == nullptr || ult->IsReadOnly()) return;
    const int col = GetUltimateColumn();
    for (int r = 0; r < m_nPeriodRows; ++r) {
        if (!ult->LocationIsValid(r, 0) || !ult->GetFFMinInCell(r, 0)) continue;
        ult->SetCellHasNoFFMin(r, 0);
        if (col > 0) ResetCellBorder(m_pSS, r + 1, col);
    }
}

void CMethodView::OnExecuteUltimatesFloodFill() {
    // Old minimums are cleared first, so only the new run's minimums end up marked.
    ClearUltimateFloodFillMarks();
    if (IObjectViewDocument* doc = GetObjectDocument()) doc->RunUltimatesFloodFill();
    // The frame re-opens the table, so the new marks are drawn afresh.
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_COMMAND, 32962, 0);
    else if (OnFormat(nullptr)) OnUpdateData(FALSE);
}

// ---- printing ---------------------------------------------------------------------------------------

void CMethodView::PreparePrinting(CPrintInfo* pInfo) {
    CObjectView::PreparePrinting(pInfo);
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || m_pMethod == nullptr) return;
    // The grid now carries the row headings as its first column: display
    // column d is grid column d + titles.
    const int titles = ctrl->FixedCols();
    // Hidden data columns are left out of the printed grid. Display columns are taken from the
    // right, so each deletion does not move the columns still to be checked, and display column 1
    // is never removed.
    for (int d = m_nDisplayCols; d >= 2; --d) {
        bool isWeight = false;
        const int data = m_ColumnMap.DisplayToDataColumn(d, isWeight);
        if (isWeight || !m_pMethod->IsObjHidden(data - 1)) continue;
        ctrl->DeleteCols(d + titles, d + titles);
        // The maximum column shrinks by one with each deleted column.
        ctrl->SetMaxCol(ctrl->MaxCol() - 1);
    }
}

// Builds the rule of underscores for the corner marker, three shorter than count and never
// negative. For example, 20 gives 17.
QString CMethodView::HeadingRule(int count) { return QString(std::max(0, count - 3), QLatin1Char('_')); }

void CMethodView::BeginPrinting(QPainter* pDC, CPrintInfo* pInfo) {
    CObjectView::BeginPrinting(pDC, pInfo);
    SpreadsheetControl* ctrl = GetCtrl();
    CPrintPageState* state = pInfo != nullptr ? pInfo->m_lpUserData : nullptr;
    if (ctrl == nullptr || state == nullptr || pInfo->m_pPrinter == nullptr) return;
    QsLogFont lf{};
    state->m_LabelsFont.GetLogFont(&lf);
    // The rule is sized in the print labels font, measured on the printer, with a point size of
    // lfHeight / 10 and at least 1.
    QFont font = qs::fw::FaceFont(QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
    font.setPointSizeF(std::max(1, lf.lfHeight / 10));
    font.setBold(lf.lfWeight > 400);
    const QFontMetrics metrics(font, pInfo->m_pPrinter);
    const int dpi = pInfo->m_pPrinter->logicalDpiX();
    // A print scale that is not positive counts as 100.
    const int scale = ctrl->PrintScale() > 0 ? ctrl->PrintScale() : 100;
    for (int c = 1; c <= ctrl->MaxCol(); ++c) {
        QString text;
        ctrl->GetText(1, c, text);
        const int at = text.indexOf(QStringLiteral("-----"));
        if (at < 0) continue;
        // Converts the column width to printer pixels with rounding of the scaled dpi. For
        // example, width 2880 at 600 dpi and scale 100 gives 2880 × 60050 / 100 / 1440 = 1201.
        const qint64 width = qint64(ctrl->GetColWidth(c)) * (qint64(dpi) * scale + 50) / 100 / 1440;
        // n is the fewest underscores that reach the width, or 255 when 254 of them do not.
        int n = 255;
        for (int k = 1; k <= 254; ++k)
            if (metrics.horizontalAdvance(QString(k, QLatin1Char('_'))) >= width) {
                n = k;
                break;
            }
        // The five-character marker is replaced by a rule three underscores shorter than n.
        text.replace(at, 5, HeadingRule(n));
        ctrl->SetText(1, c, text);
    }
}
