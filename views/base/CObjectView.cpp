/*
 * Shows one project object as a table in a spreadsheet grid and keeps the two in step. OnCreate
 * opens the object under the id and layer the document holds pending, and the destructor closes it
 * again in the same project. Refresh notices from the registered window message or XRefresh, and
 * document hints in OnUpdate, go through the wrappers OnFormat, OnUpdateData and OnGetData*. Each
 * wrapper holds an ObjectViewGridGuard around the hooks Format, UpdateData and GetData*, whose own
 * bodies here just return TRUE. Clearing and pasting write cells into the object through SetAt
 * with recalculation off, then reformat and reload the whole grid. The context menu is built from
 * a menu registered once, and its commands are sent to the top-level window.
 */
#include "CObjectView.h"

#include <QApplication>
#include <algorithm>
#include <memory>
#include <QClipboard>
#include <QPointer>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QMenu>
#include <QPrinter>
#include <QResizeEvent>

#include "CDataObject.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CMDIChildWnd.h"
#include "CLOGFONT.h"
#include "CObjectViewGrid.h"
#include "CellEntry.h"
#include "CommandIds.h"
#include "CPageSetup.h"
#include "CFileDialog.h"
#include "CPrintPageState.h"
#include "ModalScript.h"
#include "ViewPrinting.h"
#include "CSourceTablesDlg.h"
#include "Resources.h"
#include "CProject.h"
#include "CStringStack.h"
#include "IObjectViewDocument.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "ObjectViewFormats.h"
#include "SpreadsheetControl.h"
#include "ViewIcons.h"
#include "StatusSink.h"
#include "ViewSettings.h"
#include "WindowMessages.h"

using namespace qs::ss;

namespace {

// The id whose kind, data type and index mark the interpolation method table.
constexpr QSID kInterpolationMethodVar = 101000804;

// Grid changes made by the program run with the selection-change
// notification off and the selection restored afterwards, so the grid does
// not call back into the program while the program writes it.
class ObjectViewGridGuard {
public:
    // Order matters: the wait cursor starts first, then redraw is held, then selection-change
    // notices are turned off before the selection is read. With a null grid only the wait cursor
    // is handled, so callers may pass GetCtrl() unchecked. The selection and active cell are saved
    // here so the destructor can put back whatever the writes in between select.
    ObjectViewGridGuard(CCmdTarget* target, SpreadsheetControl* ctrl, bool waitCursor, bool holdRedraw)
        : m_target(waitCursor ? target : nullptr), m_ctrl(ctrl), m_holdRedraw(holdRedraw) {
        if (m_target != nullptr) m_target->BeginWaitCursor();
        if (m_ctrl == nullptr) return;
        if (m_holdRedraw) m_ctrl->SetRedraw(false);
        m_notify = m_ctrl->IsNotifyEnabled(SSN_SelChange);
        m_ctrl->EnableNotify(SSN_SelChange, false);
        m_hasSelection = m_ctrl->GetSelection(0, m_r1, m_c1, m_r2, m_c2) == SS_OK;
        m_ctrl->GetActiveCell(m_activeRow, m_activeCol);
    }
    // Undoes the constructor in reverse order. The selection is restored only if it could be read,
    // and the notice is set back to the state it had, not simply turned on. Because of this,
    // nested guards work: in OnFormat, the guard in SetFonts restores "off" and only the outer
    // guard turns notices back on.
    ~ObjectViewGridGuard() {
        if (m_ctrl != nullptr) {
            if (m_hasSelection) {
                m_ctrl->SetSelection(m_r1, m_c1, m_r2, m_c2);
                m_ctrl->SetActiveCell(m_activeRow, m_activeCol);
            }
            m_ctrl->EnableNotify(SSN_SelChange, m_notify);
            if (m_holdRedraw) m_ctrl->SetRedraw(true);
        }
        if (m_target != nullptr) m_target->EndWaitCursor();
    }
    // A copy would run the destructor twice, ending the wait cursor and restoring redraw twice.
    ObjectViewGridGuard(const ObjectViewGridGuard&) = delete;
    ObjectViewGridGuard& operator=(const ObjectViewGridGuard&) = delete;

private:
    CCmdTarget* m_target;
    SpreadsheetControl* m_ctrl;
    bool m_holdRedraw;
    bool m_notify = false;
    bool m_hasSelection = false;
    int m_r1 = 1, m_c1 = 1, m_r2 = 1, m_c2 = 1;
    int m_activeRow = 1, m_activeCol = 1;
};

// Only these three fields of the ids are compared; any other field, such as the layer that
// GetIDLayer reads, does not count.
bool SameKindTypeIndex(QSID a, QSID b) {
    return GetIDDOType(a) == GetIDDOType(b) && GetIDDataType(a) == GetIDDataType(b) && GetIDIndex(a) == GetIDIndex(b);
}

void ApplyFontToSelection(SpreadsheetControl* ctrl, const CLOGFONT& record, std::uint32_t colour, bool setDefault) {
    // The face name is read up to its terminating zero, or to the end of the fixed array when the
    // name fills it. Weights above 400 count as bold. Only the data font (setDefault) also becomes
    // the grid's default font.
    QsLogFont lf{};
    record.GetLogFont(&lf);
    const QString face = QString::fromLatin1(lf.lfFaceName, int(qstrnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
    // The division is on integers before the conversion: an lfHeight of 125 gives 12, not 12.5.
    const double size = lf.lfHeight / 10;  // tenths of a point, truncated
    if (setDefault) ctrl->SetDefaultFont(face, size);
    ctrl->SetFont(face, size, lf.lfWeight > 400, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0,
                  ColorFromRef(colour));
}

}  // namespace

CObjectView::CObjectView(QWidget* parent) : CView(parent) {
    // The view accepts focus only to pass it on to the grid, in focusInEvent. The refresh message
    // is registered by name, so posted notices reach OnRefresh with the refresh kind in WPARAM and
    // the cell position in LPARAM.
    setFocusPolicy(Qt::StrongFocus);
    MapCommands();
    MapNoteCommands();
    MapMessage(RegisterWindowMessage(kXRefreshMessage), [this](WPARAM w, LPARAM l) { return OnRefresh(w, l); });
}

CObjectView::~CObjectView() {
    // m_pOpenedIn is set only after OpenObject succeeded, so an object is closed only in the
    // project that opened it.
    if (m_pObject != nullptr) {
        if (m_pOpenedIn != nullptr) m_pOpenedIn->CloseObject(m_pObject, this);
        m_pObject = nullptr;
    }
}

void CObjectView::MapCommands() {
    // ID_EDIT_CLEAR and ID_EDIT_DELETE run the same handler. The navigator sync callback is
    // optional and is skipped when the settings leave it empty.
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    MapCommand(ID_EDIT_DELETE, [this] { OnEditDelete(); });
    MapCommand(ID_EDIT_CLEAR, [this] { OnEditDelete(); });
    MapCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    MapCommand(ID_VIEW_SOURCE, [this] { OpenSourceTable(nullptr); });
    MapCommand(ID_VIEW_FORMULA, [this] { ShowFormula(nullptr); });
    MapCommand(ID_VIEW_ZOOMIN, [this] { OnZoomIn(); });
    MapCommand(ID_VIEW_ZOOMOUT, [this] { OnZoomOut(); });
    MapCommand(ID_VIEW_GRAPH, [this] { OnShowGraph(); });
    MapCommand(ID_VIEW_SYNC_NAVIGATOR, [this] {
        if (auto& select = qs::views::Settings().selectNavigatorObject) select(m_lObjectID, m_nLayer);
    });
    const auto editable = [this](CCmdUI* ui) { ui->Enable(IsEditable()); };
    MapUpdateCommand(ID_EDIT_CUT, editable);
    MapUpdateCommand(ID_EDIT_DELETE, editable);
    MapUpdateCommand(ID_EDIT_CLEAR, editable);
    MapUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI* ui) { ui->Enable(CanPaste()); });
    const auto hasFormula = [this](CCmdUI* ui) { ui->Enable(m_pObject != nullptr && m_pObject->HasValidFormula()); };
    MapUpdateCommand(ID_VIEW_SOURCE, hasFormula);
    MapUpdateCommand(ID_VIEW_FORMULA, hasFormula);
    MapUpdateCommand(ID_VIEW_ZOOMIN, [](CCmdUI* ui) { ui->Enable(qs::views::Settings().scale < 400); });
    MapUpdateCommand(ID_VIEW_ZOOMOUT, [](CCmdUI* ui) { ui->Enable(qs::views::Settings().scale > 10); });
    // The print commands are the application's (print lists); the view only
    // tells whether it may be printed on its own.
    MapUpdateCommand(ID_FILE_PRINT_ACTIVE, [this](CCmdUI* ui) {
        // Printing this view alone is offered only in file mode 1 with an open object. Two groups
        // of ids are excluded: kind 1 with data type 0 and an index above 103, and kinds 1 or 2
        // with data type 1 or 7.
        bool on = qs::views::Settings().fileMode == 1 && m_pObject != nullptr;
        if (on) {
            const int kind = GetIDDOType(m_lObjectID), type = GetIDDataType(m_lObjectID);
            if (kind == 1 && type == 0 && GetIDIndex(m_lObjectID) > 103) on = false;
            if ((kind == 1 || kind == 2) && (type == 1 || type == 7)) on = false;
        }
        ui->Enable(on);
    });
}

