/*
 * Binds a QWidget into the framework's window layer as a document view. Painting goes to OnDraw,
 * the WM_INITIALUPDATE message goes to OnInitialUpdate, and commands try the view's own handlers
 * before its document. m_pDocument is set by CDocument, and the destructor tells the document when
 * the view goes away.
 */
#include "CView.h"
#include "StatusSink.h"

#include <QPainter>

#include "CDocument.h"
#include "CFrameWnd.h"

CView::CView(QWidget* parent) : QWidget(parent) {
    AttachWidget(this);
    SetAutoDelete(true);
}

// Without a document, the shared NoStatus sink is returned.
qs::fw::StatusSink& CView::Status() const { return m_pDocument ? m_pDocument->Status() : qs::fw::NoStatus(); }

CView::~CView() {
    // The document drops its pointer to this view, so it never holds a destroyed view.
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
    DetachWidget();
}

CFrameWnd* CView::GetParentFrame() const {
    // Walks up every ancestor, not just the direct parent, and returns the nearest CFrameWnd.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { update(); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (DispatchOwnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Returns FALSE when the view's own handlers decline and it has no document.
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(&painter);
}
