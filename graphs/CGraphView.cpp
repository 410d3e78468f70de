/*
 * Shows a kernel graph in a chart control inside a frame, maps the frame's graph commands to
 * handlers, and keeps the frame's toolbar controls enabled and checked through the same update
 * handlers the menus use. OnCreate takes the graph from the project, running the data source
 * dialog for a new one, then hands it to the data bar and registers as its event receiver;
 * OnInitialUpdate names and loads the style, draws, and fills the style list. Every drawing goes
 * through RefreshGraph, which restores the byte snapshot in m_savedAppearance unless zoomed;
 * zooming, data source changes and the designer take that snapshot. Saving writes into the master
 * graph or into the navigator, in a database project inside a transaction under a creation lock,
 * with the graph reverted when the database refuses it.
 */
#include "CGraphView.h"


#include "NavigatorLink.h"
#include "CKDVVantor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>

#include <memory>

#include "CChooseGraphElementsDlg.h"
#include "CCmdUI.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CGraph.h"
#include "CGraphChartWnd.h"
#include "CGraphDataBar.h"
#include "CGraphIterators.h"
#include "CNewGraphDlg.h"
#include "CProject.h"
#include "CSelectDataSourceDlg.h"
#include "CSourceTablesDlg.h"
#include "CommandIds.h"
#include "GraphCreationLock.h"
#include "GraphHost.h"
#include "IObjectViewDocument.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "CProjectDoc.h"

using qs::chart::kChartLine;
using qs::chart::kChartXY;

namespace {

// The navigator of the graph's project shows the saved graph.
void RefreshNavigator(CDocument* document) {
    if (auto* doc = dynamic_cast<CProjectDoc*>(document)) doc->Services().navigator.Refresh();
}

}  // namespace

namespace {

// Ids below this floor whose type is not 8 are table graphs (IsTableGraphId): such a graph opens
// unsaved and saves into its master under its own id.
constexpr QSID kGraphIdFloor = 1000000000;
const char* const kSaved = "Your data settings have been saved.";

// Commands that mean nothing in a graph window.
constexpr UINT kAlwaysDisabled[] = {57648, 32962, 32827, 32983, 32815, 32816, 32933};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// For example, an id under 1000000000 of any type but 8 is a table graph; an id at or above the
// floor never is.
bool IsTableGraphId(QSID id) { return id < kGraphIdFloor && GetIDDOType(id) != 8; }

}  // namespace

