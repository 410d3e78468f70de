// The project navigator's service: where a newly opened project goes,
// showing the navigator and an object in it, and the services that views,
// documents and commands ask about the open projects and the navigator's
// selection.
#include "navigator/ProjectNavigator.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "navigator/CPrjListView.h"
#include "navigator/CPrjTreeView.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "navigator/CTreeFrame.h"
#include "KernelIds.h"
#include "navigator/NavigatorSelection.h"
#include "QsCommandIds.h"
#include "frames/CMainFrame.h"
#include "frames/StatusWindow.h"
#include "startup/WorkstationSettings.h"
#include "ViewSettings.h"
#include "WaitCursor.h"

namespace qs::app {

namespace {
// Holds the one running navigator: each constructed instance registers itself, and the destructor
// clears the pointer only while it still points to that instance, so destroying an older one keeps
// a newer one registered.
ProjectNavigator* g_running = nullptr;
}

ProjectNavigator::ProjectNavigator(NavigatorHost& host) : m_host(host) {
    g_running = this;
}

ProjectNavigator::~ProjectNavigator() {
    if (g_running == this) g_running = nullptr;
}

ProjectNavigator* ProjectNavigator::Running() { return g_running; }

void ProjectNavigator::SelectProject(CProjectDoc* doc) {
    if (CPrjTreeView* navigator = GetNavigator()) navigator->SelectProjectItem(doc, true);
}

bool ProjectNavigator::RemoveProject(CProjectDoc* doc) {
    CPrjTreeView* navigator = GetNavigator();
    // Without a navigator, removal counts as done; otherwise the tree's own result decides.
    return navigator == nullptr || navigator->RemoveProject(doc);
}

int ProjectNavigator::CategoryOf(const CView* view) {
    const CTreeFrame* frame = NavigatorFrame();
    // Only views inside the navigator frame get its category id; every other view, or a null one,
    // gets 0.
    return frame != nullptr && view != nullptr && view->GetParentFrame() == frame ? int(frame->GetCategoryId()) : 0;
}

void ProjectNavigator::ShowObject(QSID id, unsigned short layer, CProjectDoc* doc) {
    // show is true here, so after the move the navigator is also restored and activated.
    SelectNavigatorObject(id, layer, doc, true);
}

void ProjectNavigator::RefillLists(CProjectDoc& doc) {
    // Every list view of the document is refilled, in whichever frame it sits.
    for (CView* view : doc.Views())
        if (auto* list = dynamic_cast<CPrjListView*>(view)) list->FillProjectList();
}

bool ProjectNavigator::SelectionIn(const CView* view, int& layer, QSID& id) {
    // Only tree and list views qualify; layer and id are written only when true is returned, and
    // otherwise they are left untouched.
    if (dynamic_cast<const CPrjTreeView*>(view) == nullptr && dynamic_cast<const CPrjListView*>(view) == nullptr)
        return false;
    auto* frame = dynamic_cast<CTreeFrame*>(view->GetParentFrame());
    // A tree or list view outside a CTreeFrame has no layer box or selection to read, so it fails
    // too.
    if (frame == nullptr) return false;
    layer = frame->GetSelectedLayer();
    id = frame->GetSelectedListObject();
    return true;
}

void ProjectNavigator::SetCaption(const QString& caption) {
    // The caption change is dropped while there is no navigator frame.
    if (NavigatorFrame() != nullptr) NavigatorFrame()->SetWindowText(caption);
}

void ProjectNavigator::ShowAllTables() {
    // When all tables already show, nothing is changed or refreshed.
    if (Settings().viewDataOnly == 0) return;
    Settings().viewDataOnly = 0;
    Refresh();
}

void ProjectNavigator::Bind() {
    qs::views::ViewSettings& views = qs::views::Settings();
    // Both callbacks look up Running() each time they are called, so they do nothing with no
    // navigator and reach whichever one is running. The object callback passes no document and
    // show false, so it uses the current project and does not bring the navigator forward.
    views.selectNavigatorObject = [](long id, unsigned short layer) {
        if (Running()) Running()->SelectNavigatorObject(QSID(id), layer, nullptr, false);
    };
    views.updateAllProjectViews = [](CView* sender, long hint, CObject* pHint) {
        if (Running()) Running()->UpdateAllProjectViews(sender, hint, pHint);
    };
}

CPrjTreeView* ProjectNavigator::GetNavigator() const {
    // A navigator whose frame is destroyed (it went with the last project)
    // is gone, even while its widgets wait to be deleted.
    auto* view = static_cast<CPrjTreeView*>(m_view.data());
    // A null view, or a view whose frame has no window handle, counts as no navigator.
    if (view == nullptr) return nullptr;
    CFrameWnd* frame = view->GetParentFrame();
    return frame != nullptr && frame->GetSafeHwnd() != nullptr ? view : nullptr;
}

void ProjectNavigator::SetNavigator(CPrjTreeView* view) { m_view = view; }

CProjectDoc* ProjectNavigator::NavigatorProject() const {
    CPrjTreeView* navigator = GetNavigator();
    return navigator != nullptr ? navigator->GetCurrentProject() : nullptr;
}

CTreeFrame* ProjectNavigator::NavigatorFrame() const {
    CPrjTreeView* navigator = GetNavigator();
    return navigator ? navigator->NavigatorFrame() : nullptr;
}

void ProjectNavigator::PlaceProject(CProjectDoc* doc) {
    if (doc == nullptr) return;
    // A document without views has no frame, so it is only added to an existing navigator's tree.
    CFrameWnd* frame = doc->Views().empty() ? nullptr : doc->Views().front()->GetParentFrame();
    CPrjTreeView* navigator = GetNavigator();
    if (frame != nullptr) {
        // A navigator exists and this document's frame is not it, so the frame is a duplicate.
        if (navigator != nullptr && navigator->NavigatorFrame() != frame) {
            // A later project: only a root item; the frame its opening made goes.
            navigator->AddProject(doc, true);
            // The close is posted, so it happens after this call returns rather than while the
            // frame is still in use.
            frame->PostMessage(WM_CLOSE);
            ShowNavigator();
            return;
        }
        // The first project: its frame becomes the navigator, at the top left
        // of the main window's client area, as wide as its bar and as high as
        // the client area.
        if (auto* treeFrame = dynamic_cast<CTreeFrame*>(frame)) {
            // The first tree frame becomes the navigator only when none is registered yet.
            if (navigator == nullptr) SetNavigator(treeFrame->TreeView());
            if (QMdiSubWindow* sub = treeFrame->GetSubWindow()) sub->setGeometry(Placement(*treeFrame, *sub));
        }
        if (CDocTemplate* tmpl = m_host.ProjectTemplate()) tmpl->InitialUpdateFrame(frame, doc, TRUE);
    }
    // The navigator is read again because SetNavigator may have just set it; if the frame was not
    // a CTreeFrame and none existed, the document is not added.
    navigator = GetNavigator();
    if (navigator == nullptr) return;
    navigator->AddProject(doc, true);
    if (navigator->NavigatorFrame()) ShowNavigator();
}

QRect ProjectNavigator::Placement(CTreeFrame& treeFrame, const QMdiSubWindow& sub) {
    const QMdiArea* area = sub.mdiArea();
    // The height is the viewport's when the window is in an area, otherwise its current height,
    // and never less than 200.
    const int height = area ? area->viewport()->height() : sub.height();
    // At least wide enough that the tree's names and the list's table names
    // can be read, within half the client area.
    const int roomy = std::min(520, area ? area->viewport()->width() / 2 : 520);
    return QRect(0, 0, std::max(treeFrame.ToolBarWidth() + 30, roomy), std::max(height, 200));
}

void ProjectNavigator::FitToClientArea() {
    CTreeFrame* frame = NavigatorFrame();
    QMdiSubWindow* sub = frame ? frame->GetSubWindow() : nullptr;
    // A minimized or maximized window keeps its state and size.
    if (sub == nullptr || sub->isMinimized() || sub->isMaximized()) return;
    const QRect placed = Placement(*frame, *sub);
    // The window only grows to the placement and keeps its position; a larger window is never
    // shrunk.
    if (sub->width() >= placed.width() && sub->height() >= placed.height()) return;
    sub->setGeometry(QRect(sub->pos(), QSize(std::max(sub->width(), placed.width()),
                                              std::max(sub->height(), placed.height()))));
}

void ProjectNavigator::ShowNavigator() {
    CTreeFrame* frame = NavigatorFrame();
    if (frame == nullptr) return;
    // A minimized navigator is restored before it is activated.
    if (QMdiSubWindow* sub = frame->GetSubWindow(); sub && sub->isMinimized()) sub->showNormal();
    frame->ActivateFrame();
    frame->setFocus();
    // The keyboard goes to the pane the user last worked in (the list at
    // first), so arrows and Enter act at once; but only once the event that
    // got here has been handled: the Enter that chose the file in Open must
    // not reach the list and open its current table as well.
    QTimer::singleShot(0, frame, [frame] {
        if (!frame->isVisible() || (frame->GetSubWindow() && frame->GetSubWindow()->mdiArea() &&
                                    frame->GetSubWindow()->mdiArea()->activeSubWindow() != frame->GetSubWindow()))
            return;
        QWidget* pane = nullptr;
        // The tree gets focus when it is the active view; otherwise the list does.
        if (frame->GetActiveView() == frame->TreeView() && frame->TreeView() != nullptr)
            pane = &frame->TreeView()->GetTreeCtrl();
        else if (frame->ListView() != nullptr)
            pane = &frame->ListView()->GetListCtrl();
        if (pane != nullptr) pane->setFocus(Qt::OtherFocusReason);
    });
    if (CMainFrame* main = m_host.MainFrame())
        if (QAction* button = main->ToolBar().ButtonAction(qs::cmd::kShowNavigator)) {
            button->setCheckable(true);
            button->setChecked(!main->isMinimized());
        }
}

void ProjectNavigator::SelectNavigatorObject(QSID id, unsigned short layer, CProjectDoc* doc, bool show) {
    CTreeFrame* frame = NavigatorFrame();
    if (frame == nullptr) return;
    frame->GoToObject(id, layer, doc);
    if (show) ShowNavigator();
}

void ProjectNavigator::UpdateAllProjectViews(CView* sender, LPARAM hint, CObject* pHint) {
    CDocTemplate* tmpl = m_host.ProjectTemplate();
    if (tmpl == nullptr) return;
    const std::vector<CDocument*> docs = tmpl->Documents();
    // Every document of the project template gets the update, not only the ones the navigator
    // shows.
    for (CDocument* doc : docs) doc->UpdateAllViews(sender, hint, pHint);
}

bool ProjectNavigator::HasOpenDataWindows() const {
    if (CDocTemplate* tmpl = m_host.ProjectTemplate())
        for (CDocument* doc : tmpl->Documents())
            for (CView* view : doc->Views())
                if (dynamic_cast<CTreeView*>(view) == nullptr && dynamic_cast<CListView*>(view) == nullptr) return true;
    return IsStatusWindowVisible();
}

void ProjectNavigator::RefreshNavigator() {
    CWaitCursor wait;
    // The refresh goes through the frame's command map, where kCmdRefresh calls RefreshViews.
    if (CTreeFrame* frame = NavigatorFrame()) frame->SendMessage(WM_COMMAND, CTreeFrame::kCmdRefresh, 0);
}

void ProjectNavigator::GetProjectDocuments(std::vector<CProjectDoc*>& docs) const {
    CDocTemplate* tmpl = m_host.ProjectTemplate();
    if (tmpl == nullptr) return;
    for (CDocument* doc : tmpl->Documents())
        if (auto* project = dynamic_cast<CProjectDoc*>(doc)) docs.push_back(project);
}

void ProjectNavigator::GetNavigatorSelection(CProjectDoc*& doc, unsigned short& layer, QSID& objectId) const {
    std::vector<CProjectDoc*> docs;
    GetProjectDocuments(docs);
    std::vector<OpenProjectState> open;
    for (CProjectDoc* d : docs)
        open.push_back({d, d->m_nCurrentObjectId != 0, d->m_nCurrentObjectId, d->m_nCurrentLayer});
    CPrjTreeView* navigator = GetNavigator();
    CTreeFrame* frame = NavigatorFrame();
    const NavigatorSelection selection = ResolveNavigatorSelection(
        open, navigator ? navigator->GetCurrentProject() : nullptr,
        static_cast<unsigned short>(frame ? frame->GetSelectedLayer() : 0));
    // The selection's document is cast back to CProjectDoc, because each entry it could name was
    // built from a CProjectDoc pointer.
    doc = static_cast<CProjectDoc*>(const_cast<void*>(selection.document));
    layer = selection.layer;
    objectId = selection.objectId;
}

CProject* ProjectNavigator::GetActiveProject() const {
    CProjectDoc* doc = nullptr;
    unsigned short layer = 0;
    QSID id = 0;
    GetNavigatorSelection(doc, layer, id);
    // There is no project when no document was resolved.
    return doc ? doc->GetProject() : nullptr;
}

void ProjectNavigator::OnGraph() {
    // A new temporary graph of the navigator's project in its layer.
    CPrjTreeView* navigator = GetNavigator();
    CProjectDoc* doc = navigator ? navigator->GetCurrentProject() : nullptr;
    CTreeFrame* frame = NavigatorFrame();
    // A graph needs a current project, the navigator frame and that project's data.
    if (doc == nullptr || frame == nullptr || doc->GetProject() == nullptr) return;
    const QSID id = doc->GetProject()->GetNextTempGraphID();
    // The graph opens in the layer chosen in the layer box, or 0 when it has no selection.
    doc->OpenObjectView(id, static_cast<unsigned short>(frame->GetSelectedLayer()), TRUE, TRUE, FALSE);
}

}  // namespace qs::app
