/*
 * Connects the project services to the running program. BindProjectServices fills the process-wide
 * host from ServicesHost() with lambdas that look up the running navigator each time they are
 * called, so they work whether or not a navigator is up. It also installs the About box's database
 * provider and the display-selection runner. The command table ties menu ids to the services'
 * handlers; every entry is always enabled except Replicate, whose test CanReplicate inspects the
 * navigator's active view and category. OpenProjectWithoutWindow builds a standalone document
 * wired to the same services the project template gives its own documents.
 */
#include "projectservices/ProjectServices.h"

#include <QCoreApplication>

#include "CCmdUI.h"
#include "CDisplaySelectionDlg.h"
#include "CDocTemplate.h"
#include "CProject.h"
#include "KernelGlobals.h"
#include "CProjectDoc.h"
#include "CProjectDocTemplate.h"
#include "DatabaseManager.h"
#include "startup/CAboutDlg.h"
#include "KernelIds.h"
#include "KernelTypes.h"
#include "SmallViewDialogs.h"
#include "frames/CMainFrame.h"
#include "navigator/CPrjListView.h"
#include "navigator/CPrjTreeView.h"
#include "navigator/CTreeFrame.h"
#include "navigator/ProjectNavigator.h"
#include "CView.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

namespace {

// Replicate is offered from the navigator only: its category filter shows
// tables (not the ultimates), an object of a category is selected, and in a
// database project the user works in a group. Asked on every idle pass, so
// the document's current object stays as it was.
bool CanReplicate(CProjectDoc& doc) {
    // Every link may be missing: with no running navigator, main frame or active view, the chain
    // yields null and the command is off. The active view must be the project list or tree view,
    // so an active data window disables Replicate.
    const ProjectNavigator* running = ProjectNavigator::Running();
    CMainFrame* main = running ? running->MainFrame() : nullptr;
    CTreeFrame* navigator = running ? running->NavigatorFrame() : nullptr;
    CView* view = main ? main->GetActiveView() : nullptr;
    if (navigator == nullptr || (dynamic_cast<CPrjListView*>(view) == nullptr && dynamic_cast<CPrjTreeView*>(view) == nullptr))
        return false;
    const QSID category = navigator->GetCategoryId();
    // Category 0 means no category is chosen, and the ultimates category is excluded by its own
    // id.
    if (category == 0 || category == CProjectDoc::kCategoryUltimates) return false;
    // Saved before GetActiveObject, which may move the current object and layer to the user's
    // selection.
    const QSID id = doc.m_nCurrentObjectId;
    const std::uint16_t layer = doc.m_nCurrentLayer;
    // The && runs GetActiveObject first, so the id test reads the object it just selected rather
    // than the saved one. For example, a category chosen with no object selected leaves the id 0
    // and the command off.
    const bool offered = doc.GetActiveObject() != CProjectDoc::kCategoryNone && doc.m_nCurrentObjectId != 0;
    doc.m_nCurrentObjectId = id;
    doc.m_nCurrentLayer = layer;
    if (!offered) return false;
    CProject* project = doc.GetProject();
    // With no project, or a project not in RM_DATABASE mode, the group test is skipped; in
    // database mode an active group of 0 disables Replicate.
    return project == nullptr || project->Mode() != RM_DATABASE || gSecAttribs.activeGroup != 0;
}

}  // namespace

// Function-local static, built on the first call and shared by every caller for the life of the
// process. BindProjectServices fills its members, and tests may replace them.
ProjectServicesHost& ServicesHost() {
    static ProjectServicesHost host;
    return host;
}

