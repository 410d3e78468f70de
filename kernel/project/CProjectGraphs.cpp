// The project's graphs: working graphs for windows, kept navigator and table
// graphs (docs/kernel/graphs.md).
#include <algorithm>

#include "CGraph.h"
#include "CProject.h"

namespace {
// Strips leading and trailing spaces, tabs, CR and LF. For example, "  Losses \n" becomes
// "Losses". An empty or all-whitespace string gives an empty string.
std::string ProjectGraphTrim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
}  // namespace

// Non-positive ids give nullptr, and so do ids whose DelGraphIDOf form has DO type 8. For every
// other id, the table key is built from the id as passed, not from its DelGraphIDOf form.
CGraph* CProject::GetTableGraph(QSID id) const {
    const QSID raw = DelGraphIDOf(id);
    if (id <= 0 || GetIDDOType(raw) == 8) return nullptr;
    return m_graphs.TableGraph(ProjectGraphs::TableKey(id));
}

// m_graphs takes ownership of graph under graphId; the returned pointer is whatever m_graphs hands
// back.
CGraph* CProject::KeepTableGraph(QSID graphId, std::unique_ptr<CGraph> graph) {
    return m_graphs.KeepTableGraph(graphId, std::move(graph));
}

// Rejects non-positive ids and layers above kLayerCount. Otherwise it builds the working graph in
// one of three ways, and m_graphs takes ownership of it.
CGraph* CProject::GetGraphObject(QSID id, IKernelWindow* window, unsigned short layer) {
    if (id <= 0 || layer > kLayerCount) return nullptr;
    const QSID raw = DelGraphIDOf(id);
    std::unique_ptr<CGraph> g;
    CGraph* master = nullptr;
    // A DO type 8 id with instance 0 gets a brand-new graph with no master.
    if (GetIDDOType(raw) == 8 && GetIDInstance(raw) == 0) {
        g = std::make_unique<CGraph>(raw);  // a new graph, not kept yet
    } else if (GetIDDOType(raw) == 8) {
        // A DO type 8 id with an instance copies the object kept in slot 0 under the layer-0 form
        // of the id. If that entry is missing or is not a CGraph, no graph is made.
        QSID base = raw;
        SetIDLayer(base, 0);
        auto it = m_store.find(base);
        master = it == m_store.end() ? nullptr : dynamic_cast<CGraph*>(it->second.inst[0].get());
        if (!master) return nullptr;
        g = std::make_unique<CGraph>(*master);
    } else {
        // Any other id must name an existing entry. The graph copies that entry's kept table
        // graph. Without one, it is a new graph holding one table of the layer-neutral id, filled
        // with that id's default codes.
        if (!FindEntry(raw)) return nullptr;
        master = GetTableGraph(raw);
        if (master) {
            g = std::make_unique<CGraph>(*master);
        } else {
            g = std::make_unique<CGraph>(ProjectGraphs::TableKey(raw));
            g->SetProject(this);
            g->m_tables.emplace_back(GetLayerNeutralID(raw));
            for (long c : g->DefaultCodes(GetLayerNeutralID(raw))) g->m_tables.back().AddCode(c);
        }
    }
    // Every path ends here. The graph is live, linked to its master (nullptr for a brand-new one)
    // and shown at layer NET when layer is 0. Dirty is cleared after Catalogue, so the setup
    // itself never counts as an edit.
    g->SetProject(this);
    g->m_live = true;
    g->m_master = master;
    g->SetViewLayer(layer ? layer : static_cast<unsigned short>(NET));
    g->Catalogue(true);
    g->m_dirty = false;
    // A null window leaves the working graph registered with no window.
    if (window) g->AddWindow(window);
    return m_graphs.AddWorking(std::move(g));
}

QSSTATUS CProject::ReleaseGraphObject(CGraph* graph, IKernelWindow* window) {
    // Returns kUnknownId whenever m_graphs does not release the pair.
    return m_graphs.ReleaseWorking(graph, window) ? qsk::kOk : qsk::kUnknownId;
}

