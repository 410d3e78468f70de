/*
 * Builds and runs the navigator frame, a toolbar with a layer box over a splitter that holds a
 * project tree view and a project list view. The constructor routes category, refresh, filter and
 * focus commands to member handlers. OnCreate builds the toolbar and the keyboard order, and
 * OnCreateClient creates both panes and watches their inner controls for Tab and focus. The
 * category index m_nCategory and the layer box's selection are the shared state that the tree and
 * list read. Every category change saves both panes' selections under the old index before
 * refilling and restores them under the new one; filter toggles change global Settings and refill
 * only the list. FitPanesToNames sizes the panes from their content, and ScheduleFitPanes merges
 * many requests into one run after the current event.
 */
#include "navigator/CTreeFrame.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QSplitter>

#include "CCmdUI.h"
#include "CDocument.h"
#include "navigator/CPrjListView.h"
#include "navigator/CPrjTreeView.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "navigator/ProjectNavigator.h"
#include "CToolBar.h"
#include "frames/CMainFrame.h"
#include "SmallViewDialogs.h"  // CViewSelectionDlg
#include "KernelIds.h"
#include "ModalScript.h"
#include "navigator/NavigatorIcons.h"
#include "navigator/NavigatorModel.h"
#include "WaitCursor.h"
#include "startup/WorkstationSettings.h"

namespace nav = qs::app::nav;
using qs::app::Settings;

CTreeFrame::CTreeFrame() {
    // Each of these command ids selects a category; OnCategory turns the id into an index with
    // CategoryIndexOfCommand and ignores ids that give a negative index.
    MapCommandRange(32926, 32930, [this](UINT id) { OnCategory(id); });
    MapCommand(33103, [this] { OnCategory(33103); });
    // One update lambda serves every category command: a button shows as chosen when its command's
    // category index equals m_nCategory.
    const auto radio = [this](CCmdUI* ui) { ui->SetRadio(nav::CategoryIndexOfCommand(ui->m_nID) == m_nCategory); };
    MapUpdateCommandRange(32926, 32930, radio);
    MapUpdateCommand(33103, radio);

    MapCommand(kCmdRefresh, [this] { RefreshViews(); });
    MapCommand(kCmdViewDataOnly, [this] { OnToggleViewDataOnly(); });
    // kCmdViewDataOnly and kCmdViewAllOrData toggle the same setting but show opposite checks, so
    // exactly one of the two appears checked at any time.
    MapUpdateCommand(kCmdViewDataOnly, [](CCmdUI* ui) { ui->SetCheck(Settings().viewDataOnly != 0); });
    MapCommand(kCmdViewAllOrData, [this] { OnToggleViewDataOnly(); });
    MapUpdateCommand(kCmdViewAllOrData, [](CCmdUI* ui) { ui->SetCheck(Settings().viewDataOnly == 0); });
    MapCommand(kCmdViewEntered, [this] { OnToggleViewEntered(); });
    MapUpdateCommand(kCmdViewEntered, [](CCmdUI* ui) { ui->SetCheck(Settings().viewEntered != 0); });
    MapCommand(kCmdViewCalculated, [this] { OnToggleViewCalculated(); });
    MapUpdateCommand(kCmdViewCalculated, [](CCmdUI* ui) { ui->SetCheck(Settings().viewCalculated != 0); });
    MapCommand(kCmdViewSelection, [this] { OnViewSelection(); });
    // The layer box exists only after OnCreate, so before that this command does nothing.
    MapCommand(kCmdFocusLayerBox, [this] {
        if (m_layerBox) m_layerBox->setFocus();
    });
    // The navigator is neither copied, resized to a table nor closed like an
    // object window.
    for (UINT id : {UINT(ID_CLOSE_ACTIVE_WINDOW), UINT(ID_WINDOW_NEW_FRAME), UINT(ID_RESIZE_WINDOW)}) {
        // An empty handler together with a disabled update state makes each of these main-window
        // commands unavailable while this frame is active.
        MapCommand(id, [] {});
        MapUpdateCommand(id, [](CCmdUI* ui) { ui->Enable(FALSE); });
    }
}

int CTreeFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // A failure in the base creation is passed on unchanged, so no toolbar is built.
    if (CChildFrame::OnCreate(lpCreateStruct) == -1) return -1;
    // No close entry: the navigator goes with the last project.
    if (QMdiSubWindow* sub = GetSubWindow()) sub->setWindowFlag(Qt::WindowCloseButtonHint, false);
    SetWindowText(QStringLiteral("Navigator"));
    if (QMdiSubWindow* sub = GetSubWindow()) sub->setWindowTitle(QStringLiteral("Navigator"));

    // The toolbar.
    nav::RegisterNavigatorResources();
    m_toolBar = new CToolBar;
    m_toolBar->setParent(this);
    // If creating or loading the toolbar fails, OnCreate returns -1 and the frame's creation
    // fails.
    if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, kToolBarId) ||
        !m_toolBar->LoadToolBar(kToolBarResource))
        return -1;
    m_toolBar->SetBarStyle(m_toolBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_toolBar->setMovable(false);
    // Each button's icon is looked up by the unsigned value held in its action's data; separators
    // keep no icon.
    for (QAction* action : m_toolBar->actions())
        if (!action->isSeparator()) action->setIcon(nav::CommandIcon(action->data().toUInt()));

    // The layer box takes the place of the first button.
    m_layerBox = new QComboBox(m_toolBar);
    SetControlId(m_layerBox, IDC_LAYER_BOX);
    m_layerBox->setFixedWidth(kLayerBoxWidth);
    m_layerBox->setMaxVisibleItems(8);
    const QList<QAction*> actions = m_toolBar->actions();
    // With no action there is no slot for the layer box, so creation fails.
    if (actions.isEmpty()) return -1;
    // The box is inserted before the first action, and that action is then removed, so the box
    // takes its slot.
    m_toolBar->insertWidget(actions.front(), m_layerBox);
    m_toolBar->removeAction(actions.front());
    // activated is emitted only on a user's choice, not on setCurrentIndex, so GoToObject changing
    // the layer does not run OnLayerChange.
    QObject::connect(m_layerBox, &QComboBox::activated, this, [this](int) { OnLayerChange(); });

    // A plain sans-serif font of 12 pixels: the family and pitch decide.
    m_layerFont = QFont(QStringLiteral("/"));
    // The style hint lets font matching fall back to a sans-serif family whatever family name is
    // given.
    m_layerFont.setStyleHint(QFont::SansSerif, QFont::PreferDefault);
    m_layerFont.setPixelSize(12);
    m_layerFont.setWeight(QFont::Normal);
    m_layerBox->setFont(m_layerFont);

    // The keyboard reaches the layer box and the category buttons too: Tab
    // goes tree, list, layer box, each button, and back to the tree.
    QWidget* previous = m_layerBox;
    for (QAction* action : m_toolBar->actions()) {
        QWidget* button = m_toolBar->widgetForAction(action);
        // Actions without a widget, the layer box itself and separators are left out of the Tab
        // chain.
        if (button == nullptr || button == m_layerBox || action->isSeparator()) continue;
        button->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // The chain closes back at the tree only when the tree view exists by this point; otherwise it
    // ends at the last button.
    if (m_pTree != nullptr) QWidget::setTabOrder(previous, &m_pTree->GetTreeCtrl());
    return 0;
}

BOOL CTreeFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // The context must name a view class; without one the frame gets no client.
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return FALSE;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    // The created object must be a CPrjTreeView; any other class is deleted and the client is
    // refused.
    m_pTree = dynamic_cast<CPrjTreeView*>(object);
    if (m_pTree == nullptr) {
        delete object;
        return FALSE;
    }
    m_splitter = new QSplitter(Qt::Horizontal, this);
    SetControlId(m_splitter, kSplitterId);
    // The list pane is always a CPrjListView, whatever the context names.
    m_pList = new CPrjListView;
    m_splitter->addWidget(m_pTree);
    m_splitter->addWidget(m_pList);
    SetControlId(m_pTree, AFX_IDW_PANE_FIRST);
    SetControlId(m_pList, AFX_IDW_PANE_FIRST + 1);
    // The tree pane starts at a useful width rather than closed.
    m_splitter->setChildrenCollapsible(false);
    // Wide enough for the longest category name at its depth in the tree.
    const int treeWidth = std::max(kTreePaneWidth, m_pTree->fontMetrics().horizontalAdvance(
                                                       QStringLiteral("Selected Development Factors")) + 90);
    m_splitter->setSizes({treeWidth, std::max(treeWidth, width() - treeWidth)});
    // When the frame grows the list takes the room; the tree keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Once the user places the splitter, the panes keep that place.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_userPlacedSplitter = true; });
    setCentralWidget(m_splitter);
    // Both views join the document only when the context carries one.
    if (pContext->m_pCurrentDoc != nullptr) {
        pContext->m_pCurrentDoc->AddView(m_pTree);
        pContext->m_pCurrentDoc->AddView(m_pList);
    }
    // The filter goes on the inner controls, which receive the keys and focus, so eventFilter sees
    // Tab and FocusIn for both panes.
    for (QWidget* control : {static_cast<QWidget*>(&m_pTree->GetTreeCtrl()),
                             static_cast<QWidget*>(&m_pList->GetListCtrl())})
        control->installEventFilter(this);
    // The list starts as the active view, and ShowNavigator relies on this to focus it first.
    SetActiveView(m_pList, FALSE);
    return TRUE;
}