// Members left unset here (file choosers, findOpenProject, the print commands) stay empty until
// the application sets them; the handlers below test for an empty function before calling one.
void BindProjectServices() {
    using Navigator = ProjectNavigator;
    ProjectServicesHost& host = ServicesHost();
    // Each lambda finds the running navigator at call time instead of capturing it, so an absent
    // navigator gives an empty list or a no-op.
    host.openProjects = [] {
        std::vector<CProjectDoc*> docs;
        if (Navigator* n = Navigator::Running()) n->GetProjectDocuments(docs);
        return docs;
    };
    host.refreshNavigator = [] {
        if (Navigator* n = Navigator::Running()) n->RefreshNavigator();
    };
    host.selectInNavigator = [](CProjectDoc* doc) {
        if (doc == nullptr) return false;
        // Reports success whenever a document is given; whether the navigator managed to select it
        // is not checked here.
        doc->Services().navigator.SelectProject(doc);
        return true;
    };
    // The object the user means: the navigator's selection, or the object
    // the active window shows.
    host.activeObject = [](CProjectDoc& doc) { return doc.GetActiveObject(); };
    // False when no navigator runs.
    host.hasOpenWindows = [] { return Navigator::Running() && Navigator::Running()->HasOpenDataWindows(); };
    BindFactorChoosers(host);
    // The About box names the version of the database the last bound project uses.
    CAboutDlg::SetDatabaseProvider([]() -> std::shared_ptr<IAboutDatabase> {
        // Adapts the project's database manager to the About box's one-value query: it returns the
        // first string of the first row, and false on a query error or an empty result.
        struct Version : IAboutDatabase {
            std::shared_ptr<qs::db::DatabaseManager> db;
            bool QuerySingleValue(const QString& sql, QString* value) override {
                std::vector<QString> rows;
                // A nonzero return from QueryStrings counts as failure, and value is left
                // untouched.
                if (db->QueryStrings(sql, {}, rows) != 0 || rows.empty()) return false;
                *value = rows.front();
                return true;
            }
        };
        std::vector<CProjectDoc*> docs;
        if (Navigator* n = Navigator::Running()) n->GetProjectDocuments(docs);
        // Walks newest first, so with projects A then B open and both backed by a database, B's
        // database answers. Null comes back when no document has database access.
        for (auto it = docs.rbegin(); it != docs.rend(); ++it)
            if (auto db = (*it)->DatabaseAccess()) {
                auto v = std::make_shared<Version>();
                v->db = db;
                return v;
            }
        return nullptr;
    });
    // Assigned through the reference DisplaySelectionRunner returns. It passes the navigator's
    // active project, or null when no navigator runs.
    CViewSelectionDlg::DisplaySelectionRunner() = [](CWnd* parent) {
        Navigator* n = Navigator::Running();
        qs::project::RunDisplaySelection(n ? n->GetActiveProject() : nullptr, parent);
    };
}