// The chart fills the view (resizeEvent); any appearance change marks m_bStyleChanged, which makes
// Cancel ask before it discards work.
CGraphView::CGraphView(QWidget* parent) : CView(parent) {
    m_pChart = new CGraphChartWnd(this);
    m_pChart->onContextMenu = [this](const QPoint& p) { ShowContextMenu(p); };
    m_pChart->onZoomed = [this] { UpdateBarControls(); };
    QObject::connect(m_pChart, &qs::chart::ChartControl::AppearanceChanged, this, [this] { m_bStyleChanged = true; });

    // A click on a checkable toolbar button has already toggled it, so its state is the wanted
    // one; from a menu or other source the fallback toggles the current state, e.g. zoom off gives
    // true.
    const auto checked = [this](UINT id, bool fallback) {
        auto* button = qobject_cast<QAbstractButton*>(FrameControl(int(id)));
        return button != nullptr && button->isCheckable() ? button->isChecked() : fallback;
    };
    MapCommand(ID_GRAPH_VIEW_SOURCE, [this] { OnViewSourceData(); });
    MapCommand(ID_GRAPH_DATA_SOURCE, [this] { OnDataSource(); });
    MapCommand(ID_GRAPH_WIZARD, [this] { OnWizard(); });
    MapCommand(ID_GRAPH_DESIGNER, [this] { OnDesigner(); });
    // Mapped to nothing, so the command is handled but does nothing.
    MapCommand(ID_GRAPH_CHANGE_STYLES, [] {});
    MapCommand(ID_GRAPH_SAVE_TO_NAVIGATOR, [this] { OnSaveToNavigator(); });
    MapCommand(IDC_GRAPH_SAVE_STYLE, [this] { OnSaveStyle(); });
    // The loaded style is drawn at once.
    MapCommand(IDC_GRAPH_LOAD_STYLE, [this] {
        OnLoadStyle();
        RefreshGraph(FALSE);
    });
    MapCommand(IDC_GRAPH_ENABLE_ZOOM, [this, checked] { OnEnableZoom(checked(IDC_GRAPH_ENABLE_ZOOM, !m_bZoom)); });
    MapCommand(IDC_GRAPH_RESET_ZOOM, [this] { OnResetZoom(); });
    // The fallback turns single series on when the graph is not yet multi-tables, mirroring the
    // check state shown below.
    MapCommand(IDC_GRAPH_SINGLE_SERIES, [this, checked] {
        OnSingleSeries(checked(IDC_GRAPH_SINGLE_SERIES, m_pGraph != nullptr && !m_pGraph->IsGraphMultiTables()));
    });
    MapCommand(IDC_GRAPH_ADJUST_Y, [this, checked] {
        OnAdjustYAxis(checked(IDC_GRAPH_ADJUST_Y, m_pGraph != nullptr && m_pGraph->GetAdjustYAxis() == 0));
    });
    MapCommand(IDC_GRAPH_CLOSE, [this] { OnCloseWithoutQuestions(); });
    MapCommand(IDC_GRAPH_SAVE, [this] { OnSaveGraph(); });
    MapCommand(IDC_GRAPH_DELETE_STYLE, [this] { OnDeleteStyle(); });
    MapCommand(IDC_GRAPH_FILE_CHECK, [this] { FillStyleList(); });
    // Print direct prints this graph; File > Print stays the application's
    // (the Print List dialog), whichever window is active.
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnPrintGraph(); });

    // Each of these command ids is disabled whenever this view routes the update.
    for (UINT id : kAlwaysDisabled) MapUpdateCommand(id, [](CCmdUI* ui) { ui->Enable(FALSE); });
    // Saving to the navigator is possible for a graph never saved there or one that must be saved
    // as new.
    MapUpdateCommand(ID_GRAPH_SAVE_TO_NAVIGATOR, [this](CCmdUI* ui) {
        ui->Enable(m_pGraph != nullptr && (m_bUnsaved || m_pGraph->ShouldSaveAsNewGraph()));
    });
    // These stay off while zoomed: zooming replaced the chart's type and look, which a wizard,
    // designer, style or print would otherwise pick up.
    for (UINT id : {UINT(ID_GRAPH_WIZARD), UINT(ID_GRAPH_DESIGNER), UINT(IDC_GRAPH_SAVE_STYLE),
                    UINT(IDC_GRAPH_LOAD_STYLE), UINT(ID_FILE_PRINT_DIRECT)})
        MapUpdateCommand(id, [this](CCmdUI* ui) { ui->Enable(m_pGraph != nullptr && !m_bZoom); });
    // Zoom applies only to line and XY charts; the check shows m_bZoom.
    MapUpdateCommand(IDC_GRAPH_ENABLE_ZOOM, [this](CCmdUI* ui) {
        ui->Enable(m_pChart->ChartType() == kChartLine || m_pChart->ChartType() == kChartXY);
        ui->SetCheck(m_bZoom ? 1 : 0);
    });
    // Reset only matters for an XY chart whose Y axis no longer follows the data, as after a band
    // zoom.
    MapUpdateCommand(IDC_GRAPH_RESET_ZOOM, [this](CCmdUI* ui) {
        ui->Enable(m_pChart->ChartType() == kChartXY && !m_pChart->AxisScale(qs::chart::AxisY).automatic);
    });
    MapUpdateCommand(IDC_GRAPH_ADJUST_Y, [this](CCmdUI* ui) {
        ui->Enable(m_pChart->ChartType() == kChartLine || m_pChart->ChartType() == kChartXY);
        ui->SetCheck(m_pGraph != nullptr && m_pGraph->GetAdjustYAxis() != 0 ? 1 : 0);
    });
    MapUpdateCommand(IDC_GRAPH_SINGLE_SERIES, [this](CCmdUI* ui) {
        ui->Enable(m_pGraph != nullptr && m_pGraph->CanForceComposite());
        ui->SetCheck(m_pGraph != nullptr && m_pGraph->IsGraphMultiTables() ? 1 : 0);
    });
}

// Lets go of the graph the way a closing frame does.
CGraphView::~CGraphView() { ReleaseGraph(); }

// Unregisters as event receiver, clears the data bar only while it still shows this graph, and
// releases the graph through the project it was opened in; both pointers are cleared, so a second
// call returns at once.
void CGraphView::ReleaseGraph() {
    if (m_pGraph == nullptr) return;
    m_pGraph->RemoveEventReceiver(this);
    if (m_pDataBar != nullptr && m_pDataBar->GetGraph() == m_pGraph) m_pDataBar->SetGraph(nullptr);
    // Not through the document: a closing frame has taken the view off it.
    if (m_pOpenedIn != nullptr) m_pOpenedIn->ReleaseGraphObject(m_pGraph, this);
    else m_pGraph->RemoveWindow(this);
    m_pGraph = nullptr;
    m_pOpenedIn = nullptr;
}

