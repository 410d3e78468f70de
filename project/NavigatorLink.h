#pragma once
// The project document's link to the program's navigator (the tree and list
// of the open projects). The program's navigator implements it and the
// documents' template hands it to every document it makes
// (CProjectDocTemplate); a document without one works as in a program
// without a navigator: nothing to refresh, select or remove.
#include <QString>

#include "KernelTypes.h"

class CProjectDoc;
class CView;

namespace qs::project {

class NavigatorLink {
public:
    virtual ~NavigatorLink() = default;
    // The navigator shows the projects' objects afresh.
    virtual void Refresh() {}
    // The navigator's object lists that show this project fill themselves again.
    virtual void RefillLists(CProjectDoc& /*doc*/) {}
    // Makes the project the navigator's current one.
    virtual void SelectProject(CProjectDoc* /*doc*/) {}
    // Takes the closing project out of the navigator; false when it could not.
    virtual bool RemoveProject(CProjectDoc* /*doc*/) { return true; }
    // When the view is the navigator's tree or list: its layer (the layer
    // box's 1-based choice) and selected object, and true.
    virtual bool SelectionIn(const CView* /*view*/, int& /*layer*/, QSID& /*id*/) { return false; }
    // The navigator's category (1000 ... 9000) when the view lies in the
    // navigator's frame; 0 for any other view.
    virtual int CategoryOf(const CView* /*view*/) { return 0; }
    // Shows an object in the navigator: its category, subgroup and entry
    // (layer 0xFFFF keeps the layer box), and brings the navigator forward.
    virtual void ShowObject(QSID /*id*/, unsigned short /*layer*/, CProjectDoc* /*doc*/) {}
    // The navigator frame's caption (a database project's template).
    virtual void SetCaption(const QString& /*caption*/) {}
    // "View Data Only" off, so that a new project's tables (none holds data
    // yet) are listed.
    virtual void ShowAllTables() {}
};

// The link of a document with no navigator.
NavigatorLink& NoNavigator();

}  // namespace qs::project