IObjectViewDocument* CObjectView::GetObjectDocument() const {
    // A document given to the view directly in m_pDoc takes precedence over the one the view is
    // attached to.
    if (m_pDoc != nullptr) return m_pDoc;
    return dynamic_cast<IObjectViewDocument*>(GetDocument());
}

CProject* CObjectView::GetProject() const {
    IObjectViewDocument* doc = GetObjectDocument();
    return doc != nullptr ? doc->GetProject() : nullptr;
}

SpreadsheetControl* CObjectView::GetCtrl() const { return m_pSS != nullptr ? m_pSS->Ctrl() : nullptr; }

void CObjectView::ReportError(const QString& text) { ::MessageBox(this, text, QString(), MB_OK); }

// ---- creation ------------------------------------------------------------------

int CObjectView::OnCreate() {
    IObjectViewDocument* doc = GetObjectDocument();
    CProject* project = GetProject();
    // Returning -1 makes creation fail: no document, no project, or an object the project will not
    // open.
    if (doc == nullptr || project == nullptr) return -1;
    m_lObjectID = doc->GetPendingObjectID();
    m_nLayer = doc->GetPendingLayer();
    m_pObject = project->OpenObject(m_lObjectID, m_nLayer, this, 1);
    if (m_pObject == nullptr) return -1;
    m_pOpenedIn = project;
    return 0;
}

void CObjectView::SetFrameIcon(int iconId) {
    // The id is kept even when there is no frame yet.
    m_nFrameIconId = iconId;
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr) return;
    const QIcon icon = qs::views::FrameIcon(iconId);
    frame->setWindowIcon(icon);
    // Inside the main window the sub-window's title bar shows it.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
        if (QMdiSubWindow* sub = child->GetSubWindow()) sub->setWindowIcon(icon);
}

BOOL CObjectView::CreateSS(CSpreadsheetWnd* host) {
    // The filters let eventFilter see the grid's context menu, tooltip and key events. Tooltips
    // and mouse events arrive on the viewport, keys on the control itself.
    m_pSS = host;
    if (host == nullptr || !host->CreateInParent(this)) return FALSE;
    host->m_bPendingEdit = FALSE;
    host->m_nEditRow = 0;
    host->m_nEditCol = 0;
    SpreadsheetControl* ctrl = host->Ctrl();
    ctrl->installEventFilter(this);
    ctrl->viewport()->installEventFilter(this);
    // A sheet offered by the document is joined before any settings are applied. If the join
    // fails, creation of the grid fails.
    if (IObjectViewDocument* doc = GetObjectDocument())
        if (SpreadsheetControl* sheet = doc->GetSheetToJoin())
            if (ctrl->Join(sheet) != SS_OK) return FALSE;
    const auto& settings = qs::views::Settings();
    ctrl->SetViewScale(qs::views::ClampScale(settings.scale));
    ctrl->SetAppName(settings.appName);
    for (int sw : {1, 2, 3}) ctrl->SetGridSwitch(sw, false);
    // Enter moves down except when the setting is 4.
    SSSetEnterMovesDown(ctrl, settings.enterMoves != 4);
    ctrl->SetGridColor(ColorFromRef(0xC0C0C0));
    // Column edges can be dragged wider and the current cell is drawn, so a
    // person can read the figures and see where typing goes.
    for (int sw : {4, 5, 6, 7, 8, 9, 10}) ctrl->SetGridSwitch(sw, true);
    return TRUE;
}

void CObjectView::FitFrameToTable(bool growOnly) {
    // Only a normal sub-window is resized; a maximized one, or one outside an MDI area, keeps its
    // size. The title bar height and the border on each side are added to sizeHint. The result is
    // capped by the area's viewport less 3 pixels. Example: a hint of 600x400 with borders of 4
    // and a title of 22 gives 608x430. If growOnly is set and the window is 700x300, the result
    // becomes 700x430, so no side ever shrinks.
    auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame());
    QMdiSubWindow* sub = frame != nullptr ? frame->GetSubWindow() : nullptr;
    if (sub == nullptr || sub->isMaximized() || sub->mdiArea() == nullptr) return;
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    const QSize chrome(2 * border, title + 2 * border);
    const QSize area = sub->mdiArea()->viewport()->size() - QSize(3, 3);
    QSize fitted = (sizeHint() + chrome).boundedTo(area);
    if (growOnly) fitted = fitted.expandedTo(sub->size());
    if (fitted != sub->size()) sub->resize(fitted);
}