// The explicitly set document wins; otherwise the view's own document, if it is an object view
// document.
IObjectViewDocument* CGraphView::GetObjectDocument() const {
    if (m_pDoc != nullptr) return m_pDoc;
    return dynamic_cast<IObjectViewDocument*>(GetDocument());
}

CProject* CGraphView::GetProject() const {
    IObjectViewDocument* doc = GetObjectDocument();
    return doc != nullptr ? doc->GetProject() : nullptr;
}

// Uses the graph's view layer while a graph is held, else the layer remembered at creation; empty
// without a project.
QString CGraphView::LayerName() const {
    std::string name;
    if (CProject* project = GetProject())
        project->GetNameLayer(name, m_pGraph != nullptr ? m_pGraph->GetViewLayer() : m_nLayer);
    return Q(name);
}

// Null when the view has no frame or the frame has no control with that id.
QWidget* CGraphView::FrameControl(int id) const {
    CFrameWnd* frame = GetParentFrame();
    return frame != nullptr ? frame->GetDlgItem(id) : nullptr;
}

QComboBox* CGraphView::StyleList() const { return qobject_cast<QComboBox*>(FrameControl(IDC_GRAPH_STYLE_LIST)); }

// ---------------------------------------------------------------- life

int CGraphView::OnCreate() {
    // Returns -1 to fail creation: no document or project, or no graph for the pending id and
    // layer.
    IObjectViewDocument* doc = GetObjectDocument();
    CProject* project = GetProject();
    if (doc == nullptr || project == nullptr) return -1;
    m_lObjectId = doc->GetPendingObjectID();
    m_nLayer = doc->GetPendingLayer();
    m_pGraph = project->GetGraphObject(m_lObjectId, this, m_nLayer);
    if (m_pGraph == nullptr) return -1;
    m_pOpenedIn = project;
    // A type 8 id with instance 0 gets its tables first; cancelling the dialog cancels the
    // inserter's pending tables and the window is not created.
    if (GetIDDOType(m_lObjectId) == 8 && GetIDInstance(m_lObjectId) == 0) {
        CGraphTableInserter& inserter = m_pGraph->GetTableInserter();
        CSelectDataSourceDlg dialog(project, nullptr, &inserter, this);
        if (dialog.DoModal() != IDOK) {
            inserter.Cancel();
            return -1;
        }
        inserter.Finalize();
        m_bUnsaved = true;
    } else {
        // An existing graph counts as unsaved only when it is a table graph.
        m_bUnsaved = IsTableGraphId(m_lObjectId);
    }
    // The data bar lives in a dock of the frame; its "Add Table(s)" runs this view's data source
    // command.
    if (auto* dock = qobject_cast<QDockWidget*>(FrameControl(ID_GRAPH_DATA_BAR))) m_pDataBar = qs::graphs::DataBarOf(dock);
    if (m_pDataBar != nullptr) {
        m_pDataBar->SetGraph(m_pGraph);
        m_pDataBar->onAddTables = [this] { OnDataSource(); };
    }
    // Registered last, after creation can no longer fail.
    m_pGraph->SetEventReceiver(this);
    return 0;
}

void CGraphView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Nothing to set up when creation found no graph.
    if (m_pGraph == nullptr) return;
    // The database controls show only where styles live in the database.
    const bool database = DatabaseStyles() != nullptr;
    for (int id : {IDC_GRAPH_DELETE_STYLE, IDC_GRAPH_FILE_LABEL, IDC_GRAPH_FILE_CHECK})
        if (QWidget* w = FrameControl(id)) w->setVisible(database);
    // The dirty flag is read and restored around the rename so only the user's changes count.
    if (m_pGraph->GetStyleName().empty()) {
        // Naming the default style is no change of the user's (a new graph
        // stays as unsaved as it was).
        const bool dirty = m_pGraph->IsDirty();
        m_pGraph->SetStyleName(kDefaultStyle.toStdString());
        m_pGraph->SetDirty(dirty);
    }
    // The style is loaded before the first drawing so the chart is drawn in it; the flags are set
    // after, so the appearance changes of setup are not taken for the user's and OnGraphModified
    // ignores them.
    LoadStyle(StyleAutomatic);
    RefreshGraph(FALSE);
    FillStyleList();
    m_bStyleChanged = false;
    m_bInitialised = true;
    if (QComboBox* list = StyleList()) {
        // Disconnected first so a repeated initial update does not connect the list twice.
        QObject::disconnect(list, &QComboBox::activated, this, nullptr);
        QObject::connect(list, &QComboBox::activated, this, [this, list](int index) {
            OnStyleSelected(list->itemText(index));
        });
    }
    UpdateBarControls();
}