QSSTATUS CProject::SaveGraphToNavigator(CGraph* graph, int index, const std::string& name,
                                        const std::string& shortName, QSID node) {
    // Checks run before anything changes. Bad arguments return kFail. A used index, a repeated
    // long name, or a short name that is taken or equals the long name returns kNameTaken.
    if (!graph) return qsk::kFail;
    if (node != -1 && node != 0 && node != qsk::kCatGraph) return qsk::kFail;
    if (index < qsk::kFirstUserIndex || index > qsk::kLastUserIndex) return qsk::kFail;
    const std::string longName = ProjectGraphTrim(name), abbrev = ProjectGraphTrim(shortName);
    if (longName.empty()) return qsk::kFail;
    if (!IsIndexAvail(qsk::kCatGraph, std::to_string(index))) return qsk::kNameTaken;
    if (!IsNameUnique(longName, qsk::kCatGraph, 0)) return qsk::kNameTaken;
    if (!abbrev.empty() && (!IsNameUnique(abbrev, qsk::kCatGraph, 0) || abbrev == longName)) return qsk::kNameTaken;

    // The new id takes index as its index component.
    const QSID id = MakeID(8, 1, 0, 0, index);
    // The kept copy is owned by the store entry in slot 0. It is not live, has no master and is
    // not layered.
    auto kept = std::make_unique<CGraph>(*graph);
    kept->SetIDNum(id);
    kept->SetIDLongName(longName);
    kept->SetIDShortName(abbrev);
    kept->m_live = false;
    kept->m_master = nullptr;
    // Pointer taken before kept is moved, so it still addresses the object now owned by the entry.
    CGraph* master = kept.get();
    ObjectEntry e;
    e.baseId = id;
    e.subgroup = qsk::kCatGraph;
    e.layered = false;
    e.inst[0] = std::move(kept);
    InstallEntry(std::move(e));
    master->Catalogue(false);
    // operator[] inserts an empty record for id if none exists.
    m_graphs.Records()[id];  // the list now holds a graph

    // The caller's working graph now points at the kept copy and carries its id and names. It is
    // no longer save-as-new or dirty, so keeping it does not mark the window as edited.
    graph->m_master = master;
    graph->SetIDNum(id);
    graph->SetIDLongName(longName);
    graph->SetIDShortName(abbrev);
    graph->m_saveAsNew = false;
    graph->m_dirty = false;
    m_modified = true;
    return qsk::kOk;
}

// Captures exactly the fields SaveGraphToNavigator overwrites, so RevertGraphToNavigator can put
// them back.
GraphNavigatorIdentity CProject::NavigatorIdentityOf(const CGraph& graph) {
    return {graph.GetIDNum(), graph.GetIDLongName(), graph.GetIDShortName(), graph.m_master, graph.m_saveAsNew,
            graph.m_dirty};
}

// Acts only when graph's id names an entry whose slot-0 object is graph's master, which is what
// SaveGraphToNavigator leaves behind.
QSSTATUS CProject::RevertGraphToNavigator(CGraph* graph, const GraphNavigatorIdentity& before) {
    if (!graph) return qsk::kFail;
    const QSID made = graph->GetIDNum();
    const ObjectEntry* e = FindEntry(made);
    if (!e || graph->m_master != e->inst[0].get()) return qsk::kFail;
    // The window that asked to keep the graph goes on showing it as it was,
    // not the kept graph that goes: it does not hold that one in place.
    const auto kept = graph->m_master;
    graph->m_master = before.master;
    // A nonzero status from DeleteObject restores the kept master and returns that status, so a
    // failed delete leaves the graph linked as before.
    if (const QSSTATUS st = DeleteObject(made)) {
        graph->m_master = kept;
        return st;
    }
    graph->SetIDNum(before.id);
    // Names of its own again, empty ones included (a name set is never empty).
    const CGraph unnamed;
    graph->ShareNamesWith(unnamed);
    // An empty saved long name is not set again, which leaves the blank from unnamed. The short
    // name is set even when empty.
    if (!before.longName.empty()) graph->SetIDLongName(before.longName);
    graph->SetIDShortName(before.shortName);
    graph->m_master = before.master;
    graph->m_saveAsNew = before.saveAsNew;
    graph->m_dirty = before.dirty;
    return qsk::kOk;
}

QSID CProject::GetNextTempGraphID() { return m_graphs.NextTempID(); }

QSSTATUS CProject::CleanUpUdoGraphs() {
    // m_store.Erase returns the following iterator, so entries are removed during the walk without
    // skipping any.
    for (auto it = m_store.begin(); it != m_store.end();) {
        const auto* g = dynamic_cast<const CGraph*>(it->second.inst[0].get());
        // Each graph entry indexed above 500 loses its master link, its record and its tree item
        // together.
        if (g && GetIDIndex(it->first) > 500) {
            m_graphs.ForgetMaster(g);
            m_graphs.Records().erase(it->first);
            m_tree.RemoveShowItem(it->first);
            it = m_store.Erase(it);
        } else {
            ++it;
        }
    }
    return qsk::kOk;
}

std::map<QSID, CProject::ObjectEntry> CProject::TakeGraphEntries() {
    // Moves out every entry whose slot-0 object is a CGraph; the others stay in the store.
    return m_store.TakeIf([](const ObjectEntry& e) { return dynamic_cast<const CGraph*>(e.inst[0].get()) != nullptr; });
}

// A graph is forgotten as a master and its record is dropped. Any other object with a non-type-8
// base drops the table graph kept for it.
void CProject::DropGraphsOf(QSID base, const CFormula* object) {
    if (dynamic_cast<const CGraph*>(object)) {
        m_graphs.ForgetMaster(object);
        m_graphs.Records().erase(base);
        return;
    }
    if (GetIDDOType(base) == 8) return;
    m_graphs.DropTableGraph(ProjectGraphs::TableKey(base));
}