void CObjectView::OnInitialUpdate() {
    // The caption is set before the base update runs. The frame is fitted before the grid is
    // shown, so the window opens the size of the table.
    UpdateCaption();
    CView::OnInitialUpdate();
    // The frame opens the size of the table.
    FitFrameToTable(false);
    if (m_pSS != nullptr) {
        m_pSS->show();
        if (m_pSS->Ctrl() != nullptr) m_pSS->Ctrl()->setFocus();
    }
}

void CObjectView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    // The grid always covers the whole view, and the status line is refreshed for this view.
    if (m_pSS != nullptr) m_pSS->setGeometry(0, 0, width(), height());
    ShowFootnoteStatus();
}

void CObjectView::focusInEvent(QFocusEvent* event) {
    CView::focusInEvent(event);
    if (m_pSS != nullptr && m_pSS->Ctrl() != nullptr) m_pSS->Ctrl()->setFocus();
    ShowFootnoteStatus();
}

QStringList CObjectView::StatusNotes() const {
    QStringList notes;
    if (m_pObject != nullptr)
        for (const std::string& message : m_pObject->GetMessages()) notes << QString::fromStdString(message);
    return notes;
}

void CObjectView::ShowFootnoteStatus() {
    QStringList parts;
    // The footnote comes first, then the object's messages, joined by two spaces. A single space
    // is sent when there is nothing to show.
    if (!m_strFootnote.isEmpty()) parts << QStringLiteral("(Footnote) ") + m_strFootnote;
    parts << StatusNotes();
    const QString text = parts.isEmpty() ? QStringLiteral(" ") : parts.join(QStringLiteral("  "));
    Status().SetStatusText(text);
}

// ---- refresh and hints ----------------------------------------------------------

void CObjectView::XRefresh(CFormula*, int kind, long code) { OnRefresh(WPARAM(kind), LPARAM(code)); }

void CObjectView::KernelObjectGone(CFormula* object) {
    // Only the link to this view's own object is dropped; a notice about any other object is
    // ignored.
    if (object != nullptr && object == m_pObject) SetKernelLink(nullptr);
}

LRESULT CObjectView::OnRefresh(WPARAM kind, LPARAM position) {
    // The global flag is set for every notice, including kinds that are ignored.
    g_bObjectRefreshed = 1;
    const long pos = long(position);
    switch (int(kind)) {
    // && stops early: when formatting fails, the data is not reloaded and the notice reports -1. A
    // row, column or cell notice decodes its position through CellKey::FromNotice and reloads only
    // that part.
    case XR_LAYOUT: return OnFormat(nullptr) && OnUpdateData(FALSE) ? 0 : -1;
    case XR_RELOAD: return OnUpdateData(FALSE) ? 0 : -1;
    case XR_ROW: return OnGetDataR(CellKey::FromNotice(pos).row) ? 0 : -1;
    case XR_COLUMN: return OnGetDataC(CellKey::FromNotice(pos).col) ? 0 : -1;
    case XR_CELL: return OnGetDataRC(CellKey::FromNotice(pos).row, CellKey::FromNotice(pos).col) ? 0 : -1;
    default: return 0;
    }
}

void CObjectView::RefreshAfterReattach() {
    if (m_pObject != nullptr && OnFormat(nullptr)) OnUpdateData(FALSE);
}

void CObjectView::OnUpdate(CView*, LPARAM lHint, CObject*) {
    switch (long(lHint)) {
    case HINT_CAPTION: UpdateCaption(); break;
    case HINT_RELAYOUT:
    case HINT_RELAYOUT2:
    case HINT_RELAYOUT3:
        if (OnFormat(nullptr)) OnUpdateData(FALSE);
        break;
    case HINT_SCALE:
        if (SpreadsheetControl* ctrl = GetCtrl()) ctrl->SetViewScale(qs::views::ClampScale(qs::views::Settings().scale));
        break;
    case HINT_ENTER_MOVES:
        if (SpreadsheetControl* ctrl = GetCtrl()) SSSetEnterMovesDown(ctrl, qs::views::Settings().enterMoves != 4);
        break;
    default: break;
    }
}

// ---- protocol defaults and wrappers ------------------------------------------------

BOOL CObjectView::Format(const CPageSetup*) { return TRUE; }
// The hooks do nothing here and report success, so the wrappers still clear formats and set fonts
// for a view that adds nothing.
BOOL CObjectView::UpdateData(BOOL) { return TRUE; }
BOOL CObjectView::GetDataR(int) { return TRUE; }
BOOL CObjectView::GetDataC(int) { return TRUE; }
BOOL CObjectView::GetDataRC(int, int) { return TRUE; }

BOOL CObjectView::IsEditable() const { return m_pObject != nullptr && !m_pObject->IsReadOnly(); }

// A non-null grid means m_pSS is set, because GetCtrl reads it, so the dereference below is
// covered. The whole sheet is selected to clear every format before the fonts and the Format hook
// lay the table out again. The guard then puts the user's selection back.
BOOL CObjectView::OnFormat(const CPageSetup* pageSetup) {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return FALSE;
    ObjectViewGridGuard guard(this, ctrl, true, true);
    m_pSS->m_bPendingEdit = FALSE;
    ctrl->SetSelection(1, 1, kMaxGridRows, kMaxGridCols);
    ctrl->Clear(SSC_Formats);
    SetFonts(pageSetup);
    return Format(pageSetup);
}

BOOL CObjectView::OnUpdateData(BOOL bSave) {
    if (m_pObject == nullptr) return FALSE;
    // GetCtrl may be null here; the guard then handles only the wait cursor.
    ObjectViewGridGuard guard(this, GetCtrl(), true, true);
    // A window that shows every column keeps showing them when new figures
    // widen one (a selection and its cumulative factor, a larger total): it
    // grows as the table did, as far as the main window allows. A window
    // the user made narrower stays as it is.
    const bool whole = !bSave && ColumnsShownWhole();
    const BOOL done = UpdateData(bSave);
    if (whole && !ColumnsShownWhole()) FitFrameToTable(true);
    return done;
}

bool CObjectView::ColumnsShownWhole() const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || !ctrl->isVisible() || ctrl->MaxCol() < 1) return false;
    // As the size the frame is given is measured (sizeHint).
    const double xPerTwip = logicalDpiX() * (ctrl->ViewScale() / 100.0) / 1440.0;
    const int needed = int((ctrl->HeadingSize().width() + ctrl->MeasureRange(1, 1, 1, ctrl->MaxCol()).width()) * xPerTwip + 0.5);
    return needed <= ctrl->viewport()->width();
}