void CGraphView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    CView::OnUpdate(pSender, lHint, pHint);
    if (m_pGraph == nullptr) return;
    // When the master graph has a name that differs from this graph's, both names are copied and
    // the chart redrawn, which also sets the frame title.
    if (const CGraph* master = m_pGraph->GetMaster(); master != nullptr && master->HasName() &&
        (master->GetIDLongName() != m_pGraph->GetIDLongName() || master->GetIDShortName() != m_pGraph->GetIDShortName())) {
        m_pGraph->SetIDLongName(master->GetIDLongName());
        m_pGraph->SetIDShortName(master->GetIDShortName());
        // The chart's title is the graph's name too.
        if (m_bInitialised) RefreshGraph(FALSE);
        return;
    }
    SetFrameTitle();
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    m_pChart->setGeometry(0, 0, event->size().width(), event->size().height());
}

// Draws the graph into the chart: e.g. 500 rows by 50 columns is 25000 points, above 20000, so the
// wait cursor shows; the scope guard restores it on every return.
int CGraphView::RefreshGraph(BOOL /*fromEvent*/) {
    if (m_pGraph == nullptr) return 0;
    // Hundreds of series take a moment to gather and draw: the cursor says so.
    constexpr long kLargeGraph = 20000;  // points
    const bool large = long(m_pGraph->GetNumDataRows()) * m_pGraph->GetNumDataColumns() > kLargeGraph;
    if (large) QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([large] {
        if (large) QApplication::restoreOverrideCursor();
    });
    m_draw.ResetExtremes();
    // While set, OnXRefresh ignores events raised during the fill.
    m_bRefreshing = true;
    // A zoomed chart keeps its current look; otherwise the snapshot, or the automatic style, comes
    // back before filling.
    if (!m_bZoom) RestoreAppearance();
    m_draw.zoom = m_bZoom;
    m_draw.layerName = LayerName();
    const int result = qs::graphs::FillChart(*m_pChart, *m_pGraph, m_draw, m_styles);
    m_bRefreshing = false;
    SetFrameTitle();
    // The view's object id follows the graph's id once the graph has one.
    if (const QSID id = m_pGraph->GetGraphID(); id != 0) m_lObjectId = DelGraphIDOf(id);
    UpdateBarControls();
    return result;
}

// Without a snapshot the chart takes the automatic style again.
void CGraphView::RestoreAppearance() {
    if (!m_savedAppearance.isEmpty()) m_pChart->RestoreFromMemory(m_savedAppearance);
    else LoadStyle(StyleAutomatic);
}

// With keepExisting the first snapshot stays, so a look saved before a zoom survives a later data
// source change; without it the current look replaces it. A failed save leaves the old snapshot.
void CGraphView::SaveAppearanceToMemory(bool keepExisting) {
    if (keepExisting && !m_savedAppearance.isEmpty()) return;
    QByteArray bytes;
    if (m_pChart->SaveToMemory(&bytes)) m_savedAppearance = bytes;
}

// A named graph shows "name (layer)", an unnamed one "Graph of" and its drawn title; in file mode
// the document title comes first.
void CGraphView::SetFrameTitle() {
    if (m_pGraph == nullptr) return;
    QString title;
    if (m_pGraph->HasName())
        title = Q(m_pGraph->GetIDName(-1)).trimmed() + QStringLiteral(" (") + LayerName() + QLatin1Char(')');
    else
        title = QStringLiteral("Graph of ") + qs::graphs::GraphTitle(*m_pGraph, m_draw);
    if (qs::graphs::IsFileMode())
        if (IObjectViewDocument* doc = GetObjectDocument()) title = doc->GetDocumentTitle() + QStringLiteral(": ") + title;
    m_strTitle = title;
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(title);
}

// Only file mode marks the project; otherwise nothing is marked.
void CGraphView::MarkProjectModified() {
    if (!qs::graphs::IsFileMode()) return;
    if (CProject* project = GetProject()) project->SetModifiedFlag(true);
}

void CGraphView::OnGraphModified(CGraph*) {
    // Setting the view up (naming the default style the graph is drawn in)
    // changes nothing the user would save.
    if (!m_bInitialised) return;
    MarkProjectModified();
}

void CGraphView::XRefresh(CFormula*, int, long) { OnXRefresh(); }

// Only this view's graph is cleared, and without releasing it, since it is already going.
void CGraphView::KernelObjectGone(CFormula* object) {
    // The data bar let go of the graph itself (CGraphDataBar::OnGraphGone).
    if (object == nullptr || object != static_cast<CFormula*>(m_pGraph)) return;
    m_pGraph = nullptr;
    m_pOpenedIn = nullptr;
}

// Recatalogues and redraws; the flag stops events raised by the recatalogue from starting another
// refresh.
void CGraphView::OnXRefresh() {
    if (m_bRefreshing || m_pGraph == nullptr) return;
    m_bRefreshing = true;
    m_pGraph->RecatalogAndRefresh();
    m_bRefreshing = false;
    RefreshGraph(FALSE);
}

