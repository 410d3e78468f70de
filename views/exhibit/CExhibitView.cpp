/*
 * Shows an exhibit's factor triangle in a spreadsheet grid, with rows below it for statistics,
 * factor sets, selection history, tail curves, the selected factors and interpolated results.
 * PlanRows reads the project's display switches and builds m_layout, a list of planned grid rows
 * with the objects they read. Format styles the grid from that plan, and UpdateData(FALSE) writes
 * the values; UpdateData(TRUE) reads typed selections back. The Selected and Selected Interpolated
 * blocks are the only editable parts: RowKindOf and TargetOf map a grid row to its selection
 * object, and typing, double-click drops, clearing, outlier marks and flood fills all write
 * through that target and then mark the project modified. Printing redraws strikes, notes and
 * underlines shifted one row and one column for the print copy.
 */
#include "CExhibitView.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "CDataObject.h"
#include "CellEntry.h"
#include "CDocument.h"
#include "CExhibit.h"
#include "CFloodFillOptionsDlg.h"
#include "CFrameWnd.h"
#include "CLOGFONT.h"
#include "CommandIds.h"
#include "CPageSetup.h"
#include "CPrintInfo.h"
#include "CPrintPageState.h"
#include "CSDFFloodFillOptionDlg.h"
#include "CProject.h"
#include "CStatistics.h"
#include "CTailFactorAnalysis.h"
#include "CWinApp.h"
#include "ExhibitServices.h"
#include "FloodFill.h"
#include "IObjectViewDocument.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectMaps.h"
#include "ObjectViewFormats.h"
#include "RemoteWindow.h"
#include "SmallViewDialogs.h"
#include "SpreadsheetControl.h"
#include "ViewIcons.h"
#include "StatusSink.h"
#include "ViewSettings.h"
#include "WindowMessages.h"

using namespace qs::ss;

namespace {

// The "Interpolated Ages" input array: its View Source opens it.
constexpr QSID kInterpolatedAgesId = 101000804;
// Border colour for the inner lines of the selection blocks, and for the outline redrawn after
// flood-fill marks are cleared; ColorFromRef converts it where it is used.
constexpr std::uint32_t kLightGrey = 0xC0C0C0;
// Command posted to the parent frame after a flood fill writes factors.
constexpr int kFrameResizeCommand = 32962;

// Splits the trimmed label on spaces, dropping repeated spaces, and rejoins the words with a line
// break before every `words`-th word. Example with words = 3: "Average of Last Five Years" gives
// "Average of Last\nFive Years". An empty or all-space label gives an empty string.
QString Wrap(const QString& label, int words) {
    const QStringList parts = label.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (int i = 0; i < parts.size(); ++i) {
        // A break goes before word indexes that are multiples of `words` (3, 6, ... for 3); every
        // other word is joined with one space.
        if (i > 0) out += (i % words == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
        out += parts[i];
    }
    return out;
}

// Compares only the first five characters of both strings, ignoring case, so "Y Intercept" matches
// "Y Int" and "Projected" matches "Proje". A text shorter than five characters is compared whole.
bool StartsWithNoCase(const QString& text, const char* prefix) {
    return text.left(5).compare(QLatin1String(prefix).left(5), Qt::CaseInsensitive) == 0;
}

// A cell holds a value (an outlier mark, an available factor).
bool HoldsValue(const CDataObject* d, int row, int col) {
    // False for a null object or an invalid location; otherwise the cell needs the value flag set
    // and the not-available flag clear.
    return d != nullptr && d->LocationIsValid(row, col) && (d->RawFlags(row, col) & CDataObject::CF_VALUE) &&
           !(d->RawFlags(row, col) & CDataObject::CF_NOTAVAIL);
}


// Selects the range and gives it an outer border and inner lines in their own colours. A reversed
// range returns at once and leaves the grid's selection untouched.
void Outline(SpreadsheetControl* ctrl, int r1, int c1, int r2, int c2, int outline, std::uint32_t outlineColour,
             int inner, std::uint32_t innerColour) {
    if (r2 < r1 || c2 < c1) return;
    ctrl->SetSelection(r1, c1, r2, c2);
    const QColor o = ColorFromRef(outlineColour), i = ColorFromRef(innerColour);
    ctrl->SetBorder(outline, inner, inner, inner, inner, -1, o, i, i, i, i);
}

// Maps the Qt keys HandleKey cares about to its key codes; any other key gives 0, which HandleKey
// ignores. Digits map to consecutive codes, so Qt::Key_7 gives 0x37.
int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return CExhibitView::VK_RETURN;
    case Qt::Key_Insert: return CExhibitView::VK_INSERT;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Slash: return 0x2F;
    default:
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
        return 0;
    }
}

}  // namespace

// ---- grid ------------------------------------------------------------------------------------

CExhibitGrid::CExhibitGrid(CExhibitView* view) : CObjectViewGrid(view), m_pExhibit(view) {}

// Editing may start only in a cell that maps to a valid location of a selection target, so the
// triangle, statistics and every other planned row stay read-only.
void CExhibitGrid::OnStartEdit(Notification* n) {
    if (n != nullptr && !m_pExhibit->IsValidTargetCell(n->row, n->col)) n->cancel = true;
}

// Row 0 is the heading row and never drops. A drop needs either statistics shown or a selections
// object laid out.
void CExhibitGrid::OnDblClick(int row, int col) {
    if (row < 1 || (row == 0 && col == 0)) return;
    if (m_pExhibit->GetExhibit() == nullptr) return;
    if (m_pExhibit->GetStatisticsShown() || m_pExhibit->GetSDF() != nullptr) m_pExhibit->Drop(row, col);
}

// Column 0 tells Drop to take the whole row.
void CExhibitGrid::OnHeadingDblClick(int row, int col) {
    // A row heading stands for the whole row.
    if (row >= 1 && col == 0) OnDblClick(row, 0);
}

// Keys HandleKey takes are cancelled so the grid does not act on them as well.
void CExhibitGrid::OnKeyDown(Notification* n) {
    if (n == nullptr) return;
    const int vk = VirtualKeyOf(n->key);
    const bool shift = (n->modifiers & Qt::ShiftModifier) != 0;
    if (HandleKey(vk, shift)) {
        n->cancel = true;
        return;
    }
    // Copy, cut, paste and Delete as in every table: Delete clears the
    // selections through the kernel (the grid alone blanked the cell).
    CObjectViewGrid::OnKeyDown(n);
}

// Returns true when the key was consumed. Return walks the selection block column by column
// instead of leaving it; Insert and the digit keys clear flood-fill marks before typing replaces a
// cell.
bool CExhibitGrid::HandleKey(int vk, bool shift) {
    SpreadsheetControl* ctrl = Ctrl();
    if (ctrl == nullptr || vk == 0) return false;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    const int kind = m_pExhibit->RowKindOf(row);
    if (kind == CExhibitView::kKindNone) return false;
    // The block's first grid row for the active row's kind; it is 0 or less when that block is not
    // laid out, and the key then goes to the grid.
    const int first = kind == CExhibitView::kKindSelected ? m_pExhibit->GetFirstSelectedRow()
                                                          : m_pExhibit->GetSelectedInterpRow();
    CDataObject* target = m_pExhibit->TargetOf(kind);
    if (first <= 0) return false;
    std::uint16_t rows = 0, cols = 0;
    if (target != nullptr) target->GetMaxRowsCols(rows, cols);
    // The block spans at least one row: with first = 30 and two target rows, last = 31.
    const int last = first + std::max<int>(rows, 1) - 1;
    // Target column c stands at grid column c + 2, so a block of `cols` columns covers grid
    // columns 2 .. cols + 1.
    const bool inBlock = row >= first && row <= last && col >= 2 && col <= cols + 1;

    if (vk == CExhibitView::VK_RETURN) {
        // Only when the control's Enter moves down; otherwise the control's own Enter handling
        // applies.
        if (!inBlock || !ctrl->EnterMovesDown()) return false;
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // With a range or several ranges selected, Return stays with the grid's own behaviour.
        if (ctrl->GetSelection(0, r1, c1, r2, c2) == SS_OK && (r1 != r2 || c1 != c2 || ctrl->SelectionCount() > 1))
            return false;
        // Return on the block's last row jumps to the top of the next column. Example: block rows
        // 30..31 with 10 columns; Return at (31, 5) moves to (30, 6), and at (31, 11), the last
        // column, it beeps and stays.
        if (!shift && row == last) {
            ctrl->EndEdit();
            if (col >= cols + 1) {
                m_pExhibit->Beep();
                return true;
            }
            ctrl->SetSelection(first, col + 1, first, col + 1);
            ctrl->SetActiveCell(first, col + 1);
            ctrl->ShowCell(first, col + 1);
            return true;
        }
        // Shift+Return on the first row goes to the bottom of the previous column; in column 2
        // there is none, so it beeps.
        if (shift && row == first) {
            ctrl->EndEdit();
            if (col <= 2) {
                m_pExhibit->Beep();
                return true;
            }
            ctrl->SetSelection(last, col - 1, last, col - 1);
            ctrl->SetActiveCell(last, col - 1);
            ctrl->ShowCell(last, col - 1);
            return true;
        }
        // Other rows of the block move down as the grid would.
        return false;
    }
    // The keys that start typing into a cell.
    if (vk >= CExhibitView::VK_INSERT && vk <= CExhibitView::VK_9) {
        if (target == nullptr) return true;  // nothing to type into: the key is dropped
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK || r1 < first || r1 > last || c1 < 2 || c1 > cols + 1)
            return false;
        const int targetRow = row - first, targetCol = col - 2;
        if (!target->LocationIsValid(targetRow, targetCol)) return false;
        // A cell carrying a flood-fill minimum or adjusted-cutoff mark loses both marks and has
        // its border reset, so typed values no longer look filled. The key still reaches the grid
        // because false is returned.
        if (target->GetFFMinInCell(targetRow, targetCol) || target->GetAdjCutoffInCell(targetRow, targetCol)) {
            target->SetCellHasNoFFMin(targetRow, targetCol);
            target->SetCellHasNoAdjCutoff(targetRow, targetCol);
            CObjectView::ResetCellBorder(this, row, col);
        }
        return false;
    }
    return false;
}

// ---- view ------------------------------------------------------------------------------------

CExhibitView::CExhibitView(QWidget* parent) : CObjectView(parent) {
    // The exhibit and tail-analysis command tables are registered as soon as the view exists.
    MapExhibitCommands();
    MapTailCommands();
}

CExhibitView::~CExhibitView() {
    // The period objects, the SDF copies and the helper's results are owned
    // here and go with the view. An analysis this view handed to the tail
    // program is let go with it; another view's stays open.
    ReleaseTailFactorServer();
    // The planned rows hold pointers into kernel objects; they are dropped with the view.
    m_layout.rows.clear();
}

// True when the view settings' fileMode is 1; the flood-fill commands and the ultimates commands
// branch on it.
bool CExhibitView::FileMode() const { return qs::views::Settings().fileMode == 1; }

// 0 without a project; otherwise the project's "show selections" switch.
int CExhibitView::ShowSDF() const {
    int on = 0;
    if (CProject* project = GetProject()) project->GetExhibitShowSDF(on);
    return on;
}

// The object id with the view's layer set into it; the flood-fill rule maps and FloodFillSDF are
// keyed by it.
QSID CExhibitView::IdWithLayer() const {
    QSID id = m_lObjectID;
    SetIDLayer(id, m_nLayer);
    return id;
}