BOOL CObjectView::OnGetDataR(int row) {
    // A single row or column is rewritten with redraw left on, unlike the whole-table wrappers.
    ObjectViewGridGuard guard(this, GetCtrl(), true, false);
    return GetDataR(row);
}

BOOL CObjectView::OnGetDataC(int col) {
    ObjectViewGridGuard guard(this, GetCtrl(), true, false);
    return GetDataC(col);
}

BOOL CObjectView::OnGetDataRC(int row, int col) {
    ObjectViewGridGuard guard(this, GetCtrl(), true, false);
    return GetDataRC(row, col);
}

// ---- fonts, formats, caption ---------------------------------------------------------

std::uint32_t CObjectView::GetColorForTextBasedOnLayer(unsigned short layer) {
    const auto& settings = qs::views::Settings();
    // Layers 1 to 5 take layerColors[0] to [4]. Any other layer, or colours turned off, gives 0.
    if (!settings.showLayerColors || layer < 1 || layer > 5) return 0;
    return settings.layerColors[layer - 1];
}

void CObjectView::SetFonts(const CPageSetup* pageSetup) {
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr || project == nullptr) return;
    // Fonts from a page setup are used for printing layouts. Without one, the project's fonts are
    // used. The data font is applied to the whole sheet and the headings font to the headings,
    // which are deselected afterwards. The guard restores the selection from before.
    ObjectViewGridGuard guard(this, ctrl, true, false);
    const std::uint32_t colour = GetColorForTextBasedOnLayer(m_nLayer);
    CLOGFONT data, headings;
    if (pageSetup != nullptr) {
        data = pageSetup->m_DataFont;
        headings = pageSetup->m_LabelsFont;
    } else {
        project->GetDataFont(data);
        project->GetHeadingsFont(headings);
    }
    if (ctrl->SetSelection(1, 1, kMaxGridRows, kMaxGridCols) == SS_OK) ApplyFontToSelection(ctrl, data, colour, true);
    if (ctrl->SelectHeadings(true, true, true) == SS_OK) {
        ApplyFontToSelection(ctrl, headings, colour, false);
        ctrl->SelectHeadings(false, false, false);
    }
}

BOOL CObjectView::DataFormat(CFormula* object) {
    SpreadsheetControl* ctrl = GetCtrl();
    CProject* project = GetProject();
    if (ctrl == nullptr || project == nullptr) return FALSE;
    return qs::views::ApplyDataFormat(ctrl, *project, object) ? TRUE : FALSE;
}

void CObjectView::UpdateCaption() {
    if (m_pObject == nullptr) return;
    CProject* project = GetProject();
    // Built as "name (layer)", plus "*" when the object has a footnote. The footnote is also
    // stored for the status line.
    QString text = QString::fromStdString(m_pObject->GetIDName(-1));
    std::string layerName;
    if (project != nullptr) project->GetNameLayer(layerName, m_nLayer);
    text += QStringLiteral(" (") + QString::fromStdString(layerName) + QStringLiteral(")");
    std::string footnote;
    m_pObject->GetFootnoteString(footnote);
    m_strFootnote = QString::fromStdString(footnote);
    if (!m_strFootnote.isEmpty()) text += QLatin1Char('*');
    ShowFootnoteStatus();
    const int type = GetIDDataType(m_lObjectID), kind = GetIDDOType(m_lObjectID);
    // The cumulative or incremental tag is added only for data objects of data type 0 or 8, of
    // kind 1 or 2, whose vector type is not 2.
    if (auto* data = dynamic_cast<CDataObject*>(m_pObject);
        data != nullptr && (type == 0 || type == 8) && (kind == 1 || kind == 2) && data->GetVectorType() != 2)
        text += data->IsViewedCumulative() ? QStringLiteral(" - Cumulative") : QStringLiteral(" - Incremental");
    IObjectViewDocument* doc = GetObjectDocument();
    // In file mode the frame's caption starts with the document title. The grid's own title gets
    // the text without it.
    m_strCaption = qs::views::Settings().fileMode != 0 && doc != nullptr
                       ? doc->GetDocumentTitle() + QStringLiteral(": ") + text
                       : text;
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(m_strCaption);
    if (SpreadsheetControl* ctrl = GetCtrl()) ctrl->SetTitle(text);
}

// ---- cells --------------------------------------------------------------------------

BOOL CObjectView::GetAt(int row, int col, CFormula* object) {
    // The object counts rows and columns from 0 and the grid from 1, so object cell (0,0) is
    // written to grid cell (1,1). Only initialized data objects are read.
    CFormula* obj = object != nullptr ? object : m_pObject;
    auto* data = dynamic_cast<CDataObject*>(obj);
    if (data == nullptr || !data->IsInitialized()) return FALSE;
    double value = 0.0;
    std::uint8_t flags = 0;
    if (data->GetAt(row, col, value, flags) != qsk::kOk) {
        ReportError(QStringLiteral("Error: CObjectView::GetAt\n"));
        return FALSE;
    }
    // A value the kernel hides leaves the grid cell as it is; a blank cell
    // (hidden and without a value) is emptied, so a cell that was just
    // cleared does not keep showing its old number.
    if ((flags & 4) && (flags & 1)) return TRUE;
    // Examples of flags: 1 writes the number, 0 or 4 empties the cell, and 5 returns above without
    // touching the grid. In that last case, no marks for bits 2, 8 or 16 are drawn either.
    const int status = WriteCell(m_pSS, row + 1, col + 1, value, flags);
    if (status != SS_OK) {
        ReportError(QStringLiteral("Error: SS::SetNbRC\n") + ErrorText(status).left(255));
        return FALSE;
    }
    return TRUE;
}

BOOL CObjectView::SetAt(int row, int col, const QString& text, double value, CFormula* object) {
    // Here the coordinates are the grid's, 1-based, and are shifted to the object's 0-based cells.
    // Row or column 0 is refused.
    CFormula* obj = object != nullptr ? object : m_pObject;
    auto* data = dynamic_cast<CDataObject*>(obj);
    if (data == nullptr || row < 1 || col < 1) return FALSE;
    using Kind = qs::views::CellEntry::Kind;
    qs::views::CellEntry entry = qs::views::ReadCellEntry(text, GetProject());
    // The grid's own number wins over the text when it has one (a typed
    // "5%" is 0.05).
    if (value != 0.0 && (entry.kind == Kind::Number || entry.kind == Kind::Words)) entry = {Kind::Number, value};
    return qs::views::StoreCellEntry(*data, row - 1, col - 1, entry) == qsk::kOk ? TRUE : FALSE;
}

