/*
 * Builds a main-window frame from resource ids and drives its menus, its bars and its closing.
 * LoadFrame runs PreCreateWindow, then OnCreate, which creates the view from the create context,
 * then LoadMenu. LoadMenu turns the menu table into QMenu actions whose data holds the command id.
 * Commands go to the active view, then the frame's own handlers, then the application. On idle,
 * OnIdleUpdateCmdUI asks update handlers to enable, check or rename toolbar buttons, status panes
 * and menu items. Every close goes through WM_CLOSE, OnClose, CloseFrame and DestroyWindow, which
 * takes the views out of their documents. m_nMenuCommandDepth and m_retiredMenus keep popups alive
 * while a command chosen in them is still running.
 */
#include "CFrameWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CStatusBar.h"
#include "CToolBar.h"
#include "CView.h"
#include "CWinApp.h"

namespace {

// The prompt part of a command's string ("prompt\ntip").
QString CommandPrompt(UINT id) {
    // Only the text before the first newline is kept: "Open a file\nOpen" gives "Open a file", and
    // a string without a newline is kept whole.
    const QString text = qs::fw::LoadResourceString(id);
    return text.section(u'\n', 0, 0);
}

// Applies what an update handler asked for to an action.
void ApplyToAction(const CCmdUI& ui, QAction* action) {
    // Only what the handler set is applied; enabling, the check state and the text each stay as
    // they were otherwise.
    if (ui.m_bEnableChanged) action->setEnabled(ui.m_enabled);
    if (ui.m_check) {
        action->setCheckable(true);
        action->setChecked(*ui.m_check != 0);
    }
    if (ui.m_text) action->setText(*ui.m_text);
}

// Qt's menus never highlight a greyed item, so pointing at one tells
// nothing, and the status bar kept the prompt of the item pointed at before.
// A greyed command's prompt still belongs there: it says what the command
// does and, for many, when it can be used.
class GreyedItemPrompt : public QObject {
public:
    // The filter is a child of the menu, so it is deleted with it.
    GreyedItemPrompt(QMenu* menu, std::function<void(QAction*)> show) : QObject(menu), m_show(std::move(show)) {
        menu->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter never consumes an event: it only watches, and the menu handles every move as
        // usual.
        if (event->type() != QEvent::MouseMove) return false;
        QAction* action =
            static_cast<QMenu*>(watched)->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // It acts only when the pointer moves to a different item. m_last is a QPointer, so an
        // action deleted since then reads as null.
        if (action == m_last) return false;
        m_last = action;
        // Enabled items report through their hovered signal instead; separators and submenu
        // entries have no prompt.
        if (action != nullptr && !action->isEnabled() && !action->isSeparator() && action->menu() == nullptr)
            m_show(action);
        return false;
    }

private:
    std::function<void(QAction*)> m_show;
    QPointer<QAction> m_last;
};

}  // namespace

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent) {
    AttachWidget(this);
    // The frame deletes itself once destroyed.
    SetAutoDelete(true);
}

CFrameWnd::~CFrameWnd() {
    // Popups kept from an earlier menu are no longer parented to the menu bar, so they are deleted
    // here explicitly.
    for (const QPointer<QMenu>& old : m_retiredMenus)
        if (old) old->deleteLater();
    DetachWidget();
    // The views leave their documents' lists so no document keeps a pointer to a deleted view.
    for (CView* view : GetViews())
        if (view->GetDocument() != nullptr) view->GetDocument()->RemoveView(view);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    // Stored so OnUpdateFrameTitle can later take the frame's base title from the same resource
    // string.
    m_nIDHelp = nIDResource;
    CREATESTRUCT cs;
    cs.lpCreateParams = pContext;
    cs.hwndParent = pParentWnd;
    cs.style = dwDefaultStyle;
    cs.nIDResource = nIDResource;
    const QString docString = qs::fw::LoadResourceString(nIDResource);
    cs.lpszName = docString.section(u'\n', 0, 0);
    // PreCreateWindow may change cs, so the style and name are read from cs after it returns.
    if (!PreCreateWindow(cs)) return FALSE;
    m_dwStyle = cs.style;
    if (!cs.lpszName.isEmpty()) setWindowTitle(cs.lpszName);
    // The menu is loaded only after the client and its view were created.
    if (OnCreate(&cs) == -1) return FALSE;
    LoadMenu(nIDResource);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // A client that fails to create turns into -1, the failure value LoadFrame checks.
    return OnCreateClient(lpCreateStruct, lpCreateStruct ? lpCreateStruct->lpCreateParams : nullptr) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // Without a view class there is nothing to create, and the frame counts as created.
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) return CreateView(pContext) != nullptr;
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    // An object that is not a view is deleted and counts as a failure.
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    SetControlId(view, int(nID));
    setCentralWidget(view);
    // The view joins its document's list only when the context names a document.
    if (pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(view);
    return view;
}