// Asks the project to close the given object for this view; null does nothing.
void CGraphView::SetKernelLink(CFormula* object) {
    if (object != nullptr)
        if (CProject* project = GetProject()) project->CloseObject(object, this);
}

void CGraphView::RefreshAfterReattach() {
    if (m_pGraph != nullptr) m_pGraph->RecatalogAndRefresh();
}

// Runs each control's update handler through a CCmdUI and applies its result: enabled only when
// the handler set it, checked only for checkable buttons.
void CGraphView::UpdateBarControls() {
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr) return;
    for (UINT id : {UINT(IDC_GRAPH_SAVE_STYLE), UINT(IDC_GRAPH_LOAD_STYLE), UINT(IDC_GRAPH_ENABLE_ZOOM),
                    UINT(IDC_GRAPH_RESET_ZOOM), UINT(IDC_GRAPH_ADJUST_Y), UINT(IDC_GRAPH_SINGLE_SERIES)}) {
        QWidget* control = FrameControl(int(id));
        if (control == nullptr) continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(this, FALSE);
        if (ui.m_bEnableChanged) control->setEnabled(ui.m_enabled);
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && ui.m_check && button->isCheckable()) {
            // Blocked so setting the check does not fire the command again.
            const QSignalBlocker block(button);
            button->setChecked(*ui.m_check != 0);
        }
    }
    // Styles cannot be chosen while zoomed.
    if (QComboBox* list = StyleList()) list->setEnabled(!m_bZoom);
}

// ---------------------------------------------------------------- commands

void CGraphView::OnDataSource() {
    CProject* project = GetProject();
    if (m_pGraph == nullptr || project == nullptr) return;
    // The dialog gets the graph's current tables; the inserter holds the additions until Finalize
    // or Cancel.
    CTableIterator tables(m_pGraph);
    CGraphTableInserter& inserter = m_pGraph->GetTableInserter();
    CSelectDataSourceDlg dialog(project, &tables, &inserter, this);
    if (dialog.DoModal() != IDOK) {
        inserter.Cancel();
        return;
    }
    // The look before the tables change is kept, or an earlier snapshot if one exists.
    SaveAppearanceToMemory(true);
    inserter.Finalize();
    // A new graph, or one with an index below 501, becomes unsaved.
    if (GetIDInstance(m_lObjectId) == 0 || GetIDIndex(m_lObjectId) < 501) m_bUnsaved = true;
    UpdateBarControls();
}

void CGraphView::OnViewSourceData() {
    CProject* project = GetProject();
    IObjectViewDocument* doc = GetObjectDocument();
    if (m_pGraph == nullptr || project == nullptr || doc == nullptr) return;
    CTableIterator tables(m_pGraph);
    if (tables.GetCount() == 0) return;
    QSID id = 0;
    unsigned short layer = 0;
    // One table opens directly; several need the person to choose one.
    if (tables.GetCount() == 1) {
        CTableAdapter* only = nullptr;
        tables.GetNext(only);
        id = static_cast<QSID>(only->GetID());
        layer = GetIDLayer(id);
    } else {
        CSourceTablesDlg dialog(this);
        dialog.m_pProject = project;
        dialog.m_pObject = m_pGraph;
        if (dialog.DoModal() != IDOK) return;
        id = dialog.m_lChosenId;
        layer = dialog.m_nChosenLayer;
    }
    // The table's window opens with layer 0 and instance 1 in the id; a chosen layer of 0 falls
    // back to the graph's view layer.
    SetIDLayer(id, 0);
    SetIDInstance(id, 1);
    if (layer == 0) layer = m_pGraph->GetViewLayer();
    doc->OpenObjectWindow(id, layer, 1, 1, 0);
}

void CGraphView::OnDesigner() {
    if (m_pGraph == nullptr || m_bZoom) return;
    // Only a designer closed with OK changes anything.
    if (m_pChart->ShowEditor() != IDOK) return;
    // The title and footnote are the graph's: every drawing fills them in
    // from it, so what the person wrote goes into the graph at once (and is
    // saved with it), not only into the chart until the next drawing.
    CGraphData& data = m_pGraph->GetData();
    const QString title = m_pChart->Title().trimmed(), footnote = m_pChart->Footnote();
    // Comparing with the title the last drawing filled in tells a written title from the graph's
    // own; only a written one renames the graph.
    if (title != m_draw.filledTitle || footnote != Q(data.GetFootnote())) {
        if (title != m_draw.filledTitle) data.SetName(title.toStdString());
        data.SetFootnote(footnote.toStdString());
        data.SetStatus(0);
        m_pGraph->SetDirty(true);
        MarkProjectModified();
    }
    // The designer's look replaces the snapshot, so the redraw restores it rather than the
    // pre-designer look.
    SaveAppearanceToMemory(false);
    // Drawn again at once, as every later drawing and every print will draw it.
    RefreshGraph(FALSE);
}