bool CExhibitView::GetStatisticsShown() const { return m_pExhibit != nullptr && m_pExhibit->HasStatistics(); }

// Each beep is counted in m_nBeeps before it sounds.
void CExhibitView::Beep() {
    ++m_nBeeps;
    QApplication::beep();
}

// Any failing step returns -1 and the view is not created. The object must be an exhibit; the grid
// is built, fonts applied, the helper given the project, then the layout and its values are made.
int CExhibitView::OnCreate() {
    if (CObjectView::OnCreate() != 0) return -1;
    m_pExhibit = dynamic_cast<CExhibit*>(m_pObject);
    if (m_pExhibit == nullptr) return -1;
    m_pGrid = new CExhibitGrid(this);
    if (!CreateSS(m_pGrid)) return -1;
    // User-made exhibits get their own frame icon, decided from the object id's kind.
    SetFrameIcon(qs::views::IsUserObjectKind(GetIDDOType(m_lObjectID)) ? qs::views::kIconUserExhibit
                                                                       : qs::views::kIconExhibit);
    // Fonts go on before the layout; OnInitialUpdate relies on this order so it need not reapply
    // them.
    SetFonts(nullptr);
    m_helper.SetProject(GetProject());
    // Format plans and styles the rows, then UpdateData(FALSE) fills their values.
    if (!OnFormat(nullptr) || !OnUpdateData(FALSE)) return -1;
    return 0;
}

void CExhibitView::OnInitialUpdate() {
    // The fonts were applied before the layout at creation; applying them
    // again here would wipe the struck-out excluded factors and the
    // underlined selections that the layout has drawn since.
    if (m_pSS != nullptr) m_pSS->setGeometry(0, 0, width(), height());
    CObjectView::OnInitialUpdate();
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return;
    // The cursor starts on the first factor (1, 2), or on the first Selected row when selections
    // are shown and laid out.
    int row = 1, col = 2;
    if (ShowSDF() && m_pExhibit != nullptr && m_pExhibit->HasSDF() && m_layout.firstSelectedRow > 0) row = m_layout.firstSelectedRow;
    ctrl->SetSelection(row, col, row, col);
    ctrl->SetActiveCell(row, col);
    ctrl->ShowCell(row, col);
    // The layer's text colour, read by ApplyStyle and StrikeCells.
    m_layerColour = GetColorForTextBasedOnLayer(m_nLayer);
}

void CExhibitView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    CObjectView::OnUpdate(pSender, lHint, pHint);
    // The interpolation-values hint can change how many rows exist, so the layout is redone before
    // the values are reloaded.
    if (lHint == HINT_INTERPOLATION_VALUES && OnFormat(nullptr)) OnUpdateData(FALSE);
}

// ---- the row plan -------------------------------------------------------------------------------

struct CExhibitView::PlanOptions {
    // Project switches copied once per plan; showCum and showRatio only matter when selections are
    // shown.
    int showSDF = 0, showHist = 0, showCum = 0, showRatio = 0;
    // Hand lines under the selections ("Selected:", "Interpolated:").
    bool blankCounts = false;
    // One source for the long or abbreviated statistic and curve names: the
    // statistics' "Abbreviate Labels" option.
    int abbreviate = 0;
    // The short labels of the selection and interpolated rows.
    int interpAbbrev = 0;
};

// Reads every switch PlanRows needs. The statistics definitions are read only to get the
// abbreviate flag; the definitions and the exclude flag are dropped.
CExhibitView::PlanOptions CExhibitView::ReadPlanOptions(CProject& project, CExhibit& exhibit) {
    PlanOptions options;
    int showBlank = 0;
    project.GetExhibitShowSDF(options.showSDF);
    project.GetExhibitShowSelHist(options.showHist);
    project.GetExhibitShowCumSDF(options.showCum);
    project.GetExhibitShowRatioSDF(options.showRatio);
    project.GetExhibitShowBlankSDF(showBlank);
    std::vector<CStatistics::Record> defs;
    int excludePrior = 0;
    project.GetStatsDefs(defs, excludePrior, options.abbreviate);
    options.interpAbbrev = project.GetInterpolateAbbrevFlag();
    // Hand lines are drawn only when the exhibit also has selections.
    options.blankCounts = showBlank && exhibit.HasSDF();
    return options;
}

void CExhibitView::SetKernelLink(CFormula* object) {
    CObjectView::SetKernelLink(object);
    // The exhibit and the rows laid out from it point into the object: a
    // window that leaves it (its document or project going first) keeps
    // none of them; a new object is laid out again before it is shown.
    if (object == nullptr || object != static_cast<CFormula*>(m_pExhibit)) {
        // The old layout is discarded whole, so no planned row keeps a pointer into the object
        // left behind.
        m_pExhibit = nullptr;
        m_layout = Layout{};
    }
}

// Returns false, with an empty layout, when there is no exhibit, no project or no factor triangle.
// Each Plan step advances the cursor, so rows come out in the order called; interpolation runs
// only when the Selected block is laid out.
bool CExhibitView::PlanRows() {
    CProject* project = GetProject();
    m_pExhibit = dynamic_cast<CExhibit*>(m_pObject);
    m_layout = Layout{};
    if (m_pExhibit == nullptr || project == nullptr) return false;
    // Without a factor triangle nothing can be laid out.
    if (m_pExhibit->GetFactorTriangle(m_layout.factors) != qsk::kOk || m_layout.factors == nullptr) return false;

    const PlanOptions options = ReadPlanOptions(*project, *m_pExhibit);
    FindShownObjects(options);
    PlanCursor at = PlanTriangle();
    PlanStatistics(at, options);
    if (m_layout.hasDFList) PlanObjectRows(at, m_layout.dfs, RowKind::FactorSet);
    if (m_layout.hasSelHistList) PlanObjectRows(at, m_layout.selHist, RowKind::SelHist);
    PlanTailCurves(at, options);
    PlanSelected(at, options);
    if (m_layout.sdf != nullptr) {
        Interpolate();
        // The notes of extrapolated ages reach the status line.
        ShowFootnoteStatus();
        if (m_layout.interpolated) PlanInterpolated(at, options);
    }
    // The cursor already stands on or after each planned row; this keeps lastRow covering the
    // highest one.
    for (const PlannedRow& row : m_layout.rows) at.row = std::max(at.row, row.row);
    // lastRow is at least the triangle's row count, even when nothing is planned below it.
    m_layout.lastRow = std::max(at.row, m_layout.triangleRows);
    // Column 1 holds the labels, so values fill columns 2 .. maxCols + 1.
    m_layout.maxCol = at.maxCols + 1;
    return true;
}

// Appends one planned row; the row's kind decides whether its values use the factors' number
// format.
void CExhibitView::AddRow(int gridRow, RowKind kind, const QString& label, CDataObject* object, int objectRow) {
    PlannedRow row;
    row.row = gridRow;
    row.kind = kind;
    row.label = label;
    row.object = object;
    row.objectRow = objectRow;
    // Rows of factors read with the factors' precision, as the statistics
    // and the selections do.
    switch (kind) {
    case RowKind::FactorSet:
    case RowKind::SelHist:
    case RowKind::Tail:
    case RowKind::Selected:
    case RowKind::Cumulative:
    case RowKind::Ratio:
    case RowKind::SelectedInterp:
    case RowKind::CumulativeInterp:
    case RowKind::RatioInterp: row.factorFormat = true; break;
    default: break;
    }
    m_layout.rows.push_back(row);
}

// The statistics, factor sets, selection history, tail analysis and the
// selections the switches show; a printed pass leaves out selections that
// hold nothing.
void CExhibitView::FindShownObjects(const PlanOptions& options) {
    // Fills the layout's object pointers and the flags that say which optional rows exist; a
    // pointer left null means that block is not planned.
    CProject* project = GetProject();
    Layout& l = m_layout;
    if (m_pExhibit->HasStatistics()) {
        m_pExhibit->GetStatistics(l.statistics);
        m_pExhibit->GetOutliersObject(l.outliers);
    }
    // Factor sets are shown only when the exhibit has some and fetching them gives a non-empty
    // list.
    l.hasDFList = m_pExhibit->HasDFs() && m_pExhibit->GetDFs(l.dfs) == qsk::kOk && !l.dfs.empty();
    l.hasSelHistList = options.showHist && m_pExhibit->HasSelHist() && m_pExhibit->GetSelHist(l.selHist) == qsk::kOk &&
                       !l.selHist.empty();
    // A count of 0 keeps the whole history; otherwise only the first `count` entries stay, so 10
    // entries with a count of 3 show 3.
    if (l.hasSelHistList) {
        unsigned short count = 0;
        project->GetExhibitViewSelHistCount(count);
        if (count > 0 && l.selHist.size() > count) l.selHist.resize(count);
    }
    // While printing, a selections object that is not initialised counts as absent.
    const auto usable = [this](CDataObject* d) { return d != nullptr && (!m_bPrinting || d->IsInitialized()); };
    // The tail analysis is fetched only with the Selected block, so tail curves appear only when
    // selections are shown.
    if (options.showSDF && m_pExhibit->HasSDF() && m_pExhibit->GetSDFObject(l.sdf) == qsk::kOk && usable(l.sdf)) {
        m_pExhibit->GetCRXObject(l.crx);
    } else {
        l.sdf = nullptr;
    }
    // Interpolated selections need the same show switch and must exist on the exhibit.
    if (!(options.showSDF && m_pExhibit->HasInterpolateSDF() &&
          m_pExhibit->GetInterpolateSDFObject(l.interpSDF) == qsk::kOk && usable(l.interpSDF)))
        l.interpSDF = nullptr;
    // Cumulative and ratio rows need the Selected block; their interpolated counterparts also need
    // the interpolated selections.
    if (options.showCum && l.sdf != nullptr) {
        m_pExhibit->GetCumSDFObject(l.cumSDF);
        if (l.interpSDF != nullptr) m_pExhibit->GetInterpolateCumSDFObject(l.interpCumSDF);
    }
    if (options.showRatio && l.sdf != nullptr) {
        m_pExhibit->GetRatioSDFObject(l.ratioSDF);
        if (l.interpSDF != nullptr) m_pExhibit->GetInterpolateRatioSDFObject(l.interpRatioSDF);
    }
}

// The factor triangle takes the first rows; a developed triangle's newest row
// of a single column has nothing to show. One blank row follows it.
CExhibitView::PlanCursor CExhibitView::PlanTriangle() {
    // Returns a cursor standing on the blank row under the triangle, with the triangle's width as
    // the widest so far.
    std::uint16_t rows = 0, cols = 0;
    m_layout.factors->GetMaxRowsCols(rows, cols);
    if (m_layout.factors->IsDeveloped() && rows > 0) {
        std::uint16_t n = 0;
        // Example: a developed triangle of 10 rows whose last row has one column shows 9 rows.
        if (m_layout.factors->GetNumColsInRow(rows - 1, n) == qsk::kOk && n == 1) --rows;
    }
    m_layout.triangleRows = rows;
    m_layout.triangleCols = cols;
    // Each later plan step increments the row before placing one, so rows + 1 stays blank.
    return PlanCursor{rows + 1, cols};
}