std::vector<CView*> CFrameWnd::GetViews() const {
    std::vector<CView*> views;
    // Every descendant widget is searched, but a view counts only if its parent frame is this
    // frame.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* view = dynamic_cast<CView*>(child))
            if (view->GetParentFrame() == this) views.push_back(view);
    return views;
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive.data(); }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive.data();
    // Re-setting the same view does nothing. Without bNotify only the pointer changes, and no view
    // hears of it.
    if (old == pViewNew) return;
    m_pViewActive = pViewNew;
    if (!bNotify) return;
    // The old view is told first, then the new one is told and given focus.
    if (old != nullptr) old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr) {
        pViewNew->OnActivateView(TRUE, pViewNew, old);
        pViewNew->setFocus();
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    if (GetActiveView() == nullptr) {
        const std::vector<CView*> views = GetViews();
        // With no active view, the first one found becomes active without notification.
        if (!views.empty()) SetActiveView(views.front(), FALSE);
    }
    for (CView* view : GetViews()) view->SendMessage(WM_INITIALUPDATE);
    if (bMakeVisible) ActivateFrame();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 means the style decides: maximised when WS_MAXIMIZE is set, else a plain show.
    if (nCmdShow == -1) nCmdShow = (m_dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE) {
        raise();
        activateWindow();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // Without FWS_ADDTOTITLE the caption is left alone.
    if (!(m_dwStyle & FWS_ADDTOTITLE) || !bAddToTitle) return;
    CDocument* doc = GetActiveDocument();
    const QString base = qs::fw::LoadResourceString(m_nIDHelp).section(u'\n', 0, 0);
    if (doc == nullptr) {
        if (!base.isEmpty()) setWindowTitle(base);
    } else if (base.isEmpty()) {
        setWindowTitle(doc->GetTitle());
    } else {
        // A document "Doc1" with base "Editor" gives "Doc1 - Editor". With no document and no base
        // the title is unchanged.
        setWindowTitle(doc->GetTitle() + QStringLiteral(" - ") + base);
    }
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    for (CToolBar* bar : m_toolBars) bar->UpdateButtons(this, m_bAutoMenuEnable);
    if (m_pStatusBar != nullptr) m_pStatusBar->UpdatePanes(this);
    // A menu's shortcuts work only while its actions are enabled: keep them
    // as the command route says, not as the menu was when last opened.
    if (m_nMenuShown != 0)
        for (QMenu* menu : menuBar()->findChildren<QMenu*>()) UpdateMenuItems(menu);
}

void CFrameWnd::UpdateMenuItems(QMenu* menu) {
    if (menu == nullptr) return;
    int index = 0;
    for (QAction* action : menu->actions()) {
        const UINT id = action->data().toUInt();
        // Separators, submenus and actions without an id still count, so m_nIndex is each item's
        // position in the menu.
        if (action->isSeparator() || action->menu() != nullptr || id == 0) {
            ++index;
            continue;
        }
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = UINT(index++);
        ui.m_pOther = menu;
        ui.DoUpdate(this, m_bAutoMenuEnable);
        // With automatic enabling, a command no update handler touches is enabled.
        if (!ui.m_bEnableChanged && m_bAutoMenuEnable) action->setEnabled(true);
        ApplyToAction(ui, action);
        // Recent-file entries show only for the files there are.
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16) action->setVisible(action->isEnabled());
    }
}

QAction* CFrameWnd::FindMenuAction(UINT nID) const {
    // Returns the first leaf action carrying nID, or nullptr.
    for (QAction* action : menuBar()->findChildren<QAction*>())
        if (action->data().toUInt() == nID && action->menu() == nullptr && !action->isSeparator()) return action;
    return nullptr;
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
    const std::vector<qs::fw::MenuItem>* popups = qs::fw::FindMenu(nIDResource);
    // An id with no menu table keeps the menu now shown.
    if (popups == nullptr) return;
    menuBar()->clear();
    // The popups of the menu shown before go with it. While a command chosen
    // in one of them runs, the popup's own code is still on the stack, and
    // what the command does (a busy window pumping messages, a window coming
    // forward) may load the menu: those popups wait for the command's end.
    for (QMenu* old : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // With no command from a menu running, the old popup is deleted at once; otherwise it is
        // detached and kept in m_retiredMenus.
        if (m_nMenuCommandDepth == 0) {
            delete old;
            continue;
        }
        old->setParent(nullptr);
        m_retiredMenus.emplace_back(old);
    }
    m_nMenuShown = nIDResource;
    int index = 0;
    for (const qs::fw::MenuItem& popup : *popups) {
        QMenu* menu = menuBar()->addMenu(popup.text);
        // Each popup keeps its own position, and WM_INITMENUPOPUP receives it as lParam.
        const int position = index++;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, position] {
            SendMessage(WM_INITMENUPOPUP, 0, LPARAM(position));
            UpdateMenuItems(menu);
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [this] {
            // Flags 0xFFFF with no menu is the Win32 form of WM_MENUSELECT for a menu that closed.
            SendMessage(WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
        });
        AddMenuActions(menu, popup.items);
    }
}

