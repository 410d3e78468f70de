#pragma once
// A navigator link whose answers a test sets one by one; what it leaves
// unset behaves as no navigator. Hand it to a document (SetNavigator).
#include <functional>

#include "NavigatorLink.h"

namespace qs::test {

class TestNavigator : public qs::project::NavigatorLink {
public:
    std::function<void()> refresh;
    std::function<void(CProjectDoc&)> refillLists;
    std::function<bool(const CView*, int&, QSID&)> selectionIn;
    std::function<int(const CView*)> categoryOf;
    std::function<void(QSID, unsigned short, CProjectDoc*)> showObject;
    std::function<void(const QString&)> setCaption;
    std::function<void()> showAllTables;

    void Refresh() override {
        if (refresh) refresh();
    }
    void RefillLists(CProjectDoc& doc) override {
        if (refillLists) refillLists(doc);
    }
    bool SelectionIn(const CView* view, int& layer, QSID& id) override {
        return selectionIn && selectionIn(view, layer, id);
    }
    int CategoryOf(const CView* view) override { return categoryOf ? categoryOf(view) : 0; }
    void ShowObject(QSID id, unsigned short layer, CProjectDoc* doc) override {
        if (showObject) showObject(id, layer, doc);
    }
    void SetCaption(const QString& caption) override {
        if (setCaption) setCaption(caption);
    }
    void ShowAllTables() override {
        if (showAllTables) showAllTables();
    }
};

}  // namespace qs::test