void CTreeFrame::OnClose() {
    // The navigator itself stays; other project frames (those that opening a
    // further project made) close as usual.
    const qs::app::ProjectNavigator* navigator = qs::app::ProjectNavigator::Running();
    // The frame whose tree is the running navigator's ignores closing altogether.
    if (navigator != nullptr && m_pTree != nullptr && navigator->GetNavigator() == m_pTree) return;
    // A second navigator frame of a project the navigator keeps open: it
    // goes without asking, the document stays.
    CDocument* doc = GetActiveDocument();
    // A document that is not deleted automatically stays open; only this frame is destroyed, with
    // no prompt.
    if (doc != nullptr && !doc->m_bAutoDelete) {
        DestroyWindow();
        return;
    }
    CChildFrame::OnClose();
}

bool CTreeFrame::eventFilter(QObject* watched, QEvent* event) {
    // Until both views exist, every event passes straight to the base filter.
    if (m_pTree == nullptr || m_pList == nullptr) return CChildFrame::eventFilter(watched, event);
    QWidget* tree = &m_pTree->GetTreeCtrl();
    QWidget* list = &m_pList->GetListCtrl();
    if (watched == tree || watched == list) {
        // Only an unmodified Tab is taken over; Shift+Tab and other keys follow the normal focus
        // chain.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            // Tab from the list goes to the layer box; Tab from the tree, or from the list when no
            // box exists, goes to the list. Returning true keeps the control from handling the Tab
            // itself.
            if (watched == list && m_layerBox != nullptr) {
                m_layerBox->setFocus(Qt::TabFocusReason);
                return true;
            }
            SetActiveView(m_pList, FALSE);
            list->setFocus(Qt::TabFocusReason);
            return true;
        }
        // On focus the active view follows the pane, the list catches up if it is out of date, and
        // the status text is blanked; the event is not consumed.
        if (event->type() == QEvent::FocusIn) {
            SetActiveView(watched == tree ? static_cast<CView*>(m_pTree) : static_cast<CView*>(m_pList), FALSE);
            if (watched == list) m_pList->RefreshIfOutOfDate();
            ::SetStatusMessage(QStringLiteral(" "));
        }
    }
    return CChildFrame::eventFilter(watched, event);
}

int CTreeFrame::GetSelectedLayer() const {
    // Layers are numbered from 1: box index 0 is layer 1, and no box or no selection (-1) gives 0.
    if (m_layerBox == nullptr || m_layerBox->currentIndex() < 0) return 0;
    return m_layerBox->currentIndex() + 1;
}

