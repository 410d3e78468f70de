/*
 * The graph child frame builds the graph bar over the graph, keeps which of the three curves are
 * drawn, and passes refresh and zoom requests on to its windows. These requests run later through
 * crx::Later, and are skipped if the window has gone by then.
 */
#include "CGraphFrame.h"

#include <QVBoxLayout>

#include "CCurveGraphBar.h"
#include "CCurveGraphWnd.h"
#include "CrxWindows.h"

CGraphFrame::CGraphFrame(CrxWindows& windows) : m_windows(windows) {}

CGraphFrame::~CGraphFrame() { OnDestroy(); }

void CGraphFrame::OnDestroy() {
    // Both the destructor and OnDestroy end up here, and the flag makes sure Forget is called only
    // once.
    if (m_forgotten) return;
    m_forgotten = true;
    m_windows.Forget(this);
}

void CGraphFrame::Refresh() {
    crx::Later(m_graph, [](CCurveGraphWnd* graph) { graph->Refresh(); });
    crx::Later(m_bar, [](CCurveGraphBar* bar) { bar->Fill(); });
}

void CGraphFrame::ToggleCurve(int curve) {
    // Curve numbers outside 0..2 are ignored, but the graph still lays itself out again.
    if (curve >= 0 && curve < 3) m_curveShown[curve] = !m_curveShown[curve];
    if (m_graph) m_graph->Relayout();
}

void CGraphFrame::ResetZoom() {
    crx::Later(m_graph, [](CCurveGraphWnd* graph) { graph->ResetZoom(); });
}

BOOL CGraphFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new CCurveGraphBar(m_windows);
    m_graph = new CCurveGraphWnd(m_windows);
    layout->addWidget(m_bar);
    // The graph gets stretch 1, so it takes all the height the bar leaves.
    layout->addWidget(m_graph, 1);
    setCentralWidget(client);
    return TRUE;
}
