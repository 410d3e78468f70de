/*
 * Carries out, for the project documents, the program roles they reach through DocumentServices.
 * Each method passes straight on to the application object, its navigator, its file services or
 * the workstation settings. Services() bundles this object with the navigator and the file
 * choosers as raw pointers, so a bundle stays valid only while both this object and the
 * application live. PostCommand is the one deferred path: it queues a save and checks again, once
 * the event runs, that the document is still open.
 */
#include "ProgramDocumentRoles.h"

#include <QApplication>

#include "CommandRegistry.h"
#include "CDocTemplate.h"
#include "CProjectDoc.h"
#include "CQuillstoneApp.h"
#include "SummaryExportSheet.h"
#include "ViewSettings.h"
#include "QsCommandIds.h"
#include "core/AppState.h"
#include "files/FactorLibraryDatabase.h"
#include "files/FileServices.h"
#include "navigator/ProjectNavigator.h"
#include "frames/StatusWindow.h"
#include "projectservices/GraphBinding.h"
#include "projectservices/ProjectServices.h"
#include "startup/InstallationType.h"
#include "startup/WorkstationSettings.h"
#include "viewsetup/ViewServices.h"

namespace qs::app {

// m_app is declared before m_libraryStore, so it is already bound when the store is built from
// this half-constructed object.
ProgramDocumentRoles::ProgramDocumentRoles(CQuillstoneApp& app)
    : m_app(app), m_libraryStore(MakeExhibitLibraryDatabase(*this)) {}

ProgramDocumentRoles::~ProgramDocumentRoles() = default;

// Only the navigator and the choosers come from the application; the other five roles all point at
// this object.
qs::project::DocumentServices ProgramDocumentRoles::Services() {
    qs::project::DocumentServices services;
    services.navigator = &m_app.Navigator();
    services.program = this;
    services.settings = this;
    services.ui = this;
    services.choosers = &m_app.Files();
    services.tools = this;
    services.exhibit = this;
    return services;
}

// ---------------------------------------------------------------- who drives the program

bool ProgramDocumentRoles::IsInteractive() const { return qs::app::IsInteractive(); }

// The flag is stored as TRUE/FALSE, while IsInteractive above reads it through the free
// qs::app::IsInteractive rather than this member.
void ProgramDocumentRoles::SetInteractive(bool on) { m_app.m_bInteractive = on ? TRUE : FALSE; }

int ProgramDocumentRoles::ApplicationMode() const { return m_app.m_nApplicationMode; }

void ProgramDocumentRoles::SetApplicationMode(int mode) { m_app.m_nApplicationMode = mode; }

// This uses the checking variant, which tells the user to close the tail-factor program when it
// runs; TailFactorAnalysisOpen is the silent one.
bool ProgramDocumentRoles::TailFactorProgramOpen() const { return m_app.CheckTailFactorAnalysisOpen(); }

// ---------------------------------------------------------------- settings

qs::project::ProjectSettings ProgramDocumentRoles::Current() const {
    qs::project::ProjectSettings s;
    s.defaultShow = qs::views::Settings().defaultShow;
    // The profile is read on every call, and 1 is used when "Show Extension" is absent.
    s.showExtension = int(m_app.GetProfileInt("Settings", "Show Extension", 1));
    s.displayGraphLockItem = Settings().displayGraphLockItem;
    s.filesPath = QString::fromStdString(Settings().filesPath);
    s.workingDirectory = QString::fromStdString(Settings().workingDirectory);
    s.logFilePath = m_app.m_strLogFilePath;
    return s;
}

void ProgramDocumentRoles::SetReadOnlyPattern(int pattern, std::uint32_t foreground, std::uint32_t background) {
    // The display options' read-only pattern is a workstation setting.
    Settings().pattern = pattern;
    Settings().patternROFG = foreground;
    Settings().patternROBG = background;
}

// ---------------------------------------------------------------- user interface

std::shared_ptr<void> ProgramDocumentRoles::OpenBusyWindow(const QString& title, const QString& message) {
    return m_app.Files().OpenBusyWindow(title, message);
}

bool ProgramDocumentRoles::StatusWindowVisible() const { return IsStatusWindowVisible(); }

bool ProgramDocumentRoles::OpenStatusWindow(const QString& title) { return StatusWindowOpen(title); }

void ProgramDocumentRoles::PostCommand(unsigned command, CProjectDoc* doc) {
    // Only Save As is deferred; any other command, or a null document, is dropped without notice.
    if (command != qs::cmd::kFileSaveAs || doc == nullptr) return;
    // The project may close (and the application end) before the event
    // comes: only a project still open among the application's is saved.
    QMetaObject::invokeMethod(
        qApp,
        [doc, serial = doc->Serial()] {
            // The lambda runs later on the event loop, so the application is looked up again and a
            // null application or template ends it.
            const CQuillstoneApp* app = CQuillstoneApp::Current();
            if (app == nullptr || app->m_pProjectTemplate == nullptr) return;
            for (CDocument* open : app->m_pProjectTemplate->Documents())
                if (open == doc && open->Serial() == serial) {
                    doc->DoSave(QString(), TRUE);
                    return;
                }
        },
        Qt::QueuedConnection);
}

CDocTemplate* ProgramDocumentRoles::ViewTemplate(qs::project::ObjectViewKind kind) {
    // The object windows' templates are the application's own.
    using K = qs::project::ObjectViewKind;
    // Each kind maps to one application template, e.g. Table gives m_pTriangleTemplate; None, or a
    // template not yet created, gives null.
    switch (kind) {
    case K::Info: return m_app.m_pInfoTemplate;
    case K::Graph: return m_app.m_pGraphTemplate;
    case K::Update: return m_app.m_pUpdateTriangleTemplate;
    case K::PPA: return m_app.m_pPPATemplate;
    case K::Scalar: return m_app.m_pScalarTemplate;
    case K::Params: return m_app.m_pParamsTemplate;
    case K::Table: return m_app.m_pTriangleTemplate;
    case K::Exhibit: return m_app.m_pExhibitTemplate;
    case K::Method: return m_app.m_pMethodTemplate;
    case K::None: break;
    }
    return nullptr;
}

void ProgramDocumentRoles::MapDocumentCommands(CProjectDoc& doc) {
    // The project service command table is mapped onto the document, which is passed as both
    // arguments.
    qs::cmd::MapCommandTable<CProjectDoc>(doc, doc, ProjectServiceCommands());
}

// ---------------------------------------------------------------- other subsystems

bool ProgramDocumentRoles::EditPageSetup(CPageSetup& setup, const QStringList& fieldNames, const QString& title) {
    return m_app.Files().EditPageSetup(setup, fieldNames, title);
}

bool ProgramDocumentRoles::RenameGraph(CProjectDoc& doc, QSID id) { return RenameGraphByDialog(doc, id); }

// Manage Summary Export is offered only when the installation type belongs to the enterprise
// family.
bool ProgramDocumentRoles::OffersManageSummaryExport() const { return IsEnterpriseFamily(m_app.m_nInstallationType); }

void ProgramDocumentRoles::ManageSummaryExport(CProjectDoc& doc) { ShowManageSummaryExport(doc); }

qs::summary::SummaryExportRun* ProgramDocumentRoles::SummaryExportRun() { return &m_app.Files().m_summaryRun; }

// ---------------------------------------------------------------- the exhibit option dialogs

bool ProgramDocumentRoles::EditStatistic(qs::views::StatisticDefinition& def) { return EditStatisticDefinition(def); }

QString ProgramDocumentRoles::WorkingDirectory() const { return QString::fromStdString(Settings().workingDirectory); }

// This is true when the file services report that no files folder was chosen.
bool ProgramDocumentRoles::FilesFolderSwitch() const { return m_app.Files().FolderNotChosen(); }

QString ProgramDocumentRoles::FilesPath() const { return QString::fromStdString(Settings().filesPath); }

unsigned short ProgramDocumentRoles::NavigatorLayer() const {
    // GetNavigatorSelection fills three outputs; only the layer is kept, and the document and id
    // are thrown away.
    CProjectDoc* doc = nullptr;
    unsigned short layer = 0;
    QSID id = 0;
    m_app.Navigator().GetNavigatorSelection(doc, layer, id);
    return layer;
}

CProject* ProgramDocumentRoles::ActiveProject() const { return m_app.Navigator().GetActiveProject(); }

std::string ProgramDocumentRoles::LogFilePath() const { return m_app.m_strLogFilePath; }

}  // namespace qs::app