QSID CTreeFrame::GetSelectedListObject() const { return m_pList ? m_pList->GetSelectedObject() : 0; }

QSID CTreeFrame::GetCategoryId() const { return nav::CategoryIdOfIndex(m_nCategory); }

int CTreeFrame::ToolBarWidth() const { return m_toolBar ? m_toolBar->sizeHint().width() : 0; }

QColor CTreeFrame::LayerTextColor() const {
    const int layer = GetSelectedLayer();
    // Colour applies only when the setting is on and the layer lies between 1 and kLayerCount;
    // otherwise the text is black.
    if (!Settings().showDifferentLayerColors || layer < 1 || layer > qs::app::kLayerCount) return Qt::black;
    const qs::app::COLORREF c = Settings().workingLayerColors[layer - 1];
    // The value keeps red in the lowest byte, green in the next and blue in the third; for example
    // 0x0000FF gives red (255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void CTreeFrame::ApplyLayerColor() {
    if (m_layerBox) {
        QPalette palette = m_layerBox->palette();
        palette.setColor(QPalette::Text, LayerTextColor());
        palette.setColor(QPalette::ButtonText, LayerTextColor());
        m_layerBox->setPalette(palette);
    }
    // Both panes recolour their own text, so they follow the layer box.
    if (m_pTree) m_pTree->ApplyTextColor();
    if (m_pList) m_pList->ApplyTextColor();
}

void CTreeFrame::SwitchCategory(int index) {
    // Before OnCreateClient has made both panes this does nothing.
    if (m_pTree == nullptr || m_pList == nullptr) return;
    // Selections are saved under the old index before m_nCategory changes and restored under the
    // new one after the tree is refilled; doing it the other way round would file them under the
    // wrong category.
    m_pTree->SaveSelection(m_nCategory);
    m_pList->SaveSelection(m_nCategory);
    m_nCategory = index;
    m_pTree->FillTree();
    m_pTree->RestoreSelection(index);
    m_pList->RestoreSelection(index);
}

void CTreeFrame::OnCategory(UINT command) {
    const int index = nav::CategoryIndexOfCommand(command);
    if (index >= 0) SwitchCategory(index);
}

// Switching to the same category saves and restores the same index, so the current selections
// survive the refill.
void CTreeFrame::RefreshViews() { SwitchCategory(m_nCategory); }

void CTreeFrame::OnLayerChange() {
    // Views are refilled for the new layer before the colour is applied to the box and panes.
    RefreshViews();
    ApplyLayerColor();
}

void CTreeFrame::RefillList() {
    // Filter changes refill only the list; the tree stays as it is.
    if (m_pList) m_pList->FillProjectList();
}

void CTreeFrame::OnToggleViewDataOnly() {
    // The setting is normalised to 0 or 1, so any nonzero value counts as on.
    Settings().viewDataOnly = Settings().viewDataOnly ? 0 : 1;
    RefillList();
}

void CTreeFrame::OnToggleViewEntered() {
    Settings().viewEntered = Settings().viewEntered ? 0 : 1;
    RefillList();
}

void CTreeFrame::OnToggleViewCalculated() {
    Settings().viewCalculated = Settings().viewCalculated ? 0 : 1;
    RefillList();
}

void CTreeFrame::OnViewSelection() {
    // The dialog starts from the four current settings; Cancel leaves them all unchanged, and OK
    // writes all four back and refills the list.
    CViewSelectionDlg dialog(this);
    dialog.m_bEntered = Settings().viewEntered;
    dialog.m_bCalculated = Settings().viewCalculated;
    dialog.m_bWithData = Settings().viewDataOnly;
    dialog.m_bSelectedOnly = Settings().viewSelectedTables;
    if (dialog.DoModal() != IDOK) return;
    Settings().viewEntered = dialog.m_bEntered;
    Settings().viewCalculated = dialog.m_bCalculated;
    Settings().viewDataOnly = dialog.m_bWithData;
    Settings().viewSelectedTables = dialog.m_bSelectedOnly;
    RefillList();
}