void CGraphView::OnEnableZoom(bool on) {
    if (m_pGraph == nullptr) return;
    // Switching on snapshots the look (keeping an older snapshot) and turns the chart into an
    // empty XY chart; switching off needs no step here, as RefreshGraph restores the snapshot once
    // m_bZoom is false.
    if (on && !m_bZoom) {
        // Zooming works on an XY chart whose Y axis follows the data, unless
        // the person fixed its scale in the designer: that scale holds.
        SaveAppearanceToMemory(true);
        m_pChart->ClearData();
        m_pChart->SetChartType(kChartXY);
        if (!m_pChart->GetAppearance().axes[qs::chart::AxisY].scaleSet) {
            qs::chart::ValueScale y = m_pChart->AxisScale(qs::chart::AxisY);
            y.automatic = true;
            m_pChart->SetAxisScale(qs::chart::AxisY, y);
        }
    }
    m_bZoom = on;
    m_pChart->SetZoomEnabled(on);
    RefreshGraph(FALSE);
}

void CGraphView::OnResetZoom() {
    if (m_pGraph == nullptr) return;
    // The Y axis follows the data again, or goes back to the scale the
    // person fixed in the designer (kept with the appearance saved when the
    // zoom began; a band zoom since has changed the chart's own).
    qs::chart::ValueScale y = m_pChart->AxisScale(qs::chart::AxisY);
    y.automatic = true;
    // A designer-fixed Y scale comes from the snapshot when it holds one; otherwise the chart's
    // current scale stays.
    if (m_pChart->GetAppearance().axes[qs::chart::AxisY].scaleSet) {
        qs::chart::Appearance saved;
        if (!m_savedAppearance.isEmpty() && qs::chart::Appearance::FromBytes(m_savedAppearance, &saved) &&
            saved.axes[qs::chart::AxisY].scaleSet)
            y = saved.axes[qs::chart::AxisY].scale;
        else
            y = m_pChart->AxisScale(qs::chart::AxisY);
    }
    m_pChart->SetAxisScale(qs::chart::AxisY, y);
    // One row or none still makes a drawable axis of one division.
    const int rows = m_pGraph->GetNumDataRows();
    qs::chart::ValueScale x = m_pChart->AxisScale(qs::chart::AxisX);
    x.automatic = false;
    x.minimum = 1.0;
    // For example 10 rows give an X axis from 1 to 10 in 9 divisions; 1 or 0 rows give 1 to 2 in 1
    // division.
    x.maximum = rows > 1 ? double(rows) : 2.0;
    x.majorDivisions = rows > 1 ? rows - 1 : 1;
    m_pChart->SetAxisScale(qs::chart::AxisX, x);
    UpdateBarControls();
}

void CGraphView::OnSingleSeries(bool on) {
    if (m_pGraph == nullptr) return;
    // On sets composite mode 1, off sets 2.
    m_pGraph->SetCompositeMode(on ? 1 : 2, true);
    UpdateBarControls();
}

void CGraphView::OnAdjustYAxis(bool on) {
    if (m_pGraph == nullptr) return;
    // The Y axes follow the data again, also one the person fixed in the designer.
    qs::chart::Appearance look = m_pChart->GetAppearance();
    // Fixed Y and Y2 scales are dropped; an existing snapshot is refreshed so a later restore does
    // not bring them back.
    if (look.axes[qs::chart::AxisY].scaleSet || look.axes[qs::chart::AxisY2].scaleSet) {
        look.axes[qs::chart::AxisY].scaleSet = look.axes[qs::chart::AxisY2].scaleSet = false;
        m_pChart->SetAppearance(look);
        if (!m_savedAppearance.isEmpty()) SaveAppearanceToMemory(false);
    }
    m_pGraph->SetAdjustYAxis(on ? 1 : 0);
    qs::graphs::ScaleAxes(*m_pChart, *m_pGraph, m_draw);
    UpdateBarControls();
}

