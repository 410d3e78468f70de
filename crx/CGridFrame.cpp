/*
 * The grid child frame builds the curve bar over the grid and passes refresh requests on to them.
 * These requests run later through crx::Later, so a window gone by then is skipped.
 */
#include "CGridFrame.h"

#include <QVBoxLayout>

#include "CCurveGridBar.h"
#include "CCurveGridWnd.h"
#include "CrxWindows.h"

CGridFrame::CGridFrame(CrxWindows& windows) : m_windows(windows) {}

CGridFrame::~CGridFrame() { OnDestroy(); }

void CGridFrame::OnDestroy() {
    // Both the destructor and OnDestroy end up here, and the flag makes sure Forget is called only
    // once.
    if (m_forgotten) return;
    m_forgotten = true;
    m_windows.Forget(this);
}

int CGridFrame::CurveShown() const { return m_bar ? m_bar->CurveShown() : 0; }

void CGridFrame::Refresh() {
    crx::Later(m_bar, [](CCurveGridBar* bar) { bar->Refresh(); });
    crx::Later(m_grid, [](CCurveGridWnd* grid) { grid->Refresh(); });
}

void CGridFrame::ShowChosenCurve() {
    // Only the grid is refreshed, because the bar has just chosen the curve itself.
    crx::Later(m_grid, [](CCurveGridWnd* grid) { grid->Refresh(); });
}

BOOL CGridFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new CCurveGridBar(m_windows);
    m_grid = new CCurveGridWnd(m_windows);
    layout->addWidget(m_bar);
    // The grid gets stretch 1, so it takes all the height the bar leaves.
    layout->addWidget(m_grid, 1);
    setCentralWidget(client);
    return TRUE;
}