void CTreeFrame::GoToObject(QSID id, unsigned short layer, CProjectDoc* project) {
    if (m_pTree == nullptr || m_pList == nullptr) return;
    CWaitCursor wait;
    // The 1-based layer becomes a box index; 0 or a layer beyond the box's item count leaves the
    // current layer in place.
    if (m_layerBox && layer >= 1 && int(layer) <= m_layerBox->count()) m_layerBox->setCurrentIndex(layer - 1);
    CProjectDoc* doc = project ? project : m_pTree->GetCurrentProject();
    // The method stops when there is no project, its tree item cannot be selected, or it has no
    // project data; by then the layer may already have changed.
    if (doc == nullptr || !m_pTree->SelectProjectItem(doc, true) || doc->GetProject() == nullptr) return;
    const QSID subgroup = doc->GetProject()->GetSubgroupFromID(id);
    m_pTree->SaveSelection(m_nCategory);
    m_pList->SaveSelection(m_nCategory);
    // The old category's selections are saved as in SwitchCategory, but none are restored for the
    // new one, because the object's own node and list entry are selected instead.
    m_nCategory = nav::CategoryIndexOfObject(id, subgroup);
    m_pTree->FillTree();
    // When the subgroup's node cannot be selected, the category's node is selected instead.
    if (!m_pTree->SelectNode(subgroup, doc, true)) m_pTree->SelectNode(GetCategoryId(), doc, true);
    m_pList->SelectObject(id, true);
    ApplyLayerColor();
}

void CTreeFrame::ScheduleFitPanes() {
    // The flag stays set until the zero-delay timer runs, so any number of calls within one event
    // lead to a single fit.
    if (m_fitPending) return;
    m_fitPending = true;
    // The timer uses this frame as its context, so it is dropped if the frame is deleted first.
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        FitPanesToNames();
    });
}

void CTreeFrame::FitPanesToNames() {
    if (m_splitter == nullptr || m_pTree == nullptr || m_pList == nullptr) return;
    // The width a pane needs to show its longest name whole (indentation,
    // icon and frame included; the scroll bar when it shows).
    const auto needed = [](QTreeWidget& view) {
        const QScrollBar* bar = view.verticalScrollBar();
        return static_cast<const QAbstractItemView&>(view).sizeHintForColumn(0) + 2 * view.frameWidth() + 4 +
               (bar != nullptr && bar->isVisible() ? bar->sizeHint().width() : 0);
    };
    const int tree = needed(m_pTree->GetTreeCtrl());
    const int list = needed(m_pList->GetListCtrl());
    const int handle = m_splitter->handleWidth();
    int room = m_splitter->width();
    const int wanted = tree + list + handle;
    // Too narrow for both: the window grows, as far as the client area goes.
    if (wanted > room) {
        QMdiSubWindow* sub = GetSubWindow();
        if (sub != nullptr && sub->mdiArea() != nullptr && !sub->isMaximized()) {
            // The limit is the viewport width minus the sub-window's left offset (a negative x
            // counts as 0). Example: wanted 500, room 400, viewport 900, x 100 and width 420 give
            // limit 800 and grow min(100, 380) = 100.
            const int limit = sub->mdiArea()->viewport()->width() - std::max(0, sub->x());
            const int grow = std::min(wanted - room, limit - sub->width());
            if (grow > 0) {
                sub->resize(sub->width() + grow, sub->height());
                // room is raised by hand because the splitter's width catches up only after
                // layout.
                room += grow;
            }
        }
    }
    // After the user has placed the splitter, only the window growth above is applied.
    if (m_userPlacedSplitter) return;
    const int panes = std::max(0, room - handle);
    // The tree its names' width, leaving the list its own when there is
    // room; otherwise at least half.
    const int treeWidth = std::max(std::min(tree, std::max(panes - list, panes / 2)), std::min(tree, 60));
    m_splitter->setSizes({treeWidth, std::max(0, panes - treeWidth)});
}