// Each statistic: a row with its name, then a row per titled row of values;
// an untitled row's values stand on the row last used. Trend and curve
// statistics show their values in the default format, except their
// intercept and projection rows.
void CExhibitView::PlanStatistics(PlanCursor& at, const PlanOptions& options) {
    // Nothing is planned when statistics are not shown.
    CStatistics* statistics = m_layout.statistics;
    if (statistics == nullptr) return;
    unsigned short numStats = 0, statCols = 0;
    statistics->GetNumStats(numStats);
    statistics->GetMaxCols(statCols);
    // The statistics can be wider than the triangle; maxCols keeps the widest.
    at.maxCols = std::max<int>(at.maxCols, statCols);
    for (unsigned short s = 0; s < numStats; ++s) {
        std::string name;
        statistics->GetStatName(s, name, options.abbreviate);
        const bool trend = statistics->IsStatLTrend(s) || statistics->IsStatExpCurve(s);
        PlannedRow nameRow;
        // The name row takes the next row, the first statistic landing right after the blank row.
        nameRow.row = ++at.row;
        nameRow.kind = RowKind::StatName;
        // Names wrap at 3 words when abbreviated and 7 otherwise.
        nameRow.label = Wrap(QString::fromStdString(name), options.abbreviate ? 3 : 7);
        nameRow.style = kStyleLabel;
        nameRow.factorFormat = !trend;
        nameRow.stat = s;
        m_layout.rows.push_back(nameRow);
        unsigned short statRows = 0;
        statistics->GetNumRows(s, statRows);
        bool lastFormat = nameRow.factorFormat;
        for (unsigned short i = 0; i < statRows; ++i) {
            std::string title;
            statistics->GetRowTitle(s, i, title);
            PlannedRow row;
            row.kind = RowKind::StatRow;
            row.stat = s;
            row.statRow = i;
            row.style = kStyleTitle;
            // Only a titled row advances the cursor.
            if (!title.empty()) {
                const QString t = QString::fromStdString(title);
                row.row = ++at.row;
                row.label = Wrap(t, 3);
                // For trends and curves only the intercept and projection rows take the factors'
                // format; slope and R squared read as "General".
                row.factorFormat = !trend || StartsWithNoCase(t, "Y Int") || StartsWithNoCase(t, "Proje");
                lastFormat = row.factorFormat;
            } else {
                // An untitled row shares the grid row of the last titled one; UpdateData writes
                // its values afterwards, so the cells it fills replace the earlier ones.
                row.row = at.row;
                // Shares the format of the row it stands on.
                row.factorFormat = lastFormat;
            }
            m_layout.rows.push_back(row);
        }
    }
}

// A blank row, then a row per object labelled with its name.
void CExhibitView::PlanObjectRows(PlanCursor& at, const std::vector<CDataObject*>& list, RowKind kind) {
    // One blank row before the list.
    at.row += 1;
    // Each object's name, wrapped at 3 words, labels its row.
    for (CDataObject* d : list) AddRow(++at.row, kind, Wrap(QString::fromStdString(d->GetIDName(-1)), 3), d);
}

// A blank row, then a row per curve the tail analysis has enabled, from the
// analysis's curve rows made for this pass.
void CExhibitView::PlanTailCurves(PlanCursor& at, const PlanOptions& options) {
    // Nothing is planned without a tail analysis.
    CTailFactorAnalysis* crx = m_layout.crx;
    if (crx == nullptr) return;
    // The layout holds the curve rows for this pass; the Tail rows point into them.
    m_layout.crxRows = crx->GetCRXDO();
    // An analysis made before the exhibit grew a development column has a
    // point fewer: its tail still stands under the exhibit's tail column.
    std::uint16_t fr = 0, fc = 0, cr = 0, cc = 0;
    m_layout.factors->GetMaxRowsCols(fr, fc);
    m_layout.crxRows->GetMaxRowsCols(cr, cc);
    // Example: a 10-column analysis under an 11-column triangle: columns 0..8 stay where they are,
    // the tail value in column 9 moves to column 10, and column 9 is left blank.
    if (cc > 0 && fc > cc) {
        auto fitted = std::make_unique<CDataObject>();
        fitted->SetShape(cr, fc, CDataObject::VT_TRIANGLE);
        std::vector<double> values(static_cast<std::size_t>(cr) * fc, 0.0);
        std::vector<std::uint8_t> flags(values.size(), CDataObject::CF_BLANK);
        for (int r = 0; r < cr; ++r)
            for (int c = 0; c < cc; ++c) {
                double v = 0;
                std::uint8_t f = 0;
                m_layout.crxRows->GetAt(r, c, v, f);
                // Only the last analysis column moves, to the triangle's last column.
                const int to = c + 1 == cc ? fc - 1 : c;
                values[static_cast<std::size_t>(r) * fc + to] = v;
                flags[static_cast<std::size_t>(r) * fc + to] = f;
            }
        fitted->SetAllCells(values, flags, 0);
        fitted->SetIDLongName(m_layout.crxRows->GetIDLongName());
        fitted->SetIDShortName(m_layout.crxRows->GetIDShortName());
        fitted->SetInitialized(true);
        // The widened copy replaces the analysis's rows, and the Tail rows point at it.
        m_layout.crxRows = std::move(fitted);
    }
    at.row += 1;
    // Only enabled curves get a row; the curve index is the row read from the curve rows object.
    for (int curve = 0; curve < 3; ++curve) {
        if (!crx->IsCurveEnabled(curve)) continue;
        AddRow(++at.row, RowKind::Tail, QString::fromStdString(crx->GetCurveName(curve, options.abbreviate)),
               m_layout.crxRows.get(), curve);
    }
}

// The hand line, the Selected block (one row per selection row, the first
// labelled) and its cumulative and ratio-to-ultimate rows.
void CExhibitView::PlanSelected(PlanCursor& at, const PlanOptions& options) {
    Layout& l = m_layout;
    if (options.blankCounts) {
        // The hand line sits one blank row below the previous block and carries only the label and
        // dashes.
        at.row += 2;
        AddRow(at.row, RowKind::HandSelected, QStringLiteral("Selected:"), nullptr);
    }
    // No selections object: no block, and firstSelectedRow keeps its reset value, which every user
    // tests with > 0.
    if (l.sdf == nullptr) return;
    at.row += 1;
    l.sdf->GetMaxRowsCols(l.selectedRows, l.selectedCols);
    at.maxCols = std::max<int>(at.maxCols, l.selectedCols);
    // RowKindOf, TargetOf, HandleKey and Drop find the block through this first row.
    l.firstSelectedRow = at.row + 1;
    // Only the first row is labelled; RowKindOf recognises the unlabelled rows by their position
    // in the block.
    for (int i = 0; i < l.selectedRows; ++i)
        AddRow(++at.row, RowKind::Selected, i == 0 ? QStringLiteral("Selected") : QString(), l.sdf, i);
    at.row += 1;
    if (l.cumSDF != nullptr) AddRow(++at.row, RowKind::Cumulative, QStringLiteral("Cumulative"), l.cumSDF);
    if (l.ratioSDF != nullptr)
        AddRow(++at.row, RowKind::Ratio,
               options.interpAbbrev ? QStringLiteral("Ratio to Ult") : QStringLiteral("Ratio to Ultimate"), l.ratioSDF);
    // A blank row follows the cumulative and ratio rows when either exists.
    if (l.cumSDF != nullptr || l.ratioSDF != nullptr) at.row += 1;
}

// Runs the interpolation helper on the selections when the project
// interpolates: the periods and the SDF copies it borrows are made anew for
// each pass.
void CExhibitView::Interpolate() {
    // Needs the project's interpolate switch and both period objects for the view's layer;
    // otherwise interpolated stays false and no interpolated block is planned.
    CProject* project = GetProject();
    Layout& l = m_layout;
    if (!project->GetInterpolateFlag()) return;
    CDataObject* current = nullptr;
    CDataObject* wanted = nullptr;
    project->GetCurrentPeriods(current, m_nLayer);
    // The layout takes the periods the project hands out and frees them when it is reset.
    l.currentPeriods.reset(current);
    project->GetInterpolatePeriods(wanted, m_nLayer);
    l.interpolatePeriods.reset(wanted);
    if (!l.currentPeriods || !l.interpolatePeriods) return;
    // The helper needs the selections, their cumulation and their ratio to ultimate, so two copies
    // of the selections are made and converted.
    l.cumCopy = std::make_unique<CDataObject>(*l.sdf);
    l.ratioCopy = std::make_unique<CDataObject>(*l.sdf);
    // Any failing step leaves interpolated false. The helper is given plain pointers to the copies
    // and periods the layout owns.
    l.interpolated = l.cumCopy->CumulateSDF() == qsk::kOk && l.ratioCopy->RatioSDF() == qsk::kOk &&
                     m_helper.SetInput(l.sdf, l.cumCopy.get(), l.ratioCopy.get(), l.sdf, l.currentPeriods.get(),
                                       l.interpolatePeriods.get()) &&
                     m_helper.Interpolate();
}

// The interpolated block: the interpolated ages, a row per interpolation
// selection, the hand line, then the Selected Interpolated block and its
// cumulative and ratio-to-ultimate rows.
void CExhibitView::PlanInterpolated(PlanCursor& at, const PlanOptions& options) {
    // Called only after a successful interpolation, so the periods and the helper's items exist.
    Layout& l = m_layout;
    const bool abbrev = options.interpAbbrev != 0;
    std::uint16_t ageRows = 0, ageCols = 0;
    l.interpolatePeriods->GetMaxRowsCols(ageRows, ageCols);
    at.maxCols = std::max<int>(at.maxCols, ageCols);
    at.row += 1;
    // The ages row reads the wanted periods; Drop, View Source and View Formula recognise it by
    // its label.
    AddRow(++at.row, RowKind::InterpAges, abbrev ? QStringLiteral("Interp Ages") : QStringLiteral("Interpolated Ages"),
           l.interpolatePeriods.get());
    at.row += 1;
    for (const auto& item : m_helper.GetItems()) {
        // A result row whose result object is null gets only its label; WriteObjectRow writes
        // nothing for it.
        AddRow(++at.row, RowKind::InterpResult, Wrap(item.label, 3), item.result.get());
        if (item.result) {
            std::uint16_t rr = 0, rc = 0;
            item.result->GetMaxRowsCols(rr, rc);
            at.maxCols = std::max<int>(at.maxCols, rc);
        }
    }
    if (options.blankCounts) {
        at.row += 2;
        AddRow(at.row, RowKind::HandInterpolated, QStringLiteral("Interpolated:"), nullptr);
    }
    at.row += 1;
    // Without interpolated selections the block ends after a blank row and selectedInterpRow keeps
    // its reset value.
    if (l.interpSDF == nullptr) return;
    l.interpSDF->GetMaxRowsCols(l.interpRows, l.interpCols);
    at.maxCols = std::max<int>(at.maxCols, l.interpCols);
    // RowKindOf, TargetOf and Drop find the interpolated block through this first row.
    l.selectedInterpRow = at.row + 1;
    for (int i = 0; i < l.interpRows; ++i)
        AddRow(++at.row, RowKind::SelectedInterp,
               i == 0 ? (abbrev ? QStringLiteral("Selected Interp") : QStringLiteral("Selected Interpolated")) : QString(),
               l.interpSDF, i);
    at.row += 1;
    if (l.interpCumSDF != nullptr)
        AddRow(++at.row, RowKind::CumulativeInterp,
               abbrev ? QStringLiteral("Cumulative") : QStringLiteral("Cumulative Interpolated"), l.interpCumSDF);
    if (l.interpRatioSDF != nullptr)
        AddRow(++at.row, RowKind::RatioInterp,
               abbrev ? QStringLiteral("Ratio to Ult") : QStringLiteral("Ratio to Ultimate Interpolated"),
               l.interpRatioSDF);
}

