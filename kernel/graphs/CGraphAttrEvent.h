#pragma once
// A receiver of a graph's events (the graph view and its data bar). A graph
// tells every receiver, in the order they registered, through these five
// operations:
//   1 OnGraphLocked       the graph was locked (Lock succeeded)
//   2 OnGraphUnlocked     the last lock was released
//   3 OnGraphChanged      what the graph draws changed: redraw
//   4 OnGraphCatalogued   its tables, series or points changed: rebuild lists
//   5 OnGraphModified     its definition changed (the project has unsaved changes)
// Calls arrive on the thread that changed the graph.
//
// The registration cannot dangle, as a kernel window's cannot: a receiver
// that is destroyed leaves every graph still holding it, and a graph that is
// destroyed lets go of its receivers, telling each through OnGraphGone.
#include <vector>

class CGraph;

class CGraphAttrEvent {
public:
    CGraphAttrEvent() = default;
    CGraphAttrEvent(const CGraphAttrEvent&) {}  // a copy receives nothing
    CGraphAttrEvent& operator=(const CGraphAttrEvent&) { return *this; }
    virtual ~CGraphAttrEvent();  // defined with CGraph
    virtual void OnGraphLocked(CGraph* /*graph*/) {}
    virtual void OnGraphUnlocked(CGraph* /*graph*/) {}
    virtual void OnGraphChanged(CGraph* /*graph*/) {}
    virtual void OnGraphCatalogued(CGraph* /*graph*/) {}
    virtual void OnGraphModified(CGraph* /*graph*/) {}
    // The graph is being destroyed: the receiver is already off its list and
    // must not reach it (nor anything it handed out) again.
    virtual void OnGraphGone(CGraph* /*graph*/) {}

private:
    friend class CGraph;
    std::vector<CGraph*> m_receivingFrom;
};