int CObjectView::WriteCell(CSpreadsheetWnd* host, int row, int col, double value, std::uint8_t flags) {
    // The marks are drawn before the value is written. Bit 4, or a missing bit 1, leaves the cell
    // as empty text.
    if (host == nullptr || host->Ctrl() == nullptr) return SS_BadArgument;
    if (flags & 2) MarkCellFlag2(host, row, col);
    if (flags & 8) MarkCellFlag8(host, row, col);
    if (flags & 16) MarkCellFlag16(host, row, col);
    SpreadsheetControl* ctrl = host->Ctrl();
    if ((flags & 4) || !(flags & 1)) return ctrl->SetText(row, col, QString());
    return ctrl->SetNumber(row, col, value);
}

namespace {

void OutlineCell(CSpreadsheetWnd* host, int row, int col, int style, std::uint32_t colour) {
    // The guard takes no wait cursor and puts back the selection that was changed here to reach
    // the one cell. Every side of the cell gets the same colour.
    SpreadsheetControl* ctrl = host != nullptr ? host->Ctrl() : nullptr;
    if (ctrl == nullptr) return;
    ObjectViewGridGuard guard(nullptr, ctrl, false, false);
    ctrl->SetSelection(row, col, row, col);
    const QColor c = ColorFromRef(colour);
    ctrl->SetBorder(style, -1, -1, -1, -1, -1, c, c, c, c, c);
}

}  // namespace

void CObjectView::MarkCellFlag2(CSpreadsheetWnd* host, int row, int col) {
    SpreadsheetControl* ctrl = host != nullptr ? host->Ctrl() : nullptr;
    if (ctrl == nullptr) return;
    {
        // The cell is made active as well as selected, so GetPattern reads this cell's pattern. An
        // existing pattern keeps its style and foreground and only its background is replaced. A
        // cell without a pattern gets pattern 4. The block ends the guard before OutlineCell
        // starts its own.
        ObjectViewGridGuard guard(nullptr, ctrl, false, false);
        ctrl->SetSelection(row, col, row, col);
        ctrl->SetActiveCell(row, col);
        int pattern = 0;
        QColor fg, bg;
        ctrl->GetPattern(pattern, fg, bg);
        if (pattern == 0) ctrl->SetPattern(4, ColorFromRef(0xFFFFFF), ColorFromRef(0xFFFF00));
        else ctrl->SetPattern(pattern, fg, ColorFromRef(0xFFFF00));
    }
    OutlineCell(host, row, col, 1, 0xC0C0C0);
}

// Flags 8 and 16 draw border style 2, each in its own colour. ResetCellBorder draws the same
// style-1 outline that MarkCellFlag2 ends with.
void CObjectView::MarkCellFlag8(CSpreadsheetWnd* host, int row, int col) { OutlineCell(host, row, col, 2, 0xFF0000); }
void CObjectView::MarkCellFlag16(CSpreadsheetWnd* host, int row, int col) { OutlineCell(host, row, col, 2, 0x0A60FF); }
void CObjectView::ResetCellBorder(CSpreadsheetWnd* host, int row, int col) { OutlineCell(host, row, col, 1, 0xC0C0C0); }

// ---- source and formula ------------------------------------------------------------------

BOOL CObjectView::OpenSourceTable(CFormula* object) {
    // With one source it opens at once; with several the user chooses in a dialog. Cancelling the
    // dialog returns TRUE, because the command was handled even though nothing was opened.
    CFormula* obj = object != nullptr ? object : m_pObject;
    IObjectViewDocument* doc = GetObjectDocument();
    if (obj == nullptr || doc == nullptr) return FALSE;
    const auto& sources = obj->GetSources();
    if (sources.empty()) return FALSE;
    QSID id = 0;
    unsigned short layer = 0;
    if (sources.size() == 1) {
        id = sources.front()->GetIDNum();
        layer = GetIDLayer(id);
    } else {
        CSourceTablesDlg dialog(this);
        dialog.m_pProject = GetProject();
        dialog.m_pObject = obj;
        if (dialog.DoModal() != IDOK) return TRUE;
        id = dialog.m_lChosenId;
        layer = dialog.m_nChosenLayer;
    }
    // An id without a layer of its own is the view's layer.
    if (layer == 0) layer = m_nLayer;
    SetIDLayer(id, 0);
    // The layer travels to OpenObjectWindow as its own argument.
    return doc->OpenObjectWindow(id, layer, 1, 1, 0);
}

