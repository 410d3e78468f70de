// A print list's graph items print through the graph view's own hooks; the
// progress over a page of several graphs is the graph view's record in the
// page state, started afresh on each page and dropped before a table.
#include "CGraph.h"
#include "CGraphView.h"
#include "CPrintList.h"
#include "CPrintPageState.h"
#include "CProjectDoc.h"
#include "KernelIds.h"
#include "GraphPrinting.h"
#include "PrintContext.h"

namespace qs::print {

GraphItemPrinting GraphViewPrinting() {
    GraphItemPrinting g;
    g.isGraphView = [](CView* view) { return dynamic_cast<CGraphView*>(view) != nullptr; };
    g.beginPrint = [](CView* view, QPainter* dc, CPrintInfo* info) {
        static_cast<CGraphView*>(view)->BeginPrint(dc, info);
    };
    g.printPage = [](CView* view, QPainter* dc, CPrintInfo* info) {
        static_cast<CGraphView*>(view)->PrintPage(dc, info);
    };
    g.endPrint = [](CView* view, QPainter* dc, CPrintInfo* info) { static_cast<CGraphView*>(view)->EndPrint(dc, info); };
    // The graph view reads the page state's objects-on-page count itself.
    g.newPage = [](CPrintPageState& state) {
        if (!state.m_pGraphProgress) return;
        GraphPrintProgress& progress = qs::graphs::PrintProgressOf(state);
        progress.slot = 0;
        progress.savedTop = -1;
        progress.remaining = 0;
    };
    g.forgetProgress = [](CPrintPageState& state) { state.m_pGraphProgress.reset(); };
    return g;
}

bool PrintGraphView(CGraphView& view, PrintContext& context) {
    auto* doc = dynamic_cast<CProjectDoc*>(view.GetDocument());
    CGraph* graph = view.GetGraph();
    if (doc == nullptr || graph == nullptr) return false;
    // The window prints itself; the id names the job's one entry.
    QSID id = DelGraphIDOf(graph->GetGraphID());
    if (id == 0) id = view.GetObjectID();
    const std::unique_ptr<CPrintList> list = CPrintList::createViewPrintList(
        doc, context, &view, GetGraphIDOf(DelGraphIDOf(id)), graph->GetViewLayer(), graph->GetIDName(0));
    return list->print() != FALSE;
}

}  // namespace qs::print