void CFrameWnd::AddMenuActions(QMenu* menu, const std::vector<qs::fw::MenuItem>& items) {
    // Each popup and submenu gets one filter, so a greyed item still puts its prompt in the status
    // bar.
    new GreyedItemPrompt(menu, [this, menu](QAction* action) {
        const UINT id = action->data().toUInt();
        if (id == 0) return;
        SendMessage(WM_MENUSELECT, MAKELONG(WORD(id), 0), LPARAM(reinterpret_cast<std::intptr_t>(menu)));
        SetMessageText(id);
    });
    for (const qs::fw::MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        // "&Open...\tCtrl+O" gives the label "&Open..." and the shortcut "Ctrl+O"; text without a
        // tab has no shortcut.
        const QString label = item.text.section(u'\t', 0, 0);
        const QString shortcut = item.text.section(u'\t', 1);
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(label);
            QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub] { UpdateMenuItems(sub); });
            AddMenuActions(sub, item.items);
            continue;
        }
        QAction* action = menu->addAction(label);
        // UpdateMenuItems, FindMenuAction and the greyed-item prompt all read the command id from
        // here.
        action->setData(item.id);
        if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, menu, [this, id] {
            // A shortcut runs the command only when its update handler allows
            // it now, as a menu pick would.
            CCmdUI ui;
            ui.m_nID = id;
            ui.DoUpdate(this, m_bAutoMenuEnable);
            // Only an explicit disable blocks the command; a command no handler touches still
            // runs.
            if (ui.m_bEnableChanged && !ui.m_enabled) return;
            // The command may destroy the frame; once it is gone, no member may be touched.
            const QPointer<QMainWindow> alive(this);
            // A nonzero depth tells LoadMenu to keep old popups rather than delete them under the
            // running command.
            ++m_nMenuCommandDepth;
            SendMessage(WM_COMMAND, id, 0);
            if (alive.isNull()) return;
            if (--m_nMenuCommandDepth == 0) {
                // The popup that ran the command returns through its own code
                // after this: popups it retired go once that is done.
                for (const QPointer<QMenu>& old : m_retiredMenus)
                    if (old) old->deleteLater();
                m_retiredMenus.clear();
            }
        });
        QObject::connect(action, &QAction::hovered, menu, [this, id, menu] {
            SendMessage(WM_MENUSELECT, MAKELONG(WORD(id), 0), LPARAM(reinterpret_cast<std::intptr_t>(menu)));
            SetMessageText(id);
        });
    }
}

void CFrameWnd::AddControlBar(CToolBar* bar) {
    // Null and already-added bars are ignored, so each bar is updated once per idle pass.
    if (bar != nullptr && std::find(m_toolBars.begin(), m_toolBars.end(), bar) == m_toolBars.end())
        m_toolBars.push_back(bar);
}

void CFrameWnd::SetStatusBar(CStatusBar* bar) { m_pStatusBar = bar; }

void CFrameWnd::SetMessageText(const QString& text) {
    // Pane 0 carries the message text; without a status bar the text is dropped.
    if (m_pStatusBar != nullptr) m_pStatusBar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT nID) { SetMessageText(CommandPrompt(nID)); }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Commands go first to the view, which has its own route, then to this frame's map, then to
    // the application.
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (DispatchOwnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The idle update is handled here; every other message takes CWnd's route.
    if (message == WM_IDLEUPDATECMDUI) {
        OnIdleUpdateCmdUI();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // The document may veto the close, for example when the user cancels the save prompt.
    if (doc != nullptr && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    const bool mainWindow = app != nullptr && app->m_pMainWnd == this;
    // Closing the main window saves or discards every document, closes them all, destroys the
    // window and ends the event loop.
    if (mainWindow) {
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        app->m_pMainWnd = nullptr;
        QCoreApplication::quit();
        return;
    }
    CloseFrame();
}

void CFrameWnd::CloseFrame() {
    CDocument* doc = GetActiveDocument();
    // A document left with no view in another frame closes as a whole, and closing it closes its
    // frames. Otherwise only this window goes.
    if (doc != nullptr && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (CView* view : doc->Views())
            otherFrame |= view->GetParentFrame() != this;
        doc->PreCloseFrame(this);
        if (!otherFrame) {
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

BOOL CFrameWnd::DestroyWindow() {
    // A frame already destroyed returns FALSE, so a second destroy does nothing.
    if (GetSafeHwnd() == nullptr) return FALSE;
    // The views leave their documents now, not when the widgets are deleted,
    // so the documents' view lists are right as soon as this returns.
    for (CView* view : GetViews()) {
        if (view->GetDocument() != nullptr) view->GetDocument()->RemoveView(view);
    }
    return CWnd::DestroyWindow();
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    // The window system's close goes through WM_CLOSE like every other close.
    event->ignore();
    if (m_inClose) return;
    m_inClose = true;
    SendMessage(WM_CLOSE);
    m_inClose = false;
}