BOOL CObjectView::ShowFormula(CFormula* object) {
    CFormula* obj = object != nullptr ? object : m_pObject;
    if (obj == nullptr) return FALSE;
    CStringStack raw, resolved;
    // Fails only when there is no object or the kernel refuses the formula. An empty formula still
    // shows a message.
    if (obj->GetFormula(raw, resolved) != qsk::kOk) return FALSE;
    // A box without text tells nothing: fall back to the resolved formula,
    // then say that there is none.
    QString text = QString::fromStdString(raw.Join("")).trimmed();
    if (text.isEmpty()) text = QString::fromStdString(resolved.Join("")).trimmed();
    if (text.isEmpty()) text = QStringLiteral("This table has no formula: its figures are entered.");
    ::MessageBox(this, text, qs::fw::ApplicationName(), MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

BOOL CObjectView::ViewingInterpolationMethodVar() const {
    return SameKindTypeIndex(m_lObjectID, kInterpolationMethodVar) ? TRUE : FALSE;
}

// ---- commands ----------------------------------------------------------------------------------

namespace {

// The table cells a selection covers: whole rows or columns (-1, or the
// sheet's edge) reach only to the table's last row or column.
bool SelectedTableRange(SpreadsheetControl* ctrl, int& r1, int& c1, int& r2, int& c2) {
    // Whole rows or columns are given as -1 or beyond the table. Example with MaxRow 12: a whole
    // column selected as rows -1 to -1 becomes rows 1 to 12. An empty table (MaxRow 0) leaves r2
    // below r1, so the result is false.
    if (ctrl == nullptr || ctrl->GetSelection(0, r1, c1, r2, c2) != SS_OK) return false;
    const int maxRow = ctrl->MaxRow(), maxCol = ctrl->MaxCol();
    if (r1 < 1) r1 = 1;
    if (c1 < 1) c1 = 1;
    if (r2 < 1 || r2 > maxRow) r2 = maxRow;
    if (c2 < 1 || c2 > maxCol) c2 = maxCol;
    return r1 <= r2 && c1 <= c2;
}

// A cell as another program reads it: a number in full precision without
// the screen's currency signs, separators or padding; text trimmed.
QString PlainCellText(SpreadsheetControl* ctrl, int row, int col) {
    // Numbers keep 15 significant digits: one third is copied as 0.333333333333333. Text is
    // trimmed and cut to 255 characters. "\r\n" is replaced first so that a Windows line end
    // becomes one space, not two.
    const qs::ss::Cell* cell = ctrl->Sheet().CellAt(row, col);
    if (cell == nullptr || cell->kind == qs::ss::CellKind::Empty) return QString();
    if (cell->kind == qs::ss::CellKind::Number) return QString::number(cell->number, 'g', 15);
    // A label wrapped over lines stays one cell: its breaks and tabs would
    // start new rows and columns in whatever reads the copy.
    QString text = cell->text.trimmed().left(255);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar breaker : {QChar(u'\n'), QChar(u'\r'), QChar(u'\t')}) text.replace(breaker, QLatin1Char(' '));
    return text;
}

bool CellHoldsText(SpreadsheetControl* ctrl, int row, int col) {
    const qs::ss::Cell* cell = ctrl->Sheet().CellAt(row, col);
    // A label of spaces only does not count as text.
    return cell != nullptr && cell->kind == qs::ss::CellKind::Text && !cell->text.trimmed().isEmpty();
}

QString CellName(SpreadsheetControl* ctrl, int row, int col) {
    // Example: "row 3, column 2 (A / B)". The labels are added only when both headings have text.
    const QString rowLabel = ctrl->RowHeadingText(row).trimmed(), colLabel = ctrl->ColHeadingText(col).trimmed();
    QString name = QStringLiteral("row %1, column %2").arg(row).arg(col);
    if (!rowLabel.isEmpty() && !colLabel.isEmpty()) name += QStringLiteral(" (%1 / %2)").arg(rowLabel, colLabel);
    return name;
}

}  // namespace

BOOL CObjectView::IsEditableCell(int row, int col) {
    // Only the table's bounds are checked here; whether the object may be written is IsEditable's
    // concern.
    SpreadsheetControl* ctrl = GetCtrl();
    return ctrl != nullptr && row >= 1 && col >= 1 && row <= ctrl->MaxRow() && col <= ctrl->MaxCol();
}

bool CObjectView::ReadPastedNumber(const QString& text, double& value) const {
    using Kind = qs::views::CellEntry::Kind;
    // Blank and not-available fields are accepted with a value of 0, so the paste stores them as
    // emptied entries. Any letter refuses the field, whatever ReadCellEntry made of it, and words
    // are refused as well.
    value = 0.0;
    const qs::views::CellEntry entry = qs::views::ReadCellEntry(text, GetProject());
    if (entry.kind == Kind::Blank || entry.kind == Kind::NotAvailable) return true;
    // What typing refuses (letters) a paste refuses too.
    for (const QChar ch : text.trimmed())
        if (ch.isLetter()) return false;
    value = entry.value;
    return entry.kind == Kind::Number;
}

void CObjectView::ReloadFromObject() {
    if (OnFormat(nullptr)) OnUpdateData(FALSE);
}

void CObjectView::OnEditCopy() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return;
    // Any cell being typed into is ended before the grid is read.
    ctrl->EndEdit();
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!SelectedTableRange(ctrl, r1, c1, r2, c2)) return;
    // Exactly the selected rectangle: empty cells keep their place.
    QString text;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            text += PlainCellText(ctrl, r, c);
            if (c < c2) text += QLatin1Char('\t');
        }
        if (r < r2) text += QLatin1Char('\n');
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void CObjectView::OnEditCut() {
    // A read-only object is neither copied nor cleared by a cut. Copy runs first so the clipboard
    // holds the values before they are cleared.
    if (!IsEditable()) return;
    OnEditCopy();
    OnEditDelete();
}

void CObjectView::OnEditDelete() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || !IsEditable()) return;
    ctrl->EndEdit();
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!SelectedTableRange(ctrl, r1, c1, r2, c2)) return;
    BeginWaitCursor();
    // Each cleared cell goes to the object as an emptied entry does; the
    // grid then shows what the object holds.
    m_pObject->SetRecalcOn(0);
    bool failed = false;
    for (int r = r1; r <= r2 && !failed; ++r)
        for (int c = c1; c <= c2 && !failed; ++c)
            if (IsEditableCell(r, c) && !SetAt(r, c, QString(), 0.0)) failed = true;
    m_pObject->SetRecalcOn(1);
    ReloadFromObject();
    EndWaitCursor();
    if (failed) ReportError(QStringLiteral("Error: CObjectView::SetAt\n"));
}