// ---- layout ---------------------------------------------------------------------------------------

void CExhibitView::ApplyStyle(int r1, int c1, int r2, int c2, int style) {
    // The layer and selected styles use the headings font; every other style uses the data font.
    // The selected style is underlined in colour 0; the others take the font's underline and the
    // layer colour.
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr || project == nullptr || r2 < r1 || c2 < c1) return;
    CLOGFONT record;
    if (style == kStyleLayer || style == kStyleSelected) project->GetHeadingsFont(record);
    else project->GetDataFont(record);
    QsLogFont lf{};
    record.GetLogFont(&lf);
    // The face name is read up to its first null or the array's end, whichever comes first.
    const QString face = QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
    std::uint32_t colour = m_layerColour;
    bool underline = lf.lfUnderline != 0;
    if (style == kStyleSelected) {
        underline = true;
        colour = 0;
    }
    ctrl->SetSelection(r1, c1, r2, c2);
    // The size passed is lfHeight divided by 10; weights above 400 are set bold.
    ctrl->SetFont(face, lf.lfHeight / 10, lf.lfWeight > 400, lf.lfItalic != 0, underline, lf.lfStrikeOut != 0,
                  ColorFromRef(colour));
}

// The data font with only the strike-out set by the caller: true draws excluded factors struck
// out, false restores a plain cell.
void CExhibitView::StrikeCells(int r1, int c1, int r2, int c2, bool strike) {
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr || project == nullptr || r2 < r1 || c2 < c1) return;
    CLOGFONT record;
    project->GetDataFont(record);
    QsLogFont lf{};
    record.GetLogFont(&lf);
    const QString face = QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
    ctrl->SetSelection(r1, c1, r2, c2);
    ctrl->SetFont(face, lf.lfHeight / 10, lf.lfWeight > 400, lf.lfItalic != 0, lf.lfUnderline != 0, strike,
                  ColorFromRef(m_layerColour));
}

// Lays the grid out from a fresh plan; values are written by UpdateData.
BOOL CExhibitView::Format(const CPageSetup*) {
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr || project == nullptr) return FALSE;
    m_layerColour = GetColorForTextBasedOnLayer(m_nLayer);
    // A failing plan still returns TRUE, so creation goes on with an empty grid.
    if (!PlanRows()) return TRUE;  // nothing to lay out; the grid stays empty
    const auto& settings = qs::views::Settings();
    const int rows = m_layout.triangleRows, cols = m_layout.triangleCols;
    const int lastRow = m_layout.lastRow, maxCol = m_layout.maxCol;
    // One column past the last used one serves to measure the widest label, then is cleared and
    // cut off.
    const int scratch = maxCol + 1;
    ctrl->SetMaxRow(std::max(lastRow, 1));
    ctrl->SetMaxCol(scratch);

    // Labels in column 1 are cleared; value columns are cleared in UpdateData.
    ctrl->ClearRange(1, 1, kMaxGridRows, 1, SSC_All);
    // The whole sheet first gets the background pattern, right alignment, no number format and the
    // sheet style; later steps override parts of it.
    ctrl->SetSelection(1, 1, kMaxGridRows, kMaxGridCols);
    ctrl->SetPattern(settings.pattern, ColorFromRef(settings.patternFg), ColorFromRef(settings.patternBg));
    ctrl->SetAlignment(SSH_Right, false, SSV_Bottom, 0);
    ctrl->SetNumberFormat(QString());
    ApplyStyle(1, 1, kMaxGridRows, kMaxGridCols, kStyleSheet);

    // Triangle block.
    QSStringArray rowLabels, colLabels;
    std::string title;
    m_layout.factors->GetLabels(rowLabels, colLabels, title);
    // Triangle row labels are centred, and its factors use the factors' own number format.
    if (rows > 0) {
        ApplyStyle(1, 1, rows, 1, kStyleRowLabel);
        ctrl->SetSelection(1, 1, rows, 1);
        ctrl->SetAlignment(SSH_Center, false, SSV_Bottom, 0);
        ctrl->SetSelection(1, 2, rows, cols + 1);
        DataFormat(m_layout.factors);
    }
    const QString wrappedTitle = Wrap(QString::fromStdString(title), 3);
    // The title, wrapped at 3 words, heads the label column; its line count sets the heading row's
    // height below.
    ctrl->SetColHeadingText(1, wrappedTitle);
    for (int c = 0; c < cols; ++c)
        ctrl->SetColHeadingText(c + 2, c < int(colLabels.size()) ? QString::fromStdString(colLabels[c]) : QString());
    // Headings beyond the triangle's columns are set to a single space.
    for (int c = cols + 2; c <= maxCol; ++c) ctrl->SetColHeadingText(c, QStringLiteral(" "));
    for (int r = 0; r < rows; ++r)
        ctrl->SetText(r + 1, 1, r < int(rowLabels.size()) ? QString::fromStdString(rowLabels[r]) : QString());

    // The other rows: labels, formats, the editable blocks.
    QString widest;
    // The first candidate is the triangle row label with the most characters; the planned labels
    // are then compared with it by pixel width, line by line.
    for (int r = 0; r < rows && r < int(rowLabels.size()); ++r)
        if (rowLabels[r].size() > size_t(widest.size())) widest = QString::fromStdString(rowLabels[r]);
    const QFontMetrics metrics(font());
    int widestPx = metrics.horizontalAdvance(widest);
    for (const PlannedRow& row : m_layout.rows) {
        if (!row.label.isEmpty()) {
            ctrl->SetText(row.row, 1, row.label);
            ApplyStyle(row.row, 1, row.row, 1, row.style);
            // Wrapped labels are measured per line, since each line stands on its own within the
            // cell.
            for (const QString& line : row.label.split(QLatin1Char('\n'))) {
                const int px = metrics.horizontalAdvance(line);
                if (px > widestPx) {
                    widestPx = px;
                    widest = line;
                }
            }
        }
        // Each planned row's value cells get either the factors' format or "General".
        ctrl->SetSelection(row.row, 2, row.row, maxCol);
        if (row.factorFormat) DataFormat(m_layout.factors);
        else ctrl->SetNumberFormat(QStringLiteral("General"));
    }
    // Styles one editable block: white fill, borders removed, then a thin black outline with thin
    // light-grey inner lines. A block not laid out (first row 0 or less, or no rows or columns) is
    // skipped.
    const auto block = [&](int first, int nRows, int nCols, CDataObject* object) {
        if (first <= 0 || nRows <= 0 || nCols <= 0) return;
        ctrl->SetSelection(first, 2, first + nRows - 1, nCols + 1);
        // Selections stored without a format of their own read like the factors.
        const bool formatted = object->IsFixed() || object->IsCurrency() || object->IsPercent();
        // A selections object with a fixed, currency or percent format keeps its own format.
        DataFormat(formatted ? object : m_layout.factors);
        ctrl->SetPattern(0, QColor(Qt::white), QColor(Qt::white));
        ctrl->SetBorder(SSB_None, -1, -1, -1, -1, -1, Qt::black, Qt::black, Qt::black, Qt::black, Qt::black);
        Outline(ctrl, first, 2, first + nRows - 1, nCols + 1, SSB_Thin, 0, SSB_Thin, kLightGrey);
    };
    // The Selected block, then the Selected Interpolated block.
    block(m_layout.firstSelectedRow, m_layout.selectedRows, m_layout.selectedCols, m_layout.sdf);
    block(m_layout.selectedInterpRow, m_layout.interpRows, m_layout.interpCols, m_layout.interpSDF);

    // Column 1 takes the widest label line, measured once in a scratch cell.
    ctrl->SetText(1, scratch, widest);
    // The scratch cell gets the label style so its width matches the labels.
    ApplyStyle(1, scratch, 1, scratch, kStyleLabel);
    ctrl->FitColWidths(scratch, scratch);
    const int width = ctrl->GetColWidth(scratch);
    // The label column gets the fitted width plus a tenth: 200 becomes 220.
    ctrl->SetColWidth(1, 1, width + width / 10);
    ctrl->ClearRange(1, scratch, 1, scratch, SSC_All);
    // Clearing the scratch cell and lowering the column count hides the scratch column again.
    ctrl->SetMaxCol(maxCol);
    const int lines = 1 + int(wrappedTitle.count(QLatin1Char('\n')));
    // Heading height is one row per title line: a title wrapped to two lines gets twice row 1's
    // height.
    ctrl->SetHeadingRowHeight(lines * ctrl->GetRowHeight(1));
    // Labels below the triangle are right aligned with wrapping on, and row heights are fitted so
    // wrapped labels show whole.
    if (lastRow > rows) {
        ctrl->SetSelection(rows + 1, 1, lastRow, 1);
        ctrl->SetAlignment(SSH_Right, true, SSV_Bottom, 0);
        ctrl->FitRowHeights(rows + 1, lastRow);
    }
    // The value area ends right aligned without wrapping.
    ctrl->SetSelection(1, 2, std::max(lastRow, 1), maxCol);
    ctrl->SetAlignment(SSH_Right, false, SSV_Bottom, 0);
    return TRUE;
}

// ---- values -----------------------------------------------------------------------------------------

int CExhibitView::WriteObjectRow(int gridRow, CDataObject* object, int objectRow, int firstCol) {
    // Returns the object's column count, or 0 when nothing is written (null or uninitialised
    // object, or a row beyond its rows).
    if (object == nullptr || !object->IsInitialized()) return 0;
    std::uint16_t rows = 0, cols = 0;
    object->GetMaxRowsCols(rows, cols);
    if (objectRow >= rows) return 0;
    for (int c = 0; c < cols; ++c) {
        double value = 0.0;
        std::uint8_t flags = 0;
        if (!object->LocationIsValid(objectRow, c) || object->GetAt(objectRow, c, value, flags) != qsk::kOk) continue;
        // Target column c goes to grid column c + firstCol; invalid or unreadable cells are
        // skipped.
        WriteCell(m_pSS, gridRow, c + firstCol, value, flags);
    }
    return cols;
}

