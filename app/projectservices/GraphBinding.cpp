/*
 * Connects the graph subsystem's host hooks to the program: the graph frame's data bar, the
 * navigator's view flags, the working directory, the named-item chooser and reloading graphs by
 * project. The view flags are read from the settings at each call, while the working directory is
 * copied once when BindGraphs runs.
 */
#include "projectservices/GraphBinding.h"

#include "CGraphDataBar.h"
#include "CGraphView.h"
#include "CNewGraphDlg.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "GraphHost.h"
#include "dialogs/ProjectDialogs.h"
#include "frames/CGraphFrame.h"
#include "navigator/ProjectNavigator.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

bool RenameGraphByDialog(CProjectDoc& doc, QSID id) {
    CNewGraphDlg dialog(doc.GetProject(), id);
    return dialog.DoModal() == IDOK;
}

void BindGraphs() {
    CGraphFrame::SetDataBarFactory([](const QString& title, CGraphFrame* frame, UINT) {
        return qs::graphs::CreateGraphDataBarDock(title, frame);
    });
    qs::graphs::Host().navigatorDisplay = [](int& dataOnly, int& entered, int& calculated, int& selected) {
        dataOnly = Settings().viewDataOnly;
        entered = Settings().viewEntered;
        calculated = Settings().viewCalculated;
        selected = Settings().viewSelectedTables;
    };
    // A later change of this setting reaches the graphs only if BindGraphs runs again.
    qs::graphs::Host().workingDirectory = QString::fromStdString(Settings().workingDirectory);
    // The database's styles in the named-item list.
    qs::graphs::Host().chooseNamedItem = [](int mode, const QStringList& names, QString& chosen) {
        CNamedItemListDlg dialog(mode);
        std::vector<CNameDescItem> items;
        for (const QString& n : names) items.push_back({n, QString()});
        dialog.SetItems(items);
        if (dialog.DoModal() != IDOK) return false;
        CNameDescItem item;
        BOOL isNew = FALSE;
        // OK with nothing chosen still returns true, with an empty name.
        chosen = dialog.GetChosenItem(item, isNew) ? item.name : QString();
        return true;
    };
    qs::graphs::Host().reloadGraphs = [](CProject* project) {
        std::vector<CProjectDoc*> docs;
        if (ProjectNavigator* navigator = ProjectNavigator::Running()) navigator->GetProjectDocuments(docs);
        // The document is found by its project pointer; the result is its ReloadGraphs value, or
        // -1 when no navigator runs or no open document holds the project.
        for (CProjectDoc* doc : docs)
            if (doc->GetProject() == project) return doc->ReloadGraphs();
        return -1;
    };
}

}  // namespace qs::app