void CObjectView::OnEditPaste() {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr || !IsEditable()) return;
    ctrl->EndEdit();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString body = clipboard != nullptr ? clipboard->text() : QString();
    // Carriage returns are removed and one trailing line end is dropped, so "1\t2\r\n" becomes the
    // single line "1\t2".
    body.remove(QLatin1Char('\r'));
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    if (body.isEmpty()) return;
    int top = 1, left = 1, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, top, left, r2, c2) != SS_OK) return;
    // A whole-row or whole-column selection reports -1; the paste then starts at row or column 1.
    top = std::max(top, 1);
    left = std::max(left, 1);

    struct Entry {
        int row, col;
        QString text;
        double value;
    };
    std::vector<Entry> entries;
    QStringList refused, passedOver;
    int refusedCount = 0;
    const QStringList lines = body.split(QLatin1Char('\n'));
    // Every field is checked before anything is written, so the paste is all or nothing. A field
    // outside the table is skipped when it is empty, or when it is text landing on a cell that
    // holds text. Anything else outside the table, or any field inside it that is not a number, is
    // refused.
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size(); ++j) {
            const int row = top + i, col = left + j;
            const QString field = fields[j].trimmed();
            QString why;
            double value = 0.0;
            if (!IsEditableCell(row, col)) {
                // An empty cell of a copied rectangle lands harmlessly outside the table,
                // and so does a label copied with its row onto a label (a row's name over
                // a row's name). Anything else there would be lost: the paste is refused.
                if (field.isEmpty()) continue;
                if (!ReadPastedNumber(field, value) && CellHoldsText(ctrl, row, col)) {
                    if (passedOver.size() < 10) passedOver << CellName(ctrl, row, col);
                    continue;
                }
                why = QStringLiteral("lies outside the cells that take data");
            } else if (!ReadPastedNumber(field, value)) {
                why = QStringLiteral("\"%1\" is not a number").arg(field.left(40));
            }
            if (!why.isEmpty()) {
                // All refusals are counted, but only the first ten are named.
                if (++refusedCount <= 10) refused << CellName(ctrl, row, col) + QStringLiteral(": ") + why;
                continue;
            }
            entries.push_back({row, col, field, value});
        }
    }
    if (refusedCount > 0) {
        // Example: 13 refusals list ten cells and then "... and 3 more". Nothing has been written
        // at this point.
        if (refusedCount > 10) refused << QStringLiteral("... and %1 more").arg(refusedCount - 10);
        ::MessageBox(this,
                     QStringLiteral("Nothing was pasted: these cells cannot take the pasted values.\n\n") +
                         refused.join(QLatin1Char('\n')),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // When every field was empty and outside the table, both lists are empty. The code then goes
    // on, writes nothing, and still reloads and selects.
    if (entries.empty() && !passedOver.isEmpty()) {
        // Only text landing beside the table: nothing would change, and the
        // user is told so rather than left to wonder where it went.
        ::MessageBox(this,
                     QStringLiteral("Nothing was pasted: the text lies outside the cells that take data (") +
                         passedOver.join(QStringLiteral(", ")) + QStringLiteral(")."),
                     qs::fw::ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    BeginWaitCursor();
    // As in OnEditDelete, recalculation is held off during the writes, and the first failure stops
    // the loop with earlier cells already stored.
    m_pObject->SetRecalcOn(0);
    bool failed = false;
    for (const Entry& e : entries)
        if (!SetAt(e.row, e.col, e.text, e.value)) {
            failed = true;
            break;
        }
    m_pObject->SetRecalcOn(1);
    ReloadFromObject();
    // The new selection spans the pasted lines and the widest line's fields, cut at the table's
    // edge. Example: three lines pasted at row 10 of an 11-row table select rows 10 and 11.
    const int rows = int(lines.size());
    int cols = 0;
    for (const QString& line : lines) cols = std::max(cols, int(line.count(QLatin1Char('\t'))) + 1);
    ctrl->SetSelection(top, left, std::min(top + rows - 1, ctrl->MaxRow()), std::min(left + cols - 1, ctrl->MaxCol()));
    ctrl->SetActiveCell(top, left);
    // Pasted figures widen their columns: the window grows to show them
    // (it opened the size of the empty table).
    FitFrameToTable(true);
    EndWaitCursor();
    if (failed) ReportError(QStringLiteral("Error: CObjectView::SetAt\n"));
}

BOOL CObjectView::CanPaste() const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return FALSE;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (ctrl->GetSelection(0, r1, c1, r2, c2) == SS_OK) {
        // A selection of the whole sheet reports its ends as the grid's limits or below 1. Pasting
        // onto it is refused.
        const bool allRows = r1 <= 1 && (r2 == kMaxGridRows || r2 < 1);
        const bool allCols = c1 <= 1 && (c2 == kMaxGridCols || c2 < 1);
        if (allRows && allCols) return FALSE;
    }
    // The clipboard is not asked here: update handlers run on every idle
    // pass, and asking another program's clipboard can take long. An empty
    // clipboard pastes nothing.
    return ctrl->GridSwitch(SSG_AllowEditing) && IsEditable();
}

namespace {

void ApplyScale(CObjectView* view, int scale) {
    // The scale is clamped, stored, and reported to the optional callback. The hint then goes to
    // every project view through the application's callback when there is one, otherwise to this
    // view's document, otherwise to this view alone.
    auto& settings = qs::views::Settings();
    settings.scale = qs::views::ClampScale(scale);
    if (settings.scaleChanged) settings.scaleChanged(settings.scale);
    if (settings.updateAllProjectViews) {
        settings.updateAllProjectViews(nullptr, HINT_SCALE, nullptr);
    } else if (view->GetDocument() != nullptr) {
        view->GetDocument()->UpdateAllViews(nullptr, HINT_SCALE, nullptr);
    } else {
        view->OnUpdate(nullptr, HINT_SCALE, nullptr);
    }
}

}  // namespace

void CObjectView::OnZoomIn() {
    // Zoom moves in steps of 10 and stops at 10 and 400, the same bounds the update handlers use
    // to enable these commands.
    if (qs::views::Settings().scale < 400) ApplyScale(this, qs::views::Settings().scale + 10);
}

void CObjectView::OnZoomOut() {
    if (qs::views::Settings().scale > 10) ApplyScale(this, qs::views::Settings().scale - 10);
}

void CObjectView::OnShowGraph() {
    if (IObjectViewDocument* doc = GetObjectDocument()) doc->OpenObjectWindow(GetGraphIDOf(m_lObjectID), m_nLayer, 1, 1, 0);
}

// ---- context menu ------------------------------------------------------------------------------

namespace {

const std::vector<qs::fw::MenuItem>& ObjectViewPopupMenu() {
    using qs::fw::MenuItem;
    // The menu is registered on the first call and looked up on every later one. It is a single
    // "_POPUP_" entry whose children are the items shown.
    if (const auto* registered = qs::fw::FindMenu(IDR_OBJECTVIEW_POPUP)) return *registered;
    qs::fw::RegisterMenu(
        IDR_OBJECTVIEW_POPUP,
        {MenuItem(QStringLiteral("_POPUP_"),
                  std::vector<MenuItem>{
                      MenuItem(QStringLiteral("Cu&t\tCtrl+X"), ID_EDIT_CUT),
                      MenuItem(QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY),
                      MenuItem(QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE),
                      MenuItem::Separator(),
                      MenuItem(QStringLiteral("E&dit Cell note..."), ID_EDIT_CELLNOTE),
                      MenuItem::Separator(),
                      MenuItem(QStringLiteral("&Exclude Factor(s) from Statistics"), ID_EXCLUDE_OUTLIERS),
                      MenuItem(QStringLiteral("&Include Factor(s) in Statistics"), ID_INCLUDE_OUTLIERS),
                      MenuItem::Separator(),
                      MenuItem(QStringLiteral("View &Source data"), ID_VIEW_SOURCE),
                      MenuItem(QStringLiteral("View &Formula"), ID_VIEW_FORMULA),
                      MenuItem(QStringLiteral("View &Navigator\tAlt+V"), ID_VIEW_NAVIGATOR),
                      MenuItem::Separator(),
                      MenuItem(QStringLiteral("Tail Fact&or Analysis"),
                               std::vector<MenuItem>{MenuItem(QStringLiteral("&New"), ID_TAILFACTOR_NEW),
                                                     MenuItem(QStringLiteral("&Edit"), ID_TAILFACTOR_EDIT),
                                                     MenuItem(QStringLiteral("&Delete"), ID_TAILFACTOR_DELETE)}),
                      MenuItem(QStringLiteral("&Set Flood Fill"),
                               std::vector<MenuItem>{
                                   MenuItem(QStringLiteral("&Selected Development Factors ..."), ID_SET_SDF_FLOODFILL),
                                   MenuItem(QStringLiteral("&Interpolated Development Factors..."),
                                            ID_SET_INTERP_FLOODFILL),
                                   MenuItem(QStringLiteral("&Set Ultimates Flood Fill Options ..."), 33051)}),
                      MenuItem(QStringLiteral("&Execute Flood Fill"),
                               std::vector<MenuItem>{
                                   MenuItem(QStringLiteral("&Selected Development Factors"), ID_RUN_SDF_FLOODFILL),
                                   MenuItem(QStringLiteral("&Interpolated Development Factors"),
                                            ID_RUN_INTERP_FLOODFILL),
                                   MenuItem(QStringLiteral("&Execute Ultimates Flood Fill Options"), 33052)}),
                  })});
    return *qs::fw::FindMenu(IDR_OBJECTVIEW_POPUP);
}

void AddPopupItems(QMenu* menu, const std::vector<qs::fw::MenuItem>& items, CWnd* target, bool fileMode) {
    for (const qs::fw::MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        // Text after a tab is the shortcut, shown beside the label.
        const QString label = item.text.section(u'\t', 0, 0);
        const QString shortcut = item.text.section(u'\t', 1);
        if (!item.items.empty()) {
            // Projects in files have no flood fills to set or run from here.
            if (fileMode && (item.text == QStringLiteral("&Set Flood Fill") || item.text == QStringLiteral("&Execute Flood Fill")))
                continue;
            AddPopupItems(menu->addMenu(label), item.items, target, fileMode);
            continue;
        }
        QAction* action = menu->addAction(label);
        action->setData(item.id);
        if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
        // Each item's state is asked of the command target's update handlers at build time. An
        // item whose handler did not set its state stays enabled.
        CCmdUI ui;
        ui.m_nID = item.id;
        ui.m_pOther = menu;
        ui.DoUpdate(target, TRUE);
        action->setEnabled(ui.m_bEnableChanged ? ui.m_enabled : true);
        if (ui.m_check) {
            action->setCheckable(true);
            action->setChecked(*ui.m_check != 0);
        }
        const UINT id = item.id;
        // If the target is destroyed while the menu is open, the QPointer goes null and the
        // command is dropped rather than sent.
        QPointer<QWidget> alive = dynamic_cast<QWidget*>(target);
        QObject::connect(action, &QAction::triggered, menu, [target, alive, id] {
            if (alive) target->SendMessage(WM_COMMAND, id, 0);
        });
    }
}

}  // namespace

CWnd* CObjectView::CommandTarget() {
    // Commands go to the top-level window when it is a CWnd, so they take the application's
    // routing. Otherwise they go to the view.
    if (auto* top = dynamic_cast<CWnd*>(window()); top != nullptr) return top;
    return this;
}

QMenu* CObjectView::BuildContextMenu(QWidget* parent) {
    const auto& popups = ObjectViewPopupMenu();
    // The menu has a Qt parent, but ShowContextMenu deletes it itself as soon as exec returns.
    auto* menu = new QMenu(parent);
    if (!popups.empty()) AddPopupItems(menu, popups.front().items, CommandTarget(), qs::views::Settings().fileMode == 1);
    return menu;
}

void CObjectView::ShowContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(BuildContextMenu(this));
    // exec blocks until an item is chosen or the menu is dismissed. The chosen action's triggered
    // slot sends the command before the menu is deleted.
    menu->exec(globalPos);
}

void CObjectView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    event->accept();
}

