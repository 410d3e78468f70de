#pragma once
// The project navigator as the program's service: where a newly opened
// project goes, showing the navigator and an object in it, and what views,
// documents and commands ask about the open projects and the navigator's
// selection. The application object owns the one navigator service and
// hands it what it needs of the program (NavigatorHost); the navigator's own
// windows, which the framework makes, find it as the running one.
#include <QPointer>
#include <QRect>

#include <vector>

#include "KernelTypes.h"
#include "NavigatorLink.h"
#include "WindowsTypes.h"

class CDocTemplate;
class CMainFrame;
class CObject;
class CProject;
class CProjectDoc;
class CPrjTreeView;
class CTreeFrame;
class CView;
class QMdiSubWindow;

namespace qs::app {

// What the navigator needs of the program.
class NavigatorHost {
public:
    virtual ~NavigatorHost() = default;
    // The project documents' template; null until start-up made it.
    virtual CDocTemplate* ProjectTemplate() const = 0;
    // The main window; null before it exists and after it went.
    virtual CMainFrame* MainFrame() const = 0;
};

// The program's navigator, and the project documents' link to it (the
// template hands it to every document it makes).
class ProjectNavigator : public qs::project::NavigatorLink {
public:
    explicit ProjectNavigator(NavigatorHost& host);
    ~ProjectNavigator();
    ProjectNavigator(const ProjectNavigator&) = delete;
    ProjectNavigator& operator=(const ProjectNavigator&) = delete;

    // The running program's navigator service; null without one.
    static ProjectNavigator* Running();

    CDocTemplate* ProjectTemplate() const { return m_host.ProjectTemplate(); }
    CMainFrame* MainFrame() const { return m_host.MainFrame(); }

    // Hands the project documents and the views the navigator's services.
    void Bind();

    // The navigator's tree view, null until the first project is shown.
    CPrjTreeView* GetNavigator() const;
    // The tree view registers itself (and unregisters with null).
    void SetNavigator(CPrjTreeView* view);
    bool NavigatorExists() const { return GetNavigator() != nullptr; }
    CTreeFrame* NavigatorFrame() const;
    // The navigator's current project document; null without one.
    CProjectDoc* NavigatorProject() const;
    // Places a newly opened project in the navigator: the first one's frame
    // becomes the navigator, later ones are added to it.
    void PlaceProject(CProjectDoc* doc);
    void ShowNavigator();
    // The navigator placed while the main window was hidden (a script's
    // project) got the size of a hidden client area: once the window shows,
    // a navigator smaller than its placement grows to it.
    void FitToClientArea();
    void SelectNavigatorObject(QSID id, unsigned short layer, CProjectDoc* doc, bool show);
    // Every view of every project document, in the template's order.
    void UpdateAllProjectViews(CView* sender, LPARAM hint = 0, CObject* pHint = nullptr);
    // A project window other than the navigator is open, or the status window shows.
    bool HasOpenDataWindows() const;
    void RefreshNavigator();
    void GetProjectDocuments(std::vector<CProjectDoc*>& docs) const;
    CProject* GetActiveProject() const;
    void GetNavigatorSelection(CProjectDoc*& doc, unsigned short& layer, QSID& objectId) const;
    // Graph Table: a new temporary graph of the navigator's project in its layer.
    void OnGraph();

    // The documents' link.
    void Refresh() override { RefreshNavigator(); }
    void RefillLists(CProjectDoc& doc) override;
    void SelectProject(CProjectDoc* doc) override;
    bool RemoveProject(CProjectDoc* doc) override;
    bool SelectionIn(const CView* view, int& layer, QSID& id) override;
    int CategoryOf(const CView* view) override;
    void ShowObject(QSID id, unsigned short layer, CProjectDoc* doc) override;
    void SetCaption(const QString& caption) override;
    void ShowAllTables() override;

private:
    // Where the first project's frame goes: the top left of the client area,
    // as high as it, wide enough to read.
    static QRect Placement(CTreeFrame& treeFrame, const QMdiSubWindow& sub);
    NavigatorHost& m_host;
    QPointer<CView> m_view;  // the navigator's CPrjTreeView
};

}  // namespace qs::app
