/*
 * Owns a project's graphs in two groups: kept table graphs in a map under a layer-neutral key, and
 * working graphs in a vector that windows borrow. Keeping a table graph also makes sure m_records
 * holds a key for it. Dropping or replacing kept graphs first clears the master pointer of every
 * working graph made from them, so no working graph points at a destroyed graph. A working graph
 * leaves the vector when its last window releases it. Relink hands a window a working graph that
 * currently has no viewer.
 */
#include "ProjectGraphs.h"

#include <algorithm>

#include "CGraph.h"
#include "KernelIds.h"

ProjectGraphs::ProjectGraphs() = default;
ProjectGraphs::~ProjectGraphs() = default;

// The id goes through DelGraphIDOf, GetLayerNeutralID and GetGraphIDOf in that order, so ids that
// differ only in layer give the same key.
QSID ProjectGraphs::TableKey(QSID id) { return GetGraphIDOf(GetLayerNeutralID(DelGraphIDOf(id))); }

CGraph* ProjectGraphs::TableGraph(QSID key) const {
    auto it = m_tableGraphs.find(key);
    return it == m_tableGraphs.end() ? nullptr : it->second.get();
}

CGraph* ProjectGraphs::KeepTableGraph(QSID key, std::unique_ptr<CGraph> graph) {
    CGraph* kept = graph.get();
    // Assigning into the map destroys any graph already kept under key. The pointer returned stays
    // valid while this graph is kept.
    m_tableGraphs[key] = std::move(graph);
    // operator[] inserts an empty record only when key is absent, so existing record bytes
    // survive.
    m_records[key];  // the list now holds a graph
    return kept;
}

void ProjectGraphs::DropTableGraph(QSID key) {
    auto it = m_tableGraphs.find(key);
    if (it == m_tableGraphs.end()) return;
    // Masters are cleared before the graph is destroyed, so no working graph is left with a
    // dangling master.
    ForgetMaster(it->second.get());
    // The record is erased first because it->first is no longer valid once the iterator is erased.
    m_records.erase(it->first);
    m_tableGraphs.erase(it);
}

void ProjectGraphs::ReplaceTableGraphs(std::map<QSID, std::unique_ptr<CGraph>> graphs) {
    for (auto& [id, g] : m_tableGraphs) ForgetMaster(g.get());
    m_tableGraphs = std::move(graphs);
}

CGraph* ProjectGraphs::AddWorking(std::unique_ptr<CGraph> graph) {
    m_working.push_back(std::move(graph));
    return m_working.back().get();
}

bool ProjectGraphs::ReleaseWorking(CGraph* graph, IKernelWindow* window) {
    auto it = std::find_if(m_working.begin(), m_working.end(),
                           [&](const std::unique_ptr<CGraph>& g) { return g.get() == graph; });
    // A null graph or one not in m_working returns false without touching any window.
    if (!graph || it == m_working.end()) return false;
    graph->RemoveWindow(window);
    // The graph stays owned while other windows still view it.
    if (graph->GetViewedCount() == 0) m_working.erase(it);
    return true;
}

void ProjectGraphs::ForgetMaster(const CFormula* master) {
    if (!master) return;
    for (auto& g : m_working)
        if (static_cast<const CFormula*>(g->m_master) == master) g->m_master = nullptr;
}

void ProjectGraphs::WindowsShowing(const CFormula* master, std::vector<IKernelWindow*>& windows) const {
    if (master == nullptr) return;
    for (const auto& g : m_working)
        if (static_cast<const CFormula*>(g->m_master) == master)
            windows.insert(windows.end(), g->GetWindows().begin(), g->GetWindows().end());
}

void ProjectGraphs::Refresh(int kind) {
    for (auto& g : m_working) {
        g->Catalogue(true);
        // Only graphs with viewers are notified; Fire(4) and then Fire(3) run for every graph.
        if (g->GetViewedCount()) g->NotifyAll(kind, 0);
        g->Fire(4);
        g->Fire(3);
    }
}

CGraph* ProjectGraphs::Relink(QSID id, unsigned short layer, IKernelWindow* window) {
    const QSID want = GetLayerNeutralID(id);
    for (auto& g : m_working) {
        // Only unviewed graphs qualify, and the first match in vector order wins; a layer of 0
        // accepts any layer.
        if (g->GetViewedCount() != 0 || GetLayerNeutralID(g->GetGraphID()) != want) continue;
        if (layer && g->GetViewLayer() != layer) continue;
        g->Catalogue(true);
        if (window) g->AddWindow(window);
        return g.get();
    }
    return nullptr;
}

QSID ProjectGraphs::NextTempID() {
    // Cycles 1, 2, …, 999, then back to 1. For example, 999 % 999 + 1 gives 1.
    m_nextTemp = m_nextTemp % 999 + 1;
    return MakeID(8, 0, 0, 0, m_nextTemp);
}