bool CObjectView::eventFilter(QObject* watched, QEvent* event) {
    SpreadsheetControl* ctrl = GetCtrl();
    // Only events of the grid and its viewport are handled here. Returning true keeps the grid
    // from acting on them too.
    if (ctrl != nullptr && (watched == ctrl || watched == ctrl->viewport())) {
        if (event->type() == QEvent::ContextMenu) {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // From the keyboard: at the grid's top-left corner, 5 pixels in.
            ShowContextMenu(menuEvent->reason() == QContextMenuEvent::Keyboard ? ctrl->mapToGlobal(QPoint(5, 5))
                                                                               : menuEvent->globalPos());
            return true;
        }
        // Tooltips are handled on the viewport only, where the help event's position is in the
        // grid's cell coordinates. A cell without a note hides any tooltip still showing.
        if (event->type() == QEvent::ToolTip && watched == ctrl->viewport()) {
            // A noted cell says its note when the pointer rests on it.
            auto* help = static_cast<QHelpEvent*>(event);
            int row = 0, col = 0;
            const QString note = ctrl->HitTest(help->pos(), row, col) ? CellNoteAt(row, col) : QString();
            if (note.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), note, ctrl->viewport());
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Shift+F10 opens the menu at the same corner as the keyboard's menu key.
            if (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) {
                ShowContextMenu(ctrl->mapToGlobal(QPoint(5, 5)));
                return true;
            }
        }
    }
    return CView::eventFilter(watched, event);
}

QSize CObjectView::sizeHint() const {
    SpreadsheetControl* ctrl = GetCtrl();
    if (ctrl == nullptr) return CView::sizeHint();
    const QSize heading = ctrl->HeadingSize();
    // At least one row and one column are measured, so an empty table still has a size. Example at
    // 96 dpi and a scale of 100: a table of 9600x3000 twips is 640x200 pixels. A frame width of 1
    // adds 4 to each, and 16-pixel scroll bars bring the result to 660x220.
    const QSize table = ctrl->MeasureRange(1, 1, std::max(1, ctrl->MaxRow()), std::max(1, ctrl->MaxCol()));
    // Twips to pixels at the view's scale.
    const double scale = ctrl->ViewScale() / 100.0;
    const double xPerTwip = logicalDpiX() * scale / 1440.0, yPerTwip = logicalDpiY() * scale / 1440.0;
    const int border = 2 * (style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int w = int((heading.width() + table.width()) * xPerTwip + 0.5) + border;
    int h = int((heading.height() + table.height()) * yPerTwip + 0.5) + border;

    // The space the frame may take: the main window's client area.
    QSize room;
    for (QWidget* w2 = parentWidget(); w2 != nullptr; w2 = w2->parentWidget())
        if (auto* area = qobject_cast<QMdiArea*>(w2)) {
            room = area->viewport()->size() - QSize(3 + 16, 3 + 40);  // less the frame's title and borders
            break;
        }
    // Outside an MDI area, or when the area is smaller than 200x120, three quarters of the
    // available screen is used instead, or 1000x650 with no screen.
    if (!room.isValid() || room.width() < 200 || room.height() < 120) {
        const QScreen* screen = this->screen();
        room = screen ? screen->availableGeometry().size() * 3 / 4 : QSize(1000, 650);
    }
    // The grid always shows both scroll bars.
    w += bar;
    h += bar;
    // The result never drops below 200x120, even when the room is smaller.
    return QSize(std::clamp(w, 200, std::max(200, room.width())), std::clamp(h, 120, std::max(120, room.height())));
}

QString CObjectView::CellNoteAt(int row, int col) const {
    // Grid cells are 1-based and the object's notes 0-based. A failed read gives an empty note,
    // and so no tooltip.
    const auto* data = dynamic_cast<const CDataObject*>(m_pObject);
    std::string note;
    if (data == nullptr || !data->DoesCellHaveNote(row - 1, col - 1) || data->GetNoteInCell(row - 1, col - 1, note) != 0)
        return QString();
    return QString::fromStdString(note);
}