namespace {

using Doc = CProjectDoc;
using qs::cmd::Always;

// Each entry pairs a command id with its menu text or status prompt, an enabled test and a handler
// taking the document.
const qs::cmd::CommandEntry<Doc> kServiceCommands[] = {
    // The default print list of the navigator's project, and the active
    // object's list in the Print List dialog.
    {.id = cmd::kPrintDatabase, .menuText = "&Print...\tCtrl+P", .enabled = Always<Doc>,
     .handler = [](Doc&) {
         // The print commands do nothing until the application supplies printDefaultList and
         // managePrinting.
         if (ServicesHost().printDefaultList) ServicesHost().printDefaultList();
     }},
    {.id = cmd::kManagePrinting, .prompt = "Manage direct and batch printing\nPrint", .enabled = Always<Doc>,
     .handler = [](Doc& d) {
         if (ServicesHost().managePrinting) ServicesHost().managePrinting(d);
     }},
    {.id = cmd::kFileProperties, .menuText = "P&roperties...", .prompt = "File properties", .enabled = Always<Doc>,
     .handler = OnFileProperties},
    {.id = cmd::kFileSummary, .menuText = "File Summ&ary", .enabled = Always<Doc>,
     .handler = [](Doc& d) { RunProjectReport(d, INFO_SUMMARY); }},
    {.id = cmd::kFormulasExhibits, .menuText = "&Exhibits", .enabled = Always<Doc>,
     .handler = [](Doc& d) { RunProjectReport(d, INFO_EXHIBITS); }},
    {.id = cmd::kFormulasMethods, .menuText = "&Methods", .enabled = Always<Doc>,
     .handler = [](Doc& d) { RunProjectReport(d, INFO_METHODS); }},
    {.id = cmd::kFormulasReports, .menuText = "&Reports", .enabled = Always<Doc>,
     .handler = [](Doc& d) { RunProjectReport(d, INFO_REPORTS); }},
    {.id = cmd::kFileCompare, .menuText = "File &Compare...", .enabled = Always<Doc>, .handler = OnCompareProjects},
    {.id = cmd::kFileAdd, .menuText = "&Add...", .prompt = "Add file(s) to the current file", .enabled = Always<Doc>,
     .handler = [](Doc& d) { ApplyFileArithmetic(d, OP_ADD); }},
    {.id = cmd::kFileSubtract, .menuText = "&Subtract...", .prompt = "Subtract file(s) from the current file",
     .enabled = Always<Doc>, .handler = [](Doc& d) { ApplyFileArithmetic(d, OP_SUBTRACT); }},
    {.id = cmd::kReplicateTable, .menuText = "&Replicate", .enabled = CanReplicate, .handler = OnReplicateTable},
    {.id = cmd::kScalingFactor, .prompt = "Scaling Factor", .enabled = Always<Doc>, .handler = OnScalingFactor},
    {.id = cmd::kFileUpdate, .menuText = "File &Update...", .prompt = "Add new evaluation to the current file",
     .enabled = Always<Doc>, .handler = OnAddNewEvaluation},
    {.id = cmd::kAsOfDate, .prompt = "As Of Date", .enabled = Always<Doc>, .handler = OnAsOfDate},
    {.id = cmd::kMoveLayer, .menuText = "Mo&ve Layer...", .prompt = "Move all data in one layer to another",
     .enabled = Always<Doc>, .handler = OnMoveLayer},
    {.id = cmd::kCopyStatisticsToSelecteds, .menuText = "From &Statistics to Selected Factors",
     .prompt = "Copy Factors from Statistics to Selected Factors", .enabled = Always<Doc>,
     .handler = OnCopyStatisticsToSelecteds},
    {.id = cmd::kCopyFactorSetToSelecteds, .menuText = "From &Factor Set to Selected Factors",
     .prompt = "Copy Factors from Factor Set to Selected Factors", .enabled = Always<Doc>,
     .handler = OnCopyFactorSetToSelecteds},
    {.id = cmd::kCopySelectedsToFactorSet, .menuText = "From Se&lected Factors to Factor Set",
     .prompt = "Copy Factors From Selected Factors to Factor Set.", .enabled = Always<Doc>,
     .handler = OnCopySelectedsToFactorSet},
};

}  // namespace

// The table is built from the namespace-scope array, which lives for the whole program.
qs::cmd::CommandTable<CProjectDoc> ProjectServiceCommands() { return kServiceCommands; }

std::unique_ptr<CProjectDoc> OpenProjectWithoutWindow(const QString& path) {
    auto doc = std::make_unique<CProjectDoc>();
    // Belonging to no template, it reports to the main window itself and
    // takes the services the project documents' template hands its own.
    if (auto* status = dynamic_cast<qs::fw::StatusSink*>(qs::fw::MainWindow())) doc->SetStatusSink(status);
    // Starts from default services and takes the template's when a navigator runs and its project
    // template is a CProjectDocTemplate.
    qs::project::DocumentServices services;
    ProjectNavigator* navigator = ProjectNavigator::Running();
    if (navigator != nullptr)
        if (const auto* projects = dynamic_cast<const CProjectDocTemplate*>(navigator->ProjectTemplate()))
            services = projects->Services();
    // A navigator supplied by the template is kept; the running navigator, possibly null, fills
    // the slot only when it is empty.
    if (services.navigator == nullptr) services.navigator = navigator;
    doc->SetServices(services);
    // On failure the document is destroyed as doc goes out of scope.
    if (!doc->OnOpenDocument(path)) return nullptr;
    // The path is set only after a successful open.
    doc->SetPathName(path, FALSE);
    return doc;
}

}  // namespace qs::app