void CGraphView::OnCloseWithoutQuestions() {
    // Cancel closes without saving anything; work that would be lost with
    // it (a restyled chart, a changed graph) is lost only when the person
    // says so.
    if (m_pGraph != nullptr && (m_bStyleChanged || m_pGraph->IsDirty()) &&
        AfxMessageBox(QStringLiteral("Close the graph without saving your changes?"), MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return;
    m_bCloseWithoutQuestions = true;
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
}

void CGraphView::ShowContextMenu(const QPoint& globalPos) {
    // The menu is deleted when exec returns.
    std::unique_ptr<QMenu> menu(BuildContextMenu(this));
    menu->exec(globalPos);
}

QMenu* CGraphView::BuildContextMenu(QWidget* parent) {
    CFrameWnd* frame = GetParentFrame();
    // Commands route through the frame when there is one, else through the view itself.
    CCmdTarget* route = frame != nullptr ? static_cast<CCmdTarget*>(frame) : static_cast<CCmdTarget*>(this);
    auto* graph = new QMenu(QStringLiteral("&Graph"), parent);
    const struct {
        UINT id;
        const char* text;
    } items[] = {{ID_GRAPH_WIZARD, "&Wizard"},
                 {ID_GRAPH_DESIGNER, "&Designer"},
                 {ID_GRAPH_DATA_SOURCE, "Data S&ource"},
                 {ID_GRAPH_DEFAULT_STYLES, "De&fault Styles"},
                 {ID_GRAPH_SAVE_TO_NAVIGATOR, "&Save To Navigator"}};
    for (const auto& item : items) {
        QAction* action = graph->addAction(QString::fromLatin1(item.text));
        CCmdUI ui;
        ui.m_nID = item.id;
        ui.DoUpdate(route, TRUE);
        // An item whose handler never set its state stays enabled.
        action->setEnabled(!ui.m_bEnableChanged || ui.m_enabled);
        const UINT id = item.id;
        // The command is sent as WM_COMMAND when the route is a window; otherwise the trigger does
        // nothing. The caller owns the returned menu.
        QObject::connect(action, &QAction::triggered, this, [route, id] {
            if (auto* wnd = dynamic_cast<CWnd*>(route)) wnd->SendMessage(WM_COMMAND, id, 0);
        });
    }
    return graph;
}

// ---------------------------------------------------------------- saving the graph

QString CGraphView::WithStoreReason(const QString& text, CKDVGraph& graphs) {
    // Appends the database's last error message after a blank line, when there is one.
    const std::string why = graphs.GetLastError();
    return why.empty() ? text : text + QStringLiteral("\n\n") + QString::fromStdString(why);
}

bool CGraphView::SaveIntoMaster(QSID id) {
    // A navigator graph of a database project is a shared record as well:
    // the record is written first, from a copy of the graph as it will be,
    // so that a refused write leaves the project's graph as it was.
    CKDVGraph* graphs = DatabaseGraphs();
    // id -1 with a master and an index above 500 is a navigator graph with its own database
    // record.
    const bool record = id == -1 && m_pGraph->GetMaster() != nullptr && GetIDIndex(DelGraphIDOf(m_lObjectId)) > 500;
    if (graphs != nullptr && record) {
        // The record is written from a staged copy first, so a refusal returns before the
        // project's graph changes.
        const std::unique_ptr<CGraph> staged = m_pGraph->StagedMaster();
        if (!graphs->UpdateGraph(staged.get())) {
            AfxMessageBox(WithStoreReason(QStringLiteral("The graph could not be saved to the database."), *graphs),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // The project's master graph is updated after the record; its failure is reported and returns
    // false.
    if (!m_pGraph->SaveToMaster(id)) {
        AfxMessageBox(QStringLiteral("Error: SaveToMaster"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A table's graph of a database project has no record of its own: it
    // belongs to the template, and the user is told so rather than that it
    // is stored.
    if (graphs != nullptr && !record) {
        AfxMessageBox(QStringLiteral("Your data settings have been saved with the project. They reach the database "
                                     "with its template (Save Template); a graph of its own is stored at once with "
                                     "Save To Navigator."),
                      MB_OK | MB_ICONINFORMATION);
        return true;
    }
    AfxMessageBox(QString::fromLatin1(kSaved), MB_OK | MB_ICONINFORMATION);
    return true;
}

bool CGraphView::OnSaveGraph() {
    if (m_pGraph == nullptr) return false;
    bool saved = false;
    // A saved graph goes into its master; an unsaved table graph into a master under its own id;
    // anything else to the navigator.
    if (!m_bUnsaved && !m_pGraph->ShouldSaveAsNewGraph()) {
        saved = SaveIntoMaster(-1);
    } else if (IsTableGraphId(m_lObjectId)) {
        saved = SaveIntoMaster(m_lObjectId);
        if (saved) m_bUnsaved = false;
    } else {
        saved = OnSaveToNavigator();
    }
    UpdateBarControls();
    return saved;
}

bool CGraphView::SaveToNavigatorInDatabase() {
    CProject* project = GetProject();
    CKDVGraph* graphs = DatabaseGraphs();
    // The caller checks that the database graphs exist. A failed transaction start stops before
    // any lock is taken.
    if (graphs->StartTransaction() < 0) {
        AfxMessageBox(QStringLiteral("The graph could not be saved to the database."), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool locked = qs::project::TakeGraphCreationLock(*graphs);
    // Given up, or the lock failed: the transaction goes, the graph stays unsaved.
    const auto abandon = [&](const QString& why) {
        graphs->Abort();
        if (locked) graphs->CreateUnLock();
        if (!why.isEmpty()) AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    if (!locked) return abandon({});
    // The host's reload is optional; a negative result abandons the save.
    if (qs::graphs::Host().reloadGraphs && qs::graphs::Host().reloadGraphs(project) < 0)
        return abandon(QStringLiteral("The user defined graphs could not be read from the database."));
    CNewGraphDlg dialog(project, 0, this);
    if (dialog.DoModal() != IDOK) return abandon({});
    // As the graph was, should the database refuse its record.
    const GraphNavigatorIdentity before = CProject::NavigatorIdentityOf(*m_pGraph);
    const bool projectModified = project->IsModified();
    if (project->SaveGraphToNavigator(m_pGraph, dialog.m_nIndex, dialog.m_strName.toStdString(),
                                      dialog.m_strAbbreviatedName.toStdString(), dialog.m_nNode) != qsk::kOk)
        return abandon(QStringLiteral("Error: SaveGraphToNavigator"));
    const QSID saved = DelGraphIDOf(m_pGraph->GetGraphID());
    auto* master = dynamic_cast<CGraph*>(project->FindObject(saved, 0));
    // A missing master, a refused insert or a failed commit reverts the graph and the project
    // flag, then redraws title, navigator and controls to match.
    if (master == nullptr || !graphs->InsertGraph(master) || graphs->Commit() < 0) {
        // No graph in the project that the database does not hold: the
        // graph stays unsaved, under its old id and name, and its window
        // still asks before it closes.
        const QString text = WithStoreReason(QStringLiteral("The graph could not be saved to the database."), *graphs);
        project->RevertGraphToNavigator(m_pGraph, before);
        project->SetModifiedFlag(projectModified);
        abandon(text);
        SetFrameTitle();
        RefreshNavigator(GetDocument());
        UpdateBarControls();
        return false;
    }
    // The lock is released only after the commit.
    graphs->CreateUnLock();
    m_bUnsaved = false;
    m_lObjectId = saved;
    RefreshNavigator(GetDocument());
    OnGraphChanged(m_pGraph);
    AfxMessageBox(QString::fromLatin1(kSaved), MB_OK | MB_ICONINFORMATION);
    return true;
}

bool CGraphView::OnSaveToNavigator() {
    CProject* project = GetProject();
    if (m_pGraph == nullptr || project == nullptr) return false;
    if (DatabaseGraphs() != nullptr) return SaveToNavigatorInDatabase();
    CNewGraphDlg dialog(project, 0, this);
    if (dialog.DoModal() != IDOK) return false;
    if (project->SaveGraphToNavigator(m_pGraph, dialog.m_nIndex, dialog.m_strName.toStdString(),
                                      dialog.m_strAbbreviatedName.toStdString(), dialog.m_nNode) != qsk::kOk) {
        AfxMessageBox(QStringLiteral("Error: SaveGraphToNavigator"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_bUnsaved = false;
    m_lObjectId = DelGraphIDOf(m_pGraph->GetGraphID());
    RefreshNavigator(GetDocument());
    OnGraphChanged(m_pGraph);
    AfxMessageBox(QString::fromLatin1(kSaved), MB_OK | MB_ICONINFORMATION);
    return true;
}

// The style question comes first, and a style save that did not happen keeps the window open.
bool CGraphView::CanCloseGraph() {
    if (m_bCloseWithoutQuestions || m_pGraph == nullptr) return true;
    // A style the person wanted saved and that was not keeps the window.
    if (!AskSaveStyle()) return false;
    // A title or footnote the user wrote in the designer stays with the graph.
    CGraphData& data = m_pGraph->GetData();
    const QString title = m_pChart->Title(), footnote = m_pChart->Footnote();
    if (title != m_draw.filledTitle || footnote != Q(data.GetFootnote())) {
        if (title != m_draw.filledTitle) data.SetName(title.toStdString());
        data.SetFootnote(footnote.toStdString());
        data.SetStatus(0);
    }
    if (m_pGraph->IsDirty()) {
        const int answer =
            AfxMessageBox(QStringLiteral("Would you like to save changes to this graph?"), MB_YESNOCANCEL);
        // Cancel keeps the window; Yes keeps it too when the save fails.
        if (answer == IDCANCEL) return false;
        // A save that did not happen keeps the window, and the changes in it.
        if (answer == IDYES && !OnSaveGraph()) return false;
    }
    return true;
}