BOOL CExhibitView::UpdateData(BOOL bSave) {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return FALSE;
    // Saving reads back the whole block under the active cell, not only the edited cell.
    if (bSave) {
        int row = 0, col = 0;
        ctrl->GetActiveCell(row, col);
        const int kind = RowKindOf(row);
        CDataObject* target = TargetOf(kind);
        // For a row outside both blocks the target is null and nothing is read.
        const int first = kind == kKindSelected ? m_layout.firstSelectedRow : m_layout.selectedInterpRow;
        if (target == nullptr || first <= 0) return TRUE;
        std::uint16_t rows = 0, cols = 0;
        target->GetMaxRowsCols(rows, cols);
        const CProject* project = GetProject();
        BOOL ok = TRUE;
        // Recalculation is held off while storing, so the kernel recalculates once when it is
        // turned back on.
        target->SetRecalcOn(0);
        for (int r = 0; r < rows && ok; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (!target->LocationIsValid(r, c)) continue;
                QString text;
                ctrl->GetText(first + r, c + 2, text);
                // The text is parsed with the project's settings into a number, words or another
                // entry kind.
                const qs::views::CellEntry entry = qs::views::ReadCellEntry(text, project);
                // Words are no factor: the cell keeps its factor.
                if (entry.kind == qs::views::CellEntry::Kind::Words) continue;
                const QSSTATUS status = qs::views::StoreCellEntry(*target, r, c, entry);
                // A stored number is written back so the cell shows the stored value in the cell's
                // format.
                if (status == qsk::kOk && entry.kind == qs::views::CellEntry::Kind::Number)
                    ctrl->SetNumber(first + r, c + 2, entry.value);
                // The first refused cell stops both loops; cells stored before it stay stored.
                if (status != qsk::kOk) {
                    ReportError(QStringLiteral("Error: CProject::SetAt\n"));
                    ok = FALSE;
                    break;
                }
            }
        }
        target->SetRecalcOn(1);
        // Marked modified even after a failure, since earlier cells may have been written.
        MarkProjectModified();
        return ok;
    }

    UpdateCaption();
    // The plan is redone on every load, so the rows always match the current switches and objects.
    if (!PlanRows()) return TRUE;
    const int rows = m_layout.triangleRows;
    // Only values from column 2 on are cleared; the labels and styles Format set stay.
    ctrl->ClearRange(1, 2, kMaxGridRows, kMaxGridCols, SSC_Values);
    std::vector<std::pair<int, int>> staleMarks;
    for (int r = 0; r < rows; ++r) {
        std::uint16_t n = 0;
        // Each triangle row is read only as far as its own column count.
        if (m_layout.factors->GetNumColsInRow(std::uint16_t(r), n) != qsk::kOk) continue;
        for (int c = 0; c < n; ++c) {
            double value = 0.0;
            std::uint8_t flags = 0;
            if (m_layout.factors->GetAt(r, c, value, flags) != qsk::kOk) continue;
            WriteCell(m_pSS, r + 1, c + 2, value, flags);
            if (m_layout.outliers == nullptr || !m_layout.outliers->LocationIsValid(r, c)) continue;
            if (HoldsValue(m_layout.outliers, r, c)) {
                // A mark on a cell without a value is collected for removal and its strike undone;
                // a mark on a value strikes the factor out.
                if (!(flags & CDataObject::CF_VALUE)) {
                    staleMarks.emplace_back(r, c);
                    StrikeCells(r + 1, c + 2, r + 1, c + 2, false);
                } else {
                    StrikeCells(r + 1, c + 2, r + 1, c + 2, true);
                }
            }
        }
    }
    for (const PlannedRow& row : m_layout.rows) {
        switch (row.kind) {
        case RowKind::StatName:
        case RowKind::StatRow: {
            // Name rows carry no values; only cells whose statistic flag is 0 are written, so
            // missing statistics stay empty.
            if (m_layout.statistics == nullptr || row.statRow < 0) break;
            unsigned short statCols = 0;
            m_layout.statistics->GetMaxCols(statCols);
            for (unsigned short c = 0; c < statCols; ++c) {
                double value = 0.0;
                char flag = 0;
                if (m_layout.statistics->GetAt(row.stat, row.statRow, c, value, flag) == 0 && flag == 0)
                    ctrl->SetNumber(row.row, c + 2, value);
            }
            break;
        }
        case RowKind::HandSelected:
            // The hand line spans the triangle's columns; the interpolated one spans the
            // interpolated ages' columns.
            for (int c = 0; c < m_layout.triangleCols; ++c) ctrl->SetText(row.row, c + 2, QString::fromLatin1(kHandLine));
            break;
        case RowKind::HandInterpolated: {
            std::uint16_t ageRows = 0, ageCols = 0;
            if (m_layout.interpolatePeriods) m_layout.interpolatePeriods->GetMaxRowsCols(ageRows, ageCols);
            for (int c = 0; c < ageCols; ++c) ctrl->SetText(row.row, c + 2, QString::fromLatin1(kHandLine));
            break;
        }
        // Every other kind writes its object's row starting at grid column 2.
        default: WriteObjectRow(row.row, row.object, row.objectRow); break;
        }
    }
    // Columns are fitted to values over the whole used width, at least column 2.
    ctrl->FitColWidths(2, std::max(2, m_layout.maxCol));
    // An age heading ("108-120", "120-Ult") is often wider than its factors.
    ctrl->WidenColsToHeadings(2, std::max(2, m_layout.maxCol));
    // A mark on a factor that no longer exists goes; the kernel then
    // recalculates and the view hears of it.
    if (!staleMarks.empty()) {
        m_layout.outliers->SetRecalcOn(0);
        // All stale marks are blanked together before recalculation is turned back on.
        for (const auto& [r, c] : staleMarks) m_layout.outliers->SetCellBlank(r, c, 1);
        m_layout.outliers->SetRecalcOn(1);
    }
    return TRUE;
}

QStringList CExhibitView::StatusNotes() const {
    // The base notes come first.
    QStringList notes = CObjectView::StatusNotes();
    // Without interpolation there are no result notes to add.
    if (!m_layout.interpolated) return notes;
    // Every result row shares the interpolated ages: each age's note once.
    for (const auto& item : m_helper.GetItems()) {
        if (!item.result) continue;
        for (const auto& [key, note] : item.result->GetNotes()) {
            const QString text = QString::fromStdString(note);
            if (!notes.contains(text)) notes << text;
        }
    }
    return notes;
}

// ---- row kinds and targets ----------------------------------------------------------------------------

int CExhibitView::RowKindOf(int row) const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || row < 1) return kKindNone;
    QString text;
    ctrl->GetText(row, 1, text);
    text = text.trimmed();
    // Rows of a block below its first row carry no label: they belong to the block.
    const auto inBlock = [row](int first, int n) { return first > 0 && row >= first && row < first + std::max(n, 1); };
    if (text.compare(QStringLiteral("Selected"), Qt::CaseInsensitive) == 0 ||
        text.compare(QStringLiteral("Sel"), Qt::CaseInsensitive) == 0 ||
        (text.isEmpty() && inBlock(m_layout.firstSelectedRow, m_layout.selectedRows)))
        return ShowSDF() ? kKindSelected : kKindNone;
    if (text.compare(QStringLiteral("Selected Interpolated"), Qt::CaseInsensitive) == 0 ||
        text.compare(QStringLiteral("Selected Interp"), Qt::CaseInsensitive) == 0 ||
        (text.isEmpty() && inBlock(m_layout.selectedInterpRow, m_layout.interpRows))) {
        CProject* project = GetProject();
        return project != nullptr && project->GetInterpolateFlag() ? kKindInterpolated : kKindNone;
    }
    return kKindNone;
}

// Returns the object typing writes to, or null when the kind's block is switched off or missing on
// the exhibit.
CDataObject* CExhibitView::TargetOf(int kind) const {
    if (m_pExhibit == nullptr) return nullptr;
    if (kind == kKindSelected) return ShowSDF() && m_pExhibit->HasSDF() ? m_layout.sdf : nullptr;
    if (kind == kKindInterpolated) {
        CProject* project = GetProject();
        return project != nullptr && project->GetInterpolateFlag() && m_pExhibit->HasInterpolateSDF() ? m_layout.interpSDF
                                                                                                       : nullptr;
    }
    return nullptr;
}

// Maps a grid cell into the target: with the block's first row at 30, grid (31, 5) becomes target
// (1, 3). False for cells above or left of the block or outside the target's valid locations.
bool CExhibitView::TargetCell(int row, int col, int& kind, int& targetRow, int& targetCol) const {
    kind = RowKindOf(row);
    CDataObject* target = TargetOf(kind);
    const int first = kind == kKindSelected ? m_layout.firstSelectedRow : m_layout.selectedInterpRow;
    if (target == nullptr || first <= 0) return false;
    targetRow = row - first;
    targetCol = col - 2;
    return targetRow >= 0 && targetCol >= 0 && target->LocationIsValid(targetRow, targetCol);
}

bool CExhibitView::IsValidTargetCell(int row, int col) const {
    int kind = 0, tr = 0, tc = 0;
    return TargetCell(row, col, kind, tr, tc);
}

// Triangle cells count only while statistics are shown; grid (r, c) is factor (r - 1, c - 2).
bool CExhibitView::IsValidTriangleCell(int row, int col) const {
    return m_pExhibit != nullptr && m_pExhibit->HasStatistics() && m_layout.factors != nullptr && row >= 1 &&
           row <= m_layout.triangleRows && col >= 2 && m_layout.factors->LocationIsValid(row - 1, col - 2);
}

// The active row picks the target; every selected range must then reach at least one of its valid
// cells.
BOOL CExhibitView::IsEditable() const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return FALSE;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    const int kind = RowKindOf(row);
    if (TargetOf(kind) == nullptr) return FALSE;
    // Each range must reach a cell that takes values; a whole row chosen by
    // its heading reaches the selection's factors however many they are.
    for (const qs::ss::Range& range : ctrl->Selection()) {
        // A bound below 1 means the range runs on to the sheet's end, as a whole row or column
        // chosen by its heading does; columns start at 2, past the labels.
        const int row1 = std::max(range.row1, 1), row2 = range.row2 < 1 ? ctrl->MaxRow() : range.row2;
        const int col1 = std::max(range.col1, 2), col2 = range.col2 < 1 ? ctrl->MaxCol() : range.col2;
        bool reaches = false;
        // Only the range's first column is tested in each row.
        for (int r = row1; r <= std::min(row2, ctrl->MaxRow()) && !reaches && col1 <= col2; ++r)
            reaches = IsValidTargetCell(r, col1);
        if (!reaches) return FALSE;
    }
    return TRUE;
}

// 0 when the kind has no target.
int CExhibitView::MaxSelectedCols(int kind) const {
    CDataObject* target = TargetOf(kind);
    std::uint16_t rows = 0, cols = 0;
    if (target != nullptr) target->GetMaxRowsCols(rows, cols);
    return cols;
}

// ---- typing ---------------------------------------------------------------------------------------------

BOOL CExhibitView::SetAt(int row, int col, const QString& text, double value, CFormula*) {
    int kind = 0, targetRow = 0, targetCol = 0;
    // Only cells inside a target's valid locations accept a value.
    if (!TargetCell(row, col, kind, targetRow, targetCol)) return FALSE;
    CDataObject* target = TargetOf(kind);
    // A value the user puts in replaces whatever a flood fill marked there.
    target->SetCellHasNoFFMin(targetRow, targetCol);
    target->SetCellHasNoAdjCutoff(targetRow, targetCol);
    // The base SetAt takes 1-based positions, so target (0, 3) is passed as (1, 4).
    const BOOL stored = CObjectView::SetAt(targetRow + 1, targetCol + 1, text, value, target);
    if (stored) MarkProjectModified();
    return stored;
}

// The selections belong to the exhibit, not to the project, so writing them
// does not tell the project it changed: the view does, or closing the project
// would drop the user's factors without asking to save them.
void CExhibitView::MarkProjectModified() {
    // Nothing happens without a project.
    if (CProject* project = GetProject()) project->SetModifiedFlag(true);
}

// ---- drop (double click) -------------------------------------------------------------------------------

void CExhibitView::ClearTargetFlags(CDataObject* target, int targetCol, bool outline) {
    // Only the target's first row is examined. When a mark was cleared and an outline is wanted,
    // the current selection gets a light-grey outline so the cell no longer looks filled.
    bool cleared = false;
    if (target->GetFFMinInCell(0, targetCol)) {
        target->SetCellHasNoFFMin(0, targetCol);
        cleared = true;
    }
    if (target->GetAdjCutoffInCell(0, targetCol)) {
        target->SetCellHasNoAdjCutoff(0, targetCol);
        cleared = true;
    }
    if (cleared && outline)
        if (SpreadsheetControl* ctrl = GetCtrl()) {
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (ctrl->GetSelection(0, r1, c1, r2, c2) == SS_OK)
                Outline(ctrl, r1, c1, r2, c2, SSB_Thin, kLightGrey, -1, kLightGrey);
        }
}

// Copies one shown value into row 0 of the target at the same column: double-clicking (5, 4)
// writes target (0, 2). Empty or not-available text is not dropped.
bool CExhibitView::DropCell(int kind, int row, int col) {
    SpreadsheetControl* ctrl = GetCtrl();
    CDataObject* target = TargetOf(kind);
    if (ctrl == nullptr || target == nullptr) return false;
    QString text;
    ctrl->GetText(row, col, text);
    text = text.trimmed();
    if (text.isEmpty() || qs::views::IsNotAvailableText(text)) return false;
    const int targetCol = col - 2;
    if (!target->LocationIsValid(0, targetCol)) return false;
    BeginWaitCursor();
    ClearTargetFlags(target, targetCol, true);
    double value = 0.0;
    // The value is read as a number from the grid, not parsed from the text.
    ctrl->GetNumber(row, col, value);
    const QSSTATUS status = target->SetAt(0, targetCol, value, 1);
    EndWaitCursor();
    if (status != qsk::kOk) {
        ReportError(QStringLiteral("Error: SDF::SetAt\n"));
        return false;
    }
    MarkProjectModified();
    return true;
}

QString CExhibitView::DroppedRowName(int row) const {
    // Returns the simplified label of the row, or an empty string without a grid.
    SpreadsheetControl* ctrl = GetCtrl();
    QString label;
    if (ctrl == nullptr) return label;
    ctrl->GetText(row, 1, label);
    label = label.simplified();
    // The rows of a trend's or a curve's fit share their labels ("Projected"
    // under "Linear Trend:" and under "Exponential Curve:"): such a row is
    // named with the heading of its block.
    const auto isFitRow = [](const QString& text) {
        for (const char* fit : {"Slope", "Slope %", "Y Intercept", "R squared", "Projected"})
            if (text.compare(QLatin1String(fit), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (!isFitRow(label)) return label;
    for (int r = row - 1; r >= 1; --r) {
        QString above;
        ctrl->GetText(r, 1, above);
        above = above.simplified();
        if (above.endsWith(QLatin1Char(':'))) return above + QLatin1Char(' ') + label;
        if (!isFitRow(above)) break;
    }
    return label;
}

// Writes every column of the shown row into row 0 of the target, then tells the user of blanked
// ages and a changed tail. Returns false when the target is missing or a store is refused.
bool CExhibitView::DropRow(int kind, int row) {
    SpreadsheetControl* ctrl = GetCtrl();
    CDataObject* target = TargetOf(kind);
    if (ctrl == nullptr || target == nullptr) return false;
    const int cols = MaxSelectedCols(kind);
    // What the drop leaves blank and what it does to the tail is said
    // afterwards: a statistic that cannot give every age would otherwise
    // blank selections (and every age-to-ultimate factor through them)
    // without a word.
    const int blockRow = kind == kKindInterpolated ? m_layout.selectedInterpRow : m_layout.firstSelectedRow;
    QString tailBefore;
    // The text in the block's last column, the tail, read before and after to see whether the drop
    // changed it.
    if (blockRow > 0 && cols > 0) ctrl->GetText(blockRow, cols + 1, tailBefore);
    QStringList blanked;
    QString tailAfter;
    BeginWaitCursor();
    target->SetRecalcOn(0);
    bool ok = true;
    for (int i = 0; i < cols && ok; ++i) {
        // A filled cell loses both marks and its outline is redrawn before the new value goes in.
        if (target->GetFFMinInCell(0, i)) ClearTargetFlags(target, i, true);
        QString text;
        ctrl->GetText(row, i + 2, text);
        text = text.trimmed();
        double value = 0.0;
        QSSTATUS status = qsk::kOk;
        const char* error = "Error: SDF::SetAt\n";
        // Not-available text is stored as not available, not as a number.
        if (qs::views::IsNotAvailableText(text)) {
            status = target->SetCellNotAvail(0, i);
        } else if (text.isEmpty() && i == cols - 1) {
            // A row without a tail gives no tail: it is stored as what is
            // used, 1 (a 0 would count as 1 and read as "0.000").
            status = target->SetAt(0, i, 1.0, 1);
        } else if (text.isEmpty()) {
            // The empty age is blanked and its column heading kept for the message.
            status = target->SetCellBlank(0, i, 1);
            error = "Error: SDF::SetCellBlank\n";
            blanked << ctrl->ColHeadingText(i + 2).simplified();
        } else {
            ctrl->GetNumber(row, i + 2, value);
            status = target->SetAt(0, i, value, 1);
        }
        if (status != qsk::kOk) {
            ReportError(QString::fromLatin1(error));
            ok = false;
        }
    }
    // Recalculation resumes even after a failure, and the project is marked modified as some
    // columns may be written.
    target->SetRecalcOn(1);
    EndWaitCursor();
    MarkProjectModified();
    if (!ok) return false;
    if (blockRow > 0 && cols > 0) ctrl->GetText(blockRow, cols + 1, tailAfter);
    QStringList said;
    if (!blanked.isEmpty())
        said << blanked.join(QStringLiteral(", ")) + QStringLiteral(" left blank: the statistic has no factor there.");
    // The tail message needs more than one column and a tail text that changed.
    if (cols > 1 && tailAfter.trimmed() != tailBefore.trimmed()) {
        QString tail = QStringLiteral("The tail was set to the row's own value, %1").arg(tailAfter.trimmed());
        if (!tailBefore.trimmed().isEmpty()) tail += QStringLiteral(" (it was %1)").arg(tailBefore.trimmed());
        said << tail + QLatin1Char('.');
    }
    if (!said.isEmpty()) {
        const QString label = DroppedRowName(row);
        const QString into = kind == kKindInterpolated ? QStringLiteral("Interpolated factors") : QStringLiteral("Selected factors");
        ::MessageBox(this,
                     QStringLiteral("\"%1\" was dropped into %2.\n\n").arg(label, into) +
                         said.join(QLatin1Char('\n')),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

// Decides from the row's place relative to the two blocks which target a double click writes to
// and whether to ask first, then drops a whole row, drops one cell or opens a cell note.
void CExhibitView::Drop(int row, int col) {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || m_pExhibit == nullptr || row < 1) return;
    QString label;
    ctrl->GetText(row, 1, label);
    label = label.simplified();
    // The interpolated ages row is never dropped.
    if (label.compare(QStringLiteral("Interp Ages"), Qt::CaseInsensitive) == 0 ||
        label.compare(QStringLiteral("Interpolated Ages"), Qt::CaseInsensitive) == 0)
        return;
    const int s = m_layout.firstSelectedRow;
    const int i = m_layout.selectedInterpRow;
    const bool wholeRow = col == 0;
    int kind = kKindSelected;
    QString question;
    // Without a Selected block no row lies above it; without an
    // interpolated one no row lies between the two.
    if (s > 0 && row < s) {
        question = QStringLiteral("Drop this whole row into Selected factors? \n");
    } else if (s > 0 && i > 0 && row > s && row < i) {
        kind = kKindInterpolated;
        question = QStringLiteral("Drop this whole row into Interpolated factors? \n");
    } else if (i > 0 && row >= i && row < i + std::max<int>(m_layout.interpRows, 1)) {
        kind = kKindInterpolated;
    } else if (s <= 0 && i <= 0) {
        question = QStringLiteral("Drop this whole row into Selected factors? \n");
    }
    // Within a block, the block's own row: a whole row has nothing to drop.
    if (s > 0 && row >= s && row < s + std::max<int>(m_layout.selectedRows, 1)) question.clear();
    // Rows of fit parameters hold no factors, and an empty row none either:
    // nothing would be written, so nothing is offered.
    if (StartsWithNoCase(label, "Slope") || StartsWithNoCase(label, "Y Int") || StartsWithNoCase(label, "R squ")) return;
    // Null when the chosen kind's block is switched off.
    CDataObject* target = TargetOf(kind);
    // A whole row drops only when at least one of its cells within the target's width holds text,
    // and only after a Yes when there is a question.
    if (wholeRow) {
        const int cols = MaxSelectedCols(kind);
        bool any = false;
        for (int c = 0; c < cols && !any; ++c) {
            QString text;
            ctrl->GetText(row, c + 2, text);
            any = !text.trimmed().isEmpty();
        }
        if (target == nullptr || !any) return;
        if (!question.isEmpty() &&
            ::MessageBox(this, question, qs::fw::ApplicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        DropRow(kind, row);
        return;
    }
    // A triangle cell drops only while statistics are shown (the outliers object exists) and a
    // target exists.
    if (IsValidTriangleCell(row, col)) {
        if (m_layout.outliers != nullptr && target != nullptr) DropCell(kind, row, col);
        return;
    }
    if (target == nullptr) return;
    // Double-clicking a cell of a block opens that cell's note instead of dropping.
    if (IsValidTargetCell(row, col)) {
        int k = 0, tr = 0, tc = 0;
        TargetCell(row, col, k, tr, tc);
        EditCellNote(tr, tc, target);
        return;
    }
    // Any other cell past the labels drops its single value into the chosen target.
    if (col > 1) DropCell(kind, row, col);
}

// ---- commands -----------------------------------------------------------------------------------------------

void CExhibitView::MapExhibitCommands() {
    // Each command's update handler reads the active cell at the moment the menu is shown.
    MapCommand(ID_EDIT_CELLNOTE, [this] { OnEditCellNote(); });
    MapUpdateCommand(ID_EDIT_CELLNOTE, [this](CCmdUI* ui) {
        SpreadsheetControl* ctrl = GetCtrl();
        int row = 0, col = 0;
        if (ctrl != nullptr) ctrl->GetActiveCell(row, col);
        // Cell notes need statistics shown and the cursor on a selection cell or a triangle cell.
        ui->Enable(m_pExhibit != nullptr && m_pExhibit->HasStatistics() &&
                   (IsValidTargetCell(row, col) || IsValidTriangleCell(row, col)));
    });
    MapCommand(ID_VIEW_SOURCE, [this] { OnViewSource(); });
    MapUpdateCommand(ID_VIEW_SOURCE, [this](CCmdUI* ui) {
        SpreadsheetControl* ctrl = GetCtrl();
        int row = 0, col = 0;
        if (ctrl != nullptr) ctrl->GetActiveCell(row, col);
        QString label;
        if (ctrl != nullptr) ctrl->GetText(row, 1, label);
        // View Source is offered on the ages row, or when the factors have a valid formula and the
        // exhibit has sources.
        const bool ages = label == QStringLiteral("Interp Ages") || label == QStringLiteral("Interpolated Ages");
        ui->Enable(ages || (m_layout.factors != nullptr && m_layout.factors->HasValidFormula() && m_pExhibit != nullptr &&
                            !m_pExhibit->GetSources().empty()));
    });
    MapCommand(ID_VIEW_FORMULA, [this] { ShowFormula(m_pExhibit); });
    MapUpdateCommand(ID_VIEW_FORMULA, [this](CCmdUI* ui) {
        SpreadsheetControl* ctrl = GetCtrl();
        int row = 0, col = 0;
        if (ctrl != nullptr) ctrl->GetActiveCell(row, col);
        QString label;
        if (ctrl != nullptr) ctrl->GetText(row, 1, label);
        const bool ages = label == QStringLiteral("Interp Ages") || label == QStringLiteral("Interpolated Ages");
        // The ages row has no formula of its own, so View Formula is off there.
        ui->Enable(!ages && m_layout.factors != nullptr && m_layout.factors->HasValidFormula());
    });
    MapCommand(ID_EDIT_CLEAR, [this] { OnEditClear(); });
    MapCommand(ID_EDIT_CLEAR_ALL, [this] { OnEditClearAll(); });
    const auto editableRow = [this](CCmdUI* ui) {
        SpreadsheetControl* ctrl = GetCtrl();
        int row = 0, col = 0;
        if (ctrl != nullptr) ctrl->GetActiveCell(row, col);
        // Both clear commands need a target under the active row and the exhibit's selections
        // shown.
        ui->Enable(TargetOf(RowKindOf(row)) != nullptr && ShowSDF() && m_pExhibit->HasSDF());
    };
    MapUpdateCommand(ID_EDIT_CLEAR, editableRow);
    MapUpdateCommand(ID_EDIT_CLEAR_ALL, editableRow);
    MapCommand(ID_EXCLUDE_OUTLIERS, [this] { OnExcludeOutliers(); });
    MapCommand(ID_INCLUDE_OUTLIERS, [this] { OnIncludeOutliers(); });
    MapUpdateCommand(ID_EXCLUDE_OUTLIERS, [this](CCmdUI* ui) { ui->Enable(IsCellSelectionValidForOutliers(true)); });
    MapUpdateCommand(ID_INCLUDE_OUTLIERS, [this](CCmdUI* ui) { ui->Enable(IsCellSelectionValidForOutliers(false)); });
    MapCommand(ID_SET_SDF_FLOODFILL, [this] { OnSetFloodFill(kKindSelected); });
    MapCommand(ID_SET_INTERP_FLOODFILL, [this] { OnSetFloodFill(kKindInterpolated); });
    MapCommand(ID_RUN_SDF_FLOODFILL, [this] { ExecuteSDFFloodFill(kKindSelected); });
    MapCommand(ID_RUN_INTERP_FLOODFILL, [this] { ExecuteSDFFloodFill(kKindInterpolated); });
    MapUpdateCommand(ID_SET_SDF_FLOODFILL, [this](CCmdUI* ui) {
        // Setting a flood-fill rule is off in file mode.
        ui->Enable(!FileMode() && ShowSDF() && m_pExhibit != nullptr && m_pExhibit->HasSDF());
    });
    MapUpdateCommand(ID_SET_INTERP_FLOODFILL, [this](CCmdUI* ui) {
        ui->Enable(!FileMode() && ShowSDF() && m_pExhibit != nullptr && m_pExhibit->HasInterpolateSDF());
    });
    MapUpdateCommand(ID_RUN_SDF_FLOODFILL, [this](CCmdUI* ui) {
        CProject* project = GetProject();
        // Running a fill also needs a rule stored for this object and layer.
        ui->Enable(!FileMode() && ShowSDF() && m_pExhibit != nullptr && m_pExhibit->HasSDF() && project != nullptr &&
                   project->IsSDFSetWithFloodFill(IdWithLayer()));
    });
    MapUpdateCommand(ID_RUN_INTERP_FLOODFILL, [this](CCmdUI* ui) {
        CProject* project = GetProject();
        ui->Enable(project != nullptr && project->GetInterpolateFlag() && !FileMode() && ShowSDF() &&
                   m_pExhibit != nullptr && m_pExhibit->HasInterpolateSDF() &&
                   project->IsSDFSetWithFloodFill(IdWithLayer()));
    });
    // The ultimates' flood fill belongs to summary reports, never to an
    // exhibit: in the enterprise database the exhibit's context menu offers
    // it disabled. In a project file the context menu has no flood fills and
    // the project's Tools entries stay the project's.
    for (UINT id : {UINT(33051), UINT(33052)}) {  // set and execute the ultimates' flood fill
        MapCommand(id, [this, id] {
            // In file mode the command goes to the document; otherwise the view does nothing with
            // it.
            if (FileMode())
                if (CDocument* doc = GetDocument()) doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        });
        MapUpdateCommand(id, [this](CCmdUI* ui) {
            CDocument* doc = GetDocument();
            if (FileMode() && doc != nullptr) {
                // In file mode the document decides; when it does not, the command is enabled if
                // the document has a handler for it.
                if (!doc->OnCmdMsg(ui->m_nID, CN_UPDATE_COMMAND_UI, ui, nullptr))
                    ui->Enable(doc->HasCommandHandler(ui->m_nID));
                return;
            }
            CProject* project = GetProject();
            // Outside file mode it is enabled only when the object is a summary report.
            ui->Enable(project != nullptr && project->IsIDSummaryReport(m_lObjectID));
        });
    }
}

void CExhibitView::OnViewSource() {
    SpreadsheetControl* ctrl = GetCtrl();
    IObjectViewDocument* doc = GetObjectDocument();
    if (ctrl == nullptr || doc == nullptr) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    QString label;
    // The label, compared as it stands, decides which source opens.
    ctrl->GetText(row, 1, label);
    if (label == QStringLiteral("Interp Ages") || label == QStringLiteral("Interpolated Ages")) {
        // The Interpolated Ages input array opens at this view's layer.
        doc->OpenObjectWindow(kInterpolatedAgesId, m_nLayer, 1, 1, 0);
        return;
    }
    // The factors' source is the exhibit's.
    OpenSourceTable(m_pExhibit);
}

void CExhibitView::OnEditCellNote() {
    // Edits the note of a selection cell, or of a triangle factor when statistics are shown.
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || m_pExhibit == nullptr) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    int kind = 0, tr = 0, tc = 0;
    if (TargetCell(row, col, kind, tr, tc)) {
        EditCellNote(tr, tc, TargetOf(kind));
        return;
    }
    // Notes of the triangle's factors live on the outliers object.
    if (m_pExhibit->HasStatistics() && m_layout.outliers != nullptr && IsValidTriangleCell(row, col))
        EditCellNote(row - 1, col - 2, m_layout.outliers);
}

// False when the dialog is cancelled; notesOnly is true unless "Data and cell notes" was chosen.
bool CExhibitView::AskClearChoice(bool& notesOnly) {
    CClearDlg dialog(this);
    if (dialog.DoModal() != IDOK) return false;
    notesOnly = dialog.m_nChoice != CClearDlg::kDataAndNotes;
    return true;
}

// Clears the selected cells of the active row's target, values only with "Data and cell notes",
// notes always.
void CExhibitView::OnEditClear() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    const int kind = RowKindOf(row);
    CDataObject* target = TargetOf(kind);
    if (target == nullptr) return;
    bool notesOnly = true;
    if (!AskClearChoice(notesOnly)) return;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK) return;
    // A selection spanning the grid's full bounds counts as the whole sheet.
    if (r1 <= 1 && c1 <= 1 && r2 >= kMaxGridRows && c2 >= kMaxGridCols) {
        // The whole sheet: every note of the target in one go, and with
        // "Data and cell notes" every value too.
        QSSTATUS status = notesOnly ? qsk::kOk : target->RemoveAll();
        if (status == qsk::kOk) {
            const auto notes = target->GetNotes();
            for (const auto& note : notes) {
                const auto [row, col] = CellKey::FromPacked(note.first);
                if ((status = target->RemoveNoteInCell(row, col)) != qsk::kOk) break;
            }
        }
        // The first refused removal ends the loop and is reported.
        if (status != qsk::kOk) ReportError(QStringLiteral("Error: SDF::RemoveAll\n"));
        return;
    }
    // Selected grid cells map to target cells relative to the block's first row and column 2;
    // cells outside the target are skipped.
    const int first = kind == kKindSelected ? m_layout.firstSelectedRow : m_layout.selectedInterpRow;
    target->SetRecalcOn(0);
    bool stop = false;
    for (int r = r1; r <= r2 && !stop; ++r) {
        for (int c = c1; c <= c2; ++c) {
            const int tr = r - first, tc = c - 2;
            if (tr < 0 || tc < 0 || !target->LocationIsValid(tr, tc)) continue;
            // Blanking comes before removing the note; the first refusal stops both loops.
            if (!notesOnly && target->SetCellBlank(tr, tc, 1) != qsk::kOk) {
                ReportError(QStringLiteral("Error: SDF::SetCellBlank\n"));
                stop = true;
                break;
            }
            if (target->DoesCellHaveNote(tr, tc) && target->RemoveNoteInCell(tr, tc) != qsk::kOk) {
                ReportError(QStringLiteral("Error: SDF::RemoveNoteInCell\n"));
                stop = true;
                break;
            }
        }
    }
    // Recalculation resumes once, after the loop.
    target->SetRecalcOn(1);
}

// After confirmation removes every value and then every note of the active row's target, with
// recalculation held off meanwhile.
void CExhibitView::OnEditClearAll() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return;
    int row = 0, col = 0;
    ctrl->GetActiveCell(row, col);
    const int kind = RowKindOf(row);
    CDataObject* target = TargetOf(kind);
    if (target == nullptr) return;
    const QString what = kind == kKindSelected ? QStringLiteral("Selected factors") : QStringLiteral("Interpolated factors");
    if (::MessageBox(this, QStringLiteral("Remove all data and cell notes from ") + what, qs::fw::ApplicationName(),
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    target->SetRecalcOn(0);
    QSSTATUS status = target->RemoveAll();
    if (status == qsk::kOk) {
        const auto notes = target->GetNotes();
        for (const auto& note : notes) {
            const auto [row, col] = CellKey::FromPacked(note.first);
            if ((status = target->RemoveNoteInCell(row, col)) != qsk::kOk) break;
        }
    }
    target->SetRecalcOn(1);
    // The first refused step ends the work and is reported once.
    if (status != qsk::kOk) ReportError(QStringLiteral("Failed to Remove All."));
}

// ---- outliers ----------------------------------------------------------------------------------------------------

namespace {

// The first selection range clipped to the sheet's used area; false when
// nothing of it is inside.
bool ClippedSelection(SpreadsheetControl* ctrl, int& r1, int& c1, int& r2, int& c2) {
    // Example: a whole-column selection of column 3 (row bounds below 1) becomes rows 1 .. MaxRow,
    // column 3. Returns false only without a grid or a first range.
    if (ctrl == nullptr || ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK) return false;
    if (r1 < 1) r1 = 1;
    if (c1 < 1) c1 = 1;
    if (r2 < 1) r2 = kMaxRows;
    if (c2 < 1) c2 = kMaxCols;
    r2 = std::min(r2, ctrl->MaxRow());
    c2 = std::min(c2, ctrl->MaxCol());
    return true;
}

}  // namespace

// Exclude is offered when the selection holds a factor not yet marked; include when it holds a
// marked one. The selection must end within the triangle's rows.
bool CExhibitView::IsCellSelectionValidForOutliers(bool exclude) const {
    if (m_pExhibit == nullptr || !m_pExhibit->HasStatistics() || m_layout.factors == nullptr) return false;
    if (!exclude && m_layout.outliers == nullptr) return false;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ClippedSelection(GetCtrl(), r1, c1, r2, c2)) return false;
    if (r2 < r1 || c2 < c1 || r2 > m_layout.triangleRows) return false;
    for (int r = r1; r <= r2; ++r)
        for (int c = std::max(c1, 2); c <= c2; ++c) {
            const int tr = r - 1, tc = c - 2;
            if (!HoldsValue(m_layout.factors, tr, tc)) continue;
            const bool marked = HoldsValue(m_layout.outliers, tr, tc);
            if (exclude ? !marked : marked) return true;
        }
    return false;
}

// Marks or unmarks every factor in the clipped selection, then restores the user's selection and
// marks the project modified when any cell changed.
void CExhibitView::HelperForOnExcludeOutliers(bool exclude) {
    SpreadsheetControl* ctrl = GetCtrl();
    if (m_pExhibit == nullptr || !m_pExhibit->HasStatistics() || m_layout.factors == nullptr) return;
    if (m_layout.outliers == nullptr) return;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ClippedSelection(ctrl, r1, c1, r2, c2)) return;
    int sr1 = 0, sc1 = 0, sr2 = 0, sc2 = 0;
    // The unclipped selection and the active cell are kept to be put back afterwards.
    ctrl->GetSelection(0, sr1, sc1, sr2, sc2);
    int activeRow = 0, activeCol = 0;
    ctrl->GetActiveCell(activeRow, activeCol);
    std::vector<std::pair<int, int>> changed;
    m_layout.outliers->SetRecalcOn(0);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            const int tr = r - 1, tc = c - 2;
            if (tr < 0 || tc < 0 || !m_layout.factors->LocationIsValid(tr, tc)) continue;
            const bool marked = HoldsValue(m_layout.outliers, tr, tc);
            if (exclude && HoldsValue(m_layout.factors, tr, tc) && !marked) {
                // The mark is the character 'o' stored as a number; only cells with a factor and
                // no mark get it.
                m_layout.outliers->SetAt(tr, tc, double('o'), 1);
                changed.emplace_back(r, c);
            } else if (!exclude && marked) {
                m_layout.outliers->SetCellBlank(tr, tc, 1);
                changed.emplace_back(r, c);
            }
        }
    m_layout.outliers->SetRecalcOn(1);
    // The kernel's refresh has laid the view out again; the cells keep their
    // marks through UpdateData. The selection stays where the user put it.
    for (const auto& [r, c] : changed) StrikeCells(r, c, r, c, exclude);
    ctrl->SetSelection(sr1, sc1, sr2, sc2);
    ctrl->SetActiveCell(activeRow, activeCol);
    // The project is marked modified only when a mark actually changed.
    if (!changed.empty())
        if (CProject* project = GetProject()) project->SetModifiedFlag(true);
}

// ---- flood fill ----------------------------------------------------------------------------------------------------

qs::views::ExhibitServices& CExhibitView::ExhibitRoles() const {
    // Falls back to NoExhibitServices when there is no document or it hands no services.
    IObjectViewDocument* doc = GetObjectDocument();
    qs::views::ExhibitServices* handed = doc != nullptr ? doc->ExhibitRoles() : nullptr;
    return handed != nullptr ? *handed : qs::views::NoExhibitServices();
}

// Loads the project's rule map for the chosen kind, edits this object's rule in a dialog, writes
// the map back and frees every rule. The map is freed on each path that returns after loading.
void CExhibitView::OnSetFloodFill(int kind) {
    CProject* project = GetProject();
    if (project == nullptr || m_pExhibit == nullptr) return;
    const QSID id = IdWithLayer();
    std::string name;
    project->GetNameFromID(id, name);
    CMapLongToOb rules;
    auto freeRules = [&rules] {
        for (auto& [key, rule] : rules) delete rule;
        rules.RemoveAll();
    };
    // The get status is kept: a map that failed to load is not written back, and its error is
    // reported.
    QSSTATUS status = kind == kKindSelected ? project->GetRegularSDFFloodFillOption(rules)
                                            : project->GetInterpolateSDFFloodFillOption(rules);
    CObject* current = nullptr;
    rules.Lookup(LONG(id), current);
    CObject* edited = nullptr;
    if (kind == kKindSelected) {
        CSDFFloodFillOptionDlg dialog(ExhibitRoles(), dynamic_cast<CKDVSDFFloodFillOption*>(current), project, this);
        // Cancel frees the loaded rules and changes nothing.
        if (dialog.DoModal(QString::fromStdString(name)) != IDOK) return freeRules();
        // The edited rule is copied out of the dialog; when it gives none, nothing changes.
        if (dialog.GetOption() != nullptr) edited = new CKDVSDFFloodFillOption(*dialog.GetOption());
    } else {
        CFloodFillOptionsDlg dialog(this);
        if (auto* rule = dynamic_cast<CInterpolateSDFFloodFillOption*>(current)) dialog.SetOption(*rule);
        if (dialog.DoModal(QString::fromStdString(name)) != IDOK) return freeRules();
        edited = new CInterpolateSDFFloodFillOption(dialog.GetOption());
    }
    if (edited == nullptr) return freeRules();
    // The old rule for this id is freed before the map takes the new one.
    delete current;
    rules.SetAt(LONG(id), edited);
    // The map is written only when it was read without error.
    if (status == qsk::kOk)
        status = kind == kKindSelected ? project->SetRegularSDFFloodFillOption(rules)
                                       : project->SetInterpolateSDFFloodFillOption(rules);
    freeRules();
    if (status != qsk::kOk)
        ::MessageBox(this,
                     kind == kKindSelected ? QStringLiteral("Error: CProject::SetRegularSDFFloodFillOption\n")
                                           : QStringLiteral("Error: CProject::SetInterpolateSDFFloodFillOption\n"),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONSTOP);
}

// Clears the target's flood-fill marks, runs the project's flood fill for this object and layer,
// then refreshes and reports.
void CExhibitView::ExecuteSDFFloodFill(int kind) {
    CProject* project = GetProject();
    CDataObject* target = kind == kKindSelected ? m_layout.sdf : m_layout.interpSDF;
    if (project == nullptr || m_pExhibit == nullptr) return;
    Status().Step();
    if (target != nullptr) {
        std::uint16_t rows = 0, cols = 0;
        target->GetMaxRowsCols(rows, cols);
        // Example with 11 columns: minimum marks are cleared from columns 0..9 and the
        // adjusted-cutoff mark only from column 10, the tail.
        for (int c = 0; c + 1 < cols; ++c)
            if (target->GetFFMinInCell(0, c)) target->SetCellHasNoFFMin(0, c);
        if (cols > 0 && target->GetAdjCutoffInCell(0, cols - 1)) target->SetCellHasNoAdjCutoff(0, cols - 1);
    }
    const QSSTATUS status =
        project->FloodFillSDF(nullptr, IdWithLayer(), kind == kKindSelected ? SDF_SELECTED : SDF_INTERPOLATED);
    Status().EndBusy();
    const QString word = kind == kKindSelected ? QStringLiteral("Selected") : QStringLiteral("Interpolated");
    // These two statuses mean factors were written but some are missing, so the project is still
    // marked modified and views refreshed before the warning.
    if (status == qsff::kLeftBlank || status == qsff::kTailNotFitted) {
        // The factors were written, but not all of them: say what is missing.
        project->SetModifiedFlag(true);
        // The interpolation hint makes exhibit views redo their layout and values.
        if (CDocument* doc = GetDocument()) doc->UpdateAllViews(this, HINT_INTERPOLATION_VALUES, nullptr);
        if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_COMMAND, kFrameResizeCommand, 0);
        ::MessageBox(this,
                     word + (status == qsff::kLeftBlank
                                 ? QStringLiteral(" Development Factors were filled, but some are blank: the statistic "
                                                  "has no factor there.")
                                 : QStringLiteral(" Development Factors were filled, but no tail curve could be fitted.")),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Any other failure writes nothing to the project's modified flag and shows the status number.
    if (status != qsk::kOk) {
        // A fill that did not run is no success.
        ::MessageBox(this,
                     word + QStringLiteral(" Development Factors Flood Fill Operation Failed (status ") +
                         QString::number(status) + QStringLiteral(")."),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONSTOP);
        return;
    }
    // A full success marks the project modified, refreshes the views and confirms.
    project->SetModifiedFlag(true);
    if (CDocument* doc = GetDocument()) doc->UpdateAllViews(this, HINT_INTERPOLATION_VALUES, nullptr);
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_COMMAND, kFrameResizeCommand, 0);
    ::MessageBox(this, word + QStringLiteral(" Development Factors Flood Fill Operation Completed!"),
                 qs::fw::ApplicationName(), MB_OK | MB_ICONINFORMATION);
}

// ---- printing --------------------------------------------------------------------------------------------------------

void CExhibitView::BeginPrinting(QPainter* pDC, CPrintInfo* pInfo) {
    // m_bPrinting is set only while the base call runs; FindShownObjects reads it to leave out
    // uninitialised selections.
    m_bPrinting = 1;
    CObjectView::BeginPrinting(pDC, pInfo);
    m_bPrinting = 0;
    CPrintPageState* state = pInfo != nullptr ? pInfo->m_lpUserData : nullptr;
    SpreadsheetControl* ctrl = GetCtrl();
    // Further formatting applies only when the print state continues.
    if (state == nullptr || ctrl == nullptr || state->m_bContinue == 0) return;
    // The print copy has the headings as its first row and column: grid
    // (r, c) is printed at (r + 1, c + 1).
    ctrl->SetSelection(1, 1, 1, ctrl->MaxCol());
    ctrl->SetAlignment(SSH_Right, false, SSV_Bottom, 0);
    ctrl->SetSelection(1, 1, 1, 1);
    ctrl->SetAlignment(SSH_Center, false, SSV_Bottom, 0);
    if (m_layout.outliers != nullptr && m_layout.factors != nullptr)
        for (int r = 0; r < m_layout.triangleRows; ++r) {
            std::uint16_t n = 0;
            m_layout.factors->GetNumColsInRow(std::uint16_t(r), n);
            for (int c = 0; c < n; ++c)
                if (HoldsValue(m_layout.outliers, r, c))
                    StrikeCells(r + 2, c + 3, r + 2, c + 3, true);
        }
    // Cell notes are saved for the triangle under the exhibit's name and for each selection block
    // with " Selected Row" appended.
    if (m_layout.outliers != nullptr) SaveCellNotes(pInfo, m_layout.outliers, QString::fromStdString(m_pExhibit->GetIDName(-1)));
    if (m_layout.sdf != nullptr)
        SaveCellNotes(pInfo, m_layout.sdf, QString::fromStdString(m_layout.sdf->GetIDName(-1)) + QStringLiteral(" Selected Row"));
    if (m_layout.interpSDF != nullptr)
        SaveCellNotes(pInfo, m_layout.interpSDF,
                      QString::fromStdString(m_layout.interpSDF->GetIDName(-1)) + QStringLiteral(" Selected Row"));
    // The Selected rows are underlined at their print position, one row and column down from the
    // grid.
    if (m_layout.firstSelectedRow > 0)
        ApplyStyle(m_layout.firstSelectedRow + 1, 2, m_layout.firstSelectedRow + m_layout.selectedRows, m_layout.selectedCols + 2,
                   kStyleSelected);
    if (m_layout.selectedInterpRow > 0)
        ApplyStyle(m_layout.selectedInterpRow + 1, 2, m_layout.selectedInterpRow + m_layout.interpRows, m_layout.interpCols + 2,
                   kStyleSelected);
}

// Parts are printed by the base view alone.
BOOL CExhibitView::NextPart(QPainter* pDC, CPrintInfo* pInfo) { return CObjectView::NextPart(pDC, pInfo); }
