#include "CQuillstoneApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <QUrl>
#include <QLocale>
#include <cstdio>
#include <ctime>

#include "commands/AppCommandTable.h"
#include "core/AppRegistry.h"
#include "Automation.h"
#include "CLOGFONT.h"
#include "FaultboxApi.h"
#include "CCmdUI.h"
#include "ModalScript.h"
#include "CDocTemplate.h"
#include "DocumentFrames.h"
#include "automation/ImportAutomationDoc.h"
#include "automation/ImportAutomationHost.h"
#include "automation/ImportAutomationServer.h"
#include "automation/ImportAutomationLog.h"
#include "frames/CMainFrame.h"
#include "frames/FullServerWaitWindow.h"
#include "frames/SaveWaitDisplay.h"
#include "help/UserGuide.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CProjectDocTemplate.h"
#include "ProgramDocumentRoles.h"
#include "ProgramEnd.h"
#include "shell/ConsoleTrace.h"
#include "DriverMessages.h"
#include "FileReplacement.h"
#include "startup/InstallationType.h"
#include "MessageBox.h"
#include "QsInstanceCounter.h"
#include "QsProfile.h"
#include "QuitOnSignals.h"
#include "shell/ShellRegistration.h"
#include "shell/AutomationClasses.h"
#include "SystemInfo.h"
#include "startup/VersionCheck.h"
#include "startup/WorkstationSettings.h"
#include "KernelGlobals.h"
#include "LogText.h"
#include "formats/AppSeparators.h"
#include "startup/CSplashWindow.h"
#include "shell/ShellOpenChannel.h"
#include "frames/StatusProgress.h"
#include "frames/StatusWindow.h"
#include "WindowMessages.h"
#include "formats/NumberFormatBuilders.h"
#include "CPrjSheetEnvironment.h"
#include "files/DefaultPageSetup.h"
#include "frames/CChildFrame.h"
#include "navigator/CPrjTreeView.h"
#include "navigator/CTreeFrame.h"
#include "CDFLDoc.h"
#include "CFactorLibraryTemplate.h"
#include "CDFLView.h"
#include "CExhibitView.h"
#include "CGraphView.h"
#include "projectservices/GraphBinding.h"
#include "CInfoView.h"
#include "CMethodView.h"
#include "CPPAView.h"
#include "ViewSettings.h"
#include "automation/BatchSteps.h"
#include "automation/ScriptLog.h"
#include "automation/ScriptingServer.h"
#include "FactorLibraryResources.h"
#include "commands/AppMenus.h"
#include "CScalarView.h"
#include "CTriang2View.h"
#include "CTriang4View.h"
#include "CTriangView.h"
#include "CWorkstationSetupDlg.h"
#include "viewsetup/ViewServices.h"
#include "frames/CBSParamsFrame.h"
#include "frames/CGraphFrame.h"
#include "frames/CPPAFrame.h"
#include "frames/CUpdateFrame.h"
#include "projectservices/ProjectServices.h"
#include "startup/CTipDlg.h"
#include "startup/CWelcomeDlg.h"
#include "QsCommandIds.h"
#include "TailFactorLink.h"

namespace si = qs::sysinfo;
using qs::app::Settings;

namespace {

CQuillstoneApp* g_currentApp = nullptr;

// The counters of the two edition families, shared by every process of the
// program; a process that dies gives its share back.
constexpr const char* kStandardCounter = "QuillstoneStandardInstances";
constexpr const char* kEnterpriseCounter = "QuillstoneEnterpriseInstances";

// The profile an application without a configured edition uses.
constexpr const char* kDefaultProfileName = "Qstone.ini";

// Resource ids of the templates: standard / enterprise.
struct TemplateIds {
    UINT standard, enterprise;
    UINT Pick(bool standardResources) const { return standardResources ? standard : enterprise; }
};
constexpr TemplateIds kProjectIds{224, 326}, kDFLIds{130, 327}, kViewIds{129, 328}, kInfoIds{128, 328},
    kUpdateIds{251, 328};
constexpr UINT kAutomationId = 300, kStandaloneId = 301;

UINT IconType(si::MessageIcon icon) {
    switch (icon) {
        case si::MessageIcon::Information: return MB_ICONINFORMATION;
        case si::MessageIcon::Exclamation: return MB_ICONEXCLAMATION;
        case si::MessageIcon::Stop: return MB_ICONSTOP;
        case si::MessageIcon::None: break;
    }
    return 0;
}

// A profile that cannot be read (a team's database settings among them), or
// a setting taken otherwise than written, is told as every read failure is:
// in the trace, and in a box over the main window when someone is there to
// read it. A run a script drives shows no box (the database's settings are
// read there, once a document is bound to it): the words go where its
// person looks, the status window (brought up where the main window is
// seen) and the run's log, besides standard error. The telling waits for
// the event loop: a profile is read on any thread, and inside paints and
// set-ups; the run's log is named by then.
void ShowProfileReadFailure(const std::string& message) {
    qs::trace::ConsoleTraceLine(message);
    if (qApp == nullptr) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [text = QString::fromStdString(message)] {
            qs::app::AppState* state = qs::app::RunningState();
            if (state && state->m_bInteractive) {
                AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            StatusWindowWrite(text);
            if (CMDIChildWnd* frame = qs::app::StatusWindowFrame();
                frame && qs::fw::IsMainWindowVisible() && !qs::app::IsStatusWindowVisible())
                frame->ActivateFrame(SW_SHOWNORMAL);
            if (state)
                qs::AppendToLogFile(state->m_strLogFilePath.empty() ? qs::app::DefaultScriptLogPath()
                                                                    : state->m_strLogFilePath,
                                    qs::StampedLogLine(text.toStdString()));
        },
        Qt::QueuedConnection);
}

}  // namespace

CQuillstoneApp::CQuillstoneApp() : CWinApp(QStringLiteral("Qstone")) {
    g_currentApp = this;
    qs::app::SetRunningState(this);
    m_pszProfileName = QString::fromLatin1(kDefaultProfileName);
    m_documentRoles = std::make_unique<qs::app::ProgramDocumentRoles>(*this);
    qs::cmd::MapCommandTable<qs::app::AppCommandTarget>(*this, *this, qs::app::ApplicationCommands());
}

QString CQuillstoneApp::SystemDirectory() {
    return GetProfileString(QStringLiteral("Settings"), QStringLiteral("System Directory"), QString());
}

bool CQuillstoneApp::TailFactorAnalysisOpen() const {
    static const QString kTitle = QStringLiteral("Duvi Rozire Vididaze");
    bool open = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        open |= w->windowTitle() == kTitle;
    // The program runs in its own process: its window exists while its
    // automation name has an owner.
    if (!open && QDBusConnection::sessionBus().isConnected())
        open = qs::automation::IsServerRunning(QStringLiteral("Crx.CRX_App"));
    return open;
}

bool CQuillstoneApp::CheckTailFactorAnalysisOpen() {
    const bool open = TailFactorAnalysisOpen();
    if (open) AfxMessageBox(QString::fromLatin1(CProjectDoc::kTailProgramOpen), MB_SETFOREGROUND);
    return open;
}

void CQuillstoneApp::OnAppExitChecked() {
    if (CheckTailFactorAnalysisOpen()) return;
    OnAppExit();
}

CQuillstoneApp::~CQuillstoneApp() {
    // A damaged font record or an unreadable profile read after this goes
    // back to standard error.
    CLOGFONT::SetErrorReporter(nullptr);
    qs::profile::SetReadFailureReport(nullptr);
    qs::app::StopFullServerWaitDisplay();
    m_heartbeat.Stop();
    m_pVersionThread.reset();
    qs::trace::CloseConsoleTrace();
    if (g_currentApp == this) g_currentApp = nullptr;
    if (qs::app::RunningState() == this) qs::app::SetRunningState(nullptr);
}

CQuillstoneApp* CQuillstoneApp::Current() { return g_currentApp; }

CDocTemplate* CQuillstoneApp::ProjectTemplate() const { return m_pProjectTemplate; }

CDocTemplate* CQuillstoneApp::LibraryTemplate() const { return m_pDFLTemplate; }

QString CQuillstoneApp::ScriptPdfFile() const { return qs::app::ScriptPdfFile(); }

bool CQuillstoneApp::PromptFileName(QString& name, const QString& title, CDocTemplate* tmpl) {
    return DoPromptFileName(name, title, FALSE, tmpl) != FALSE;
}

CDocument* CQuillstoneApp::OpenDocumentFile(const QString& path) { return m_files.OpenDocumentFile(path); }

namespace {

// What the scripting server reaches of the program.
qs::app::ScriptingHost MakeScriptingHost(CQuillstoneApp& app) {
    using App = CQuillstoneApp;
    qs::app::ScriptingHost h;
    App* a = &app;
    h.mainWindow = [a]() -> CWnd* { return a->MainFrame(); };
    h.projectTemplate = [a]() -> CDocTemplate* { return a->m_pProjectTemplate; };
    h.factorLibraryTemplate = [a]() -> CDocTemplate* { return a->m_pDFLTemplate; };
    h.applicationMode = [a] { return a->m_nApplicationMode; };
    h.setApplicationMode = [a](int mode) { a->m_nApplicationMode = mode; };
    h.interactive = [a] { return a->m_bInteractive != FALSE; };
    h.setInteractive = [a](bool on) { a->m_bInteractive = on ? TRUE : FALSE; };
    h.logFilePath = [a] { return a->m_strLogFilePath; };
    h.setLogFilePath = [a](const std::string& path) {
        a->m_strLogFilePath = path;
        a->Files().m_summaryRun.defaultLogPath = QString::fromStdString(path);
    };
    h.setDatabaseMode = [](bool on) {
        // Printing takes the mode from here at its next command.
        qs::views::Settings().fileMode = on ? 0 : 1;
    };
    // The window's own Close button (the system menu's Close); File > Exit
    // and the program's own ending stay.
    h.setCloseEnabled = [a](bool on) {
        CMainFrame* main = a->MainFrame();
        if (main == nullptr) return;
        const bool customized = main->windowFlags().testFlag(Qt::CustomizeWindowHint);
        if (customized != on) return;
        const bool visible = main->isVisible();
        const Qt::WindowStates state = main->windowState();
        main->setWindowFlags(on ? Qt::Window
                                : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
        if (visible) {
            main->setWindowState(state);
            main->show();
        }
    };
    h.setAutomationPresent = [a](bool on) { a->m_nAutomationActive = on ? 1 : 0; };
    h.openProjectDocument = [a](const QString& path) -> CProjectDoc* {
        CDocTemplate* tmpl = a->m_pProjectTemplate;
        if (tmpl == nullptr) return nullptr;
        if (!path.isEmpty()) return dynamic_cast<CProjectDoc*>(tmpl->OpenDocumentFile(path, FALSE));
        // A new project asks nothing: it gets a plain structure (a template
        // or the task replaces it) instead of the file-properties sheet.
        return dynamic_cast<CProjectDoc*>(qs::fw::NewDocumentInFrame(
            *tmpl,
            [tmpl](CDocument& made) -> BOOL {
                auto* doc = dynamic_cast<CProjectDoc*>(&made);
                if (doc == nullptr) return FALSE;
                tmpl->SetDefaultTitle(doc);
                return doc->CreateNewProject(7, 12, 1990, 1, 7, 12, 12, 0, GROSS, ASSUMED);
            },
            FALSE));
    };
    h.showProjectInNavigator = [a](CProjectDoc* doc) { a->Files().ShowProjectInNavigator(doc); };
    h.refreshNavigator = [a] { a->Navigator().RefreshNavigator(); };
    h.fitNavigator = [a] { a->Navigator().FitToClientArea(); };
    h.setNavigatorCaption = [a](const QString& caption) { a->Navigator().SetCaption(caption); };
    h.resetNavigatorFilters = [] {
        qs::app::WorkstationSettings& s = qs::app::Settings();
        s.viewDataOnly = 0;
        s.viewCalculated = 1;
        s.viewEntered = 1;
        s.viewSelectedTables = 0;
    };
    h.activeProjectDocument = [a]() -> CProjectDoc* {
        CProject* active = a->Navigator().GetActiveProject();
        std::vector<CProjectDoc*> docs;
        a->Navigator().GetProjectDocuments(docs);
        for (CProjectDoc* doc : docs)
            if (active != nullptr && doc->GetProject() == active) return doc;
        return nullptr;
    };
    h.createBatchControlWindow = [a](BYTE flag) { return a->CreateBatchControlWindow(flag); };
    h.batchControlWindow = [a] { return a->m_hBatchControlWnd; };
    h.batchContinue = [a] { a->OnBatchContinue(); };
    h.batchCancel = [a] { a->OnBatchExit(); };
    h.closeAllWindows = [a] { qs::app::OnCloseAllChildWindows(a->MainFrame()); };
    h.managePrinting = [a](CProjectDoc* doc) { a->Files().ManagePrintLists(doc); };
    h.printNamedList = [a](const QString& name, CProjectDoc* doc, QString* why) {
        return a->Files().PrintNamedList(name, doc, why);
    };
    h.generateSummaryData = [a](const QString& list, CProjectDoc* doc, const QString& exportName, int option) {
        return a->Files().GenerateSummaryData(list, doc, exportName, option);
    };
    h.summaryRun = [a] { return &a->Files().m_summaryRun; };
    h.filesPath = [] { return QString::fromStdString(qs::app::Settings().filesPath); };
    h.systemDirectory = [] { return QString::fromStdString(qs::app::Settings().systemDirectory); };
    h.profilePath = [a] { return a->ProfilePath(); };
    h.setStatusText = [a](const QString& text) {
        if (CMainFrame* main = a->MainFrame()) main->SetStatusMessage(text);
    };
    h.stepProgress = [a](const QString& text) {
        if (CMainFrame* main = a->MainFrame()) main->SetStatusMessage(text);
    };
    return h;
}

// What the end of a scripted step reaches of the program.
qs::app::BatchStepHost MakeBatchStepHost(CQuillstoneApp& app) {
    CQuillstoneApp* a = &app;
    qs::app::BatchStepHost h;
    h.batchControlWindow = [a] { return a->m_hBatchControlWnd; };
    h.destroyBatchControlWindow = [a] { a->DestroyBatchControlWindow(); };
    h.applicationMode = [a] { return a->m_nApplicationMode; };
    h.projectDocuments = [a] {
        std::vector<CProjectDoc*> docs;
        a->Navigator().GetProjectDocuments(docs);
        return docs;
    };
    h.lastFactorLibrary = [a]() -> CDocument* {
        if (a->m_pDFLTemplate == nullptr || a->m_pDFLTemplate->Documents().empty()) return nullptr;
        return a->m_pDFLTemplate->Documents().back();
    };
    h.mainWindowVisible = [a] { return a->MainFrame() != nullptr && a->MainFrame()->isVisible(); };
    // A script that ran unseen goes on unseen: nothing it reports then
    // waits for a person who has handed the step back.
    h.stepEnded = [a] {
        qs::app::ScriptingServer* server = a->Scripting();
        if (server == nullptr || !server->HasDocument()) return;
        ScriptingState& state = server->Document()->State();
        if (!state.mainWindowHiddenAtBreak) return;
        state.mainWindowHiddenAtBreak = false;
        if (CMainFrame* main = a->MainFrame()) main->ShowWindow(SW_HIDE);
    };
    h.ask = [a](const QString& text, const QString& caption) {
        return MessageBox(a->MainFrame(), text, caption, MB_YESNO | MB_ICONQUESTION);
    };
    return h;
}

}  // namespace

// Start-up, step by step; a step that fails ends the start (FALSE).
BOOL CQuillstoneApp::InitInstance() {
    if (m_bQuitOnSignals) qs::fw::InstallQuitOnSignals();
    StartTraceAndMessageSink();

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    if (!ReadInstallation(cmdInfo)) return FALSE;
    if (!EnsureSingleInstance(cmdInfo)) return FALSE;
    // Nothing to initialise for the automation layer before this point.
    if (!MayRunOnItsOwn(cmdInfo)) return FALSE;

    m_bShowSplash = cmdInfo.m_bShowSplash;
    CSplashWindow::Enable(m_bShowSplash);
    if (m_bInteractive) LoadStdProfileSettings(4);
    LoadWorkstationSettings();

    RegisterAutomationClasses(cmdInfo);
    if (!CreateMainWindow()) return FALSE;
    // The key stays with the QApplication, which may outlive this object: it
    // asks whichever application object is current then.
    qs::app::InstallDialogHelpKey([] {
        const CQuillstoneApp* app = Current();
        return app != nullptr ? app->HelpFilePath() : QString();
    });
    RegisterWithShell();
    BindTemplatesAndServices();
    if (!RunStartCommand(cmdInfo)) return FALSE;
    if (!CreateSpreadsheetWindow()) return FALSE;
    ReadSeparators();
    PrepareProjectSheet();
    // The status window: a document-less information view in an MDI child.
    // Its menu in the standard edition is the main menu with Print; the
    // enterprise main menu is the project menu, kept as it is.
    m_pStatusFrame = qs::app::CreateStatusWindow(m_pMainFrame.data(),
                                                 m_bStandardResources ? qs::app::kStatusWindowMenu : 0);
    StartBackgroundServices();
    return TRUE;
}

// The console trace (with the database drivers' and the file replacement's
// reports), and the system-information layer's messages shown as message
// boxes over the main window.
void CQuillstoneApp::StartTraceAndMessageSink() {
    // No window is there yet to tell a trace file that cannot be made; the
    // one who turned the trace on reads the program's standard error.
    if (const std::string failed = qs::trace::InitConsoleTrace(); !failed.empty())
        std::fprintf(stderr, "%s\n", failed.c_str());
    // The database drivers' own words (and Qt SQL's warnings as a server
    // goes) belong to the trace, not to a message or standard error.
    qs::db::RouteDriverMessages([](const QString& text) { qs::trace::ConsoleTraceLine(text.toStdString()); });
    // A save in place that was stopped inside it and finished by a later
    // open or save is told there too, with the journal it came from.
    qs::storage::SetRecoveryReport([](const std::string& line) { qs::trace::ConsoleTraceLine(line); });
    // A save in place waiting for a colleague's read of the file shows the
    // busy cursor and says so in the status bar.
    qs::storage::SetWaitReport(qs::app::ShowSaveWait);
    qs::profile::SetReadFailureReport(ShowProfileReadFailure);
    // A database call waiting for a full server holds this thread: a window
    // of its own process says so and lets the person stop waiting, wherever
    // a box could be seen (not on a platform that shows nothing, nor once the
    // program ends unattended). Not the interactive flag: a document bound to
    // the database clears it, in the runs that most use the database while a
    // person watches. The watch asks while the call holds this thread, which
    // changes nothing meanwhile.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        qs::app::StartFullServerWaitDisplay([] { return !qs::loop::EndingUnattended(); });
    m_strLogFilePath.clear();
    si::SetMessageSink([](const std::string& text, const std::string& caption, si::MessageIcon icon) {
        MessageBox(qs::fw::MainWindow(), QString::fromStdString(text), QString::fromStdString(caption),
                   MB_OK | IconType(icon));
    });
    // A font record that cannot be read whole is told to the user; a reader
    // on another thread than the interface's still writes to standard error.
    CLOGFONT::SetErrorReporter([](const std::string& text) {
        if (qApp != nullptr && QThread::currentThread() == qApp->thread())
            AfxMessageBox(QString::fromStdString(text), MB_OK);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    });
}

// The edition, installation type and profile, from the registry's mode (or
// worked out from the installed files when no mode is set), and whether this
// is a Terminal Server session.
bool CQuillstoneApp::ReadInstallation(const CCommandLineInfo& cmdInfo) {
    const unsigned long mode = qs::app::ReadInstallationMode();
    std::string edition, profile;
    int type = 0;
    bool configured = true;
    if (mode == 1) {
        edition = si::kEditionStandard;
        type = 3;
        profile = "qstone5.ini";
        m_bStandardResources = true;
    } else if (mode == 2) {
        edition = si::kEditionEnterprise;
        type = 2;
        profile = "qstoneee.ini";
        m_bStandardResources = false;
    } else if (mode == 0) {
        qs::app::InstallationConfig config;
        if (!qs::app::ConfigureInstallationType(cmdInfo.m_bRunEmbedded, cmdInfo.m_bRunAutomated, config)) {
            AfxMessageBox(QStringLiteral("Unable to configure installation type.\nAborting the application!"),
                          MB_ICONSTOP);
            return false;
        }
        edition = config.edition;
        type = config.type;
        profile = config.profilePath;
        m_bStandardResources = config.standardResources;
        if (config.applicationMode) m_nApplicationMode = config.applicationMode;
    } else {
        configured = false;
    }
    if (configured) {
        m_strEdition = edition;
        m_nInstallationType = type;
        CWorkstationSetupDlg::LoadAccelerators();
        m_pszProfileName = QString::fromStdString(profile);
    }
    // The Terminal Server flag is taken once start-up has published it (or,
    // on the registry road, worked out here), never a value left by another
    // process.
    si::PublishedSystemValues published;
    if (si::ReadPublishedSystemValues(published) && mode == 0)
        m_bTerminalServer = published.terminalServer;
    else
        si::IsTerminalServer(m_bTerminalServer);
    return true;
}

// One interactive instance per user. A second start that names a file hands
// it to the running instance, which opens it and answers; only without an
// answer is the user told.
bool CQuillstoneApp::EnsureSingleInstance(const CCommandLineInfo& cmdInfo) {
    if (CheckSingleInstance()) return true;
    if (!cmdInfo.m_strFileName.isEmpty() &&
        qs::app::RequestShellCommand(qs::app::ShellOpenCommand(cmdInfo.m_strFileName), 60000) !=
            qs::app::kShellCommandNoInstance)
        return false;
    AfxMessageBox(QStringLiteral("Application is running."));
    return false;
}

// The embedded-only installation type runs only when started for automation.
bool CQuillstoneApp::MayRunOnItsOwn(const CCommandLineInfo& cmdInfo) {
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated || m_nInstallationType != 4) return true;
    AfxMessageBox(QStringLiteral("This program only runs as a part of Quillstone Enterprise Edition!"),
                  MB_ICONINFORMATION);
    return false;
}

namespace {

// What the import server is given of the application.
class AppImportAutomationHost : public qs::app::ImportAutomationHost {
public:
    explicit AppImportAutomationHost(CQuillstoneApp& app) : m_app(app) {}
    CDocTemplate* ProjectTemplate() const override { return m_app.m_pProjectTemplate; }
    void ShowProjectInNavigator(CProjectDoc* doc) override { m_app.Files().ShowProjectInNavigator(doc); }
    QWidget* MainWindow() const override { return m_app.MainFrame(); }
    void FitNavigator() override { m_app.Navigator().FitToClientArea(); }
    bool IsInteractive() const override { return m_app.m_bInteractive != 0; }
    void SetInteractive(bool on) override { m_app.m_bInteractive = on ? TRUE : FALSE; }
    std::string ScriptLogPath() const override {
        return m_app.m_strLogFilePath.empty() ? qs::app::DefaultScriptLogPath() : m_app.m_strLogFilePath;
    }
    void SetAutomationActive(bool on) override { m_app.m_nAutomationActive = on ? 1 : 0; }

private:
    CQuillstoneApp& m_app;
};

}  // namespace

// The document strings, the template servers and the class factories.
void CQuillstoneApp::RegisterAutomationClasses(const CCommandLineInfo& cmdInfo) {
    RegisterDocumentStrings();
    CreateServerTemplates();
    ConnectServerTemplates(cmdInfo.m_bRunAutomated || cmdInfo.m_bRunEmbedded);
    if (m_pAutomationTemplate) m_scripting = std::make_unique<qs::app::ScriptingServer>(MakeScriptingHost(*this));
    // The object goes on the bus first and the names last: a client the bus
    // started the program for calls as soon as a name is there, and must
    // find every method.
    COleObjectFactory::PrepareAll();
    if (m_scripting) m_scripting->Bind(m_automationServer, m_pAutomationTemplate);
    // The import server: offered by the edition's template; on the bus when
    // its class could be registered.
    if (m_pStandaloneTemplate) {
        m_pImportHost = std::make_unique<AppImportAutomationHost>(*this);
        m_pImportServer = std::make_unique<qs::app::ImportAutomationServer>(*m_pImportHost);
        if (m_standaloneServer.Server() != nullptr) m_pImportServer->Attach(m_standaloneServer.Server()->Object());
        m_pImportServer->EndWhenIdle(cmdInfo.m_bRunAutomated || cmdInfo.m_bRunEmbedded);
    }
    COleObjectFactory::RegisterAll();
}

void CQuillstoneApp::OnBatchContinue() {
    qs::app::BatchStepHost host = MakeBatchStepHost(*this);
    qs::app::OnBatchContinue(host);
}

void CQuillstoneApp::OnBatchExit() {
    qs::app::BatchStepHost host = MakeBatchStepHost(*this);
    qs::app::OnBatchExit(host);
}

bool CQuillstoneApp::CreateMainWindow() {
    m_pMainFrame = new CMainFrame();
    if (!m_pMainFrame->LoadFrame(m_bStandardResources ? 128 : 326, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete m_pMainFrame.data();
        return false;
    }
    m_pMainWnd = m_pMainFrame.data();
    qs::fw::SetMainWindow(m_pMainFrame.data());
    qs::fw::SetApplicationName(QStringLiteral("Qstone"));
    return true;
}

// Dropped files, the shell's open command and the project file types, for
// the editions a user starts from the desktop.
void CQuillstoneApp::RegisterWithShell() {
    if (!qs::app::IsStandardFamily(m_nInstallationType)) return;
    m_pMainFrame->setAcceptDrops(true);
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);
    qs::app::RegisterProjectExtensions();
}

void CQuillstoneApp::BindTemplatesAndServices() {
    // The handlers are the frame class's, kept past this object's end: they
    // reach the application object current when a step comes.
    CMainFrame::SetBatchHandlers(
        [] {
            if (CQuillstoneApp* app = Current()) app->OnBatchContinue();
        },
        [] {
            if (CQuillstoneApp* app = Current()) app->OnBatchExit();
        });
    CreateViewTemplates();
    m_files.Bind();
    qs::app::BindProjectServices();
    m_files.BindProjectServices();
    qs::app::ProjectServicesHost& services = qs::app::ServicesHost();
    services.closeAllWindows = [] {
        CQuillstoneApp* a = Current();
        if (a == nullptr) return;
        a->OnCmdMsg(qs::cmd::kCloseAllChildWindows, CN_COMMAND, nullptr, nullptr);
        // The windows are asked by posted messages; the caller goes on only
        // once they have answered.
        QCoreApplication::sendPostedEvents();
    };
    m_files.BindPrinting();
    m_files.BindSummaryExport();
    m_navigator.Bind();
    // Every document reports its long work to the main window.
    for (CDocTemplate* t : DocTemplates()) t->SetStatusSink(m_pMainFrame.data());
    for (CDocTemplate* t : {m_pAutomationTemplate, m_pStandaloneTemplate})
        if (t != nullptr) t->SetStatusSink(m_pMainFrame.data());
    COleObjectFactory::UpdateRegistryAll(true);
}

// The command line's file or automation start; a plain start opens no new
// project (the Welcome dialog offers that), and shows the main window
// maximised unless automation drives the program.
bool CQuillstoneApp::RunStartCommand(CCommandLineInfo& cmdInfo) {
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew) cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    const bool interactive = !cmdInfo.m_bRunAutomated && !cmdInfo.m_bRunEmbedded;
    const bool windowless = cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrint ||
                            cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo ||
                            cmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister ||
                            cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister;
    // The main window takes its size before a project named on the command
    // line opens, so the project's windows are sized for it (opened into the
    // unshown window they would keep the size of a bare title bar).
    if (interactive && !windowless) m_pMainFrame->showMaximized();
    if (!ProcessShellCommand(cmdInfo)) return false;
    // A program started for a client lives as long as its bus: the windows
    // it shows while hidden (a question to the user) must not end it when
    // they close.
    if (!interactive && qApp != nullptr) qApp->setQuitOnLastWindowClosed(false);
    return true;
}

// The hidden spreadsheet window the export and print code borrows.
bool CQuillstoneApp::CreateSpreadsheetWindow() {
    m_pSpreadsheetWnd = new CSpreadsheetWnd(m_pMainFrame.data());
    if (m_pSpreadsheetWnd->CreateInParent(m_pMainFrame.data())) {
        m_pSpreadsheetWnd->hide();
        return true;
    }
    delete m_pSpreadsheetWnd.data();
    m_pSpreadsheetWnd = nullptr;
    ReportStartupError(QStringLiteral("Could not create spreadsheet window.\nPlease check that all DLLs are in place."),
                       true);
    return false;
}

// The set-up sheet of new projects, and what it needs of the application.
void CQuillstoneApp::PrepareProjectSheet() {
    if (!m_pPrjSheet) {
        m_pPrjSheet = std::make_unique<CPrjSheet>(CPrjSheet::kCaptionFileProperties);
        m_pPrjSheet->m_psh.dwFlags |= PSH_NOAPPLYNOW;
        CPrjSheet::SetNewProjectSheet(m_pPrjSheet.get());
    }
    PrjSheetEnvironment& sheetEnv = PrjSheetEnv();
    sheetEnv.interactive = m_bInteractive;
    sheetEnv.applicationMode = m_nApplicationMode;
    sheetEnv.workingDirectory = QString::fromStdString(Settings().workingDirectory);
    sheetEnv.logFilePath = QString::fromStdString(m_strLogFilePath);
    sheetEnv.buildNumberFormat = [](int n, bool t, int d) { return BuildNumberFormat(n, t, d); };
    sheetEnv.buildAccountingFormat = [](int n, bool b, bool t, int d, const QString& c) {
        return BuildAccountingFormat(n, b, t, d, c);
    };
    sheetEnv.buildPercentFormat = [](int n, bool t, int d) { return BuildPercentFormat(n, t, d); };
    sheetEnv.redrawMainWindow = [] {
        if (CQuillstoneApp* app = Current(); app && app->MainFrame() && app->MainFrame()->isVisible())
            app->MainFrame()->repaint();
    };
    sheetEnv.defaultPageSetup = [] { return qs::app::LoadDefaultPageSetup(Settings().workingDirectory); };
    // A new project's tables must show in the navigator even when the user
    // last chose to see only tables with data.
    sheetEnv.newProjectCreated = [] { Settings().viewDataOnly = 0; };
    m_pPrjSheet->LoadFromProject(nullptr);
}

// From here on the program is interactive: the number-format extension, the
// column-sum precision, the document icons, the heartbeat and (for the
// desktop editions) the update check.
void CQuillstoneApp::StartBackgroundServices() {
    m_bInteractive = TRUE;
    InitNumbrixExtensionDLL();
    // The kernel's trace handle: a pipe of the message library, so that
    // traces sent with it reach the debug window and the message file.
    if (hdbg == nullptr) {
        hdbg = RegisterErrorDll();
        m_bOwnsTraceHandle = hdbg != nullptr;
    }
    LoadColumnSumFullPrecision();
    if (qs::app::IsStandardFamily(m_nInstallationType)) {
        qs::app::RegisterShellDocument("Quillstone.Document", "0");
        qs::app::RegisterShellDocument("DFL.Document", "2");
    }
    m_heartbeat.Start(m_pMainFrame.data(), 1);
    if (qs::app::IsStandardFamily(m_nInstallationType)) {
        m_pVersionThread = std::make_unique<VersionMonitorThread>();
        m_pVersionThread->InitInstance();
    }
}

BOOL CQuillstoneApp::OnIdle(LONG lCount) {
    // Each idle pass lets the main frame show the pending status text and
    // close a busy dialog that a finished step left up.
    if (m_pMainFrame) m_pMainFrame->EndBusy();
    return CWinApp::OnIdle(lCount);
}

bool CQuillstoneApp::CheckSingleInstance() {
    const char* name = qs::app::IsStandardFamily(m_nInstallationType)     ? kStandardCounter
                       : qs::app::IsEnterpriseFamily(m_nInstallationType) ? kEnterpriseCounter
                                                                          : nullptr;
    if (!name) return true;
    m_counter = std::make_unique<qs::ipc::InstanceCounter>(name);
    const int count = m_counter->Increment();
    if (count < 0) {
        // No shared counter to be had: run, but take no part in the rule.
        std::fprintf(stderr, "Qstone: instance counter unavailable\n");
        m_counter.reset();
        return true;
    }
    m_bCounted = true;
    // A Windows counter starting at -1 would now read count - 1.
    if (count - 1 != 0) return false;
    return true;
}

void CQuillstoneApp::LoadWorkstationSettings() {
    const std::string profile = ProfilePath();
    qs::app::LoadSettingsBeforeDirectories(profile);

    const std::string systemDirectory = qs::profile::ReadString(profile, "Settings", "System Directory");
    // A profile that cannot be read at all was told once, with its cause, by
    // the read-failure report: its settings are not missing from it one by
    // one, and saying so would only bury the cause.
    const bool unreadable = !qs::profile::LastReadFailure().empty();
    if (systemDirectory.empty() && !unreadable)
        ReportStartupError(QStringLiteral("Unable to load the 'System Directory' from the INI file."));
    // The loader gets the cleaned folder: a trailing separator would make a
    // path with a doubled one.
    const std::string cleanSystem = qs::app::StripTrailingSeparators(systemDirectory);
    if (!cleanSystem.empty()) m_lexigrove.Load(cleanSystem);

    const std::string workingDirectory = qs::profile::ReadString(profile, "Settings", "Working Directory");
    if (workingDirectory.empty() && !unreadable && qs::profile::LastReadFailure().empty())
        ReportStartupError(QStringLiteral("Unable to load the 'Working Directory' from the INI file."));
    Settings().systemDirectory = cleanSystem;
    Settings().workingDirectory = workingDirectory;

    qs::app::LoadSettingsAfterDirectories(profile, m_nInstallationType);
    m_pszHelpFilePath = QString::fromStdString(Settings().helpFilePath);
    m_bSettingsLoaded = true;
    qs::app::SyncViewSettings();
}

void CQuillstoneApp::CreateServerTemplates() {
    const bool std = m_bStandardResources;
    auto* projects = new CProjectDocTemplate(kProjectIds.Pick(std), RUNTIME_CLASS(CProjectDoc),
                                             RUNTIME_CLASS(CTreeFrame), RUNTIME_CLASS(CPrjTreeView));
    projects->SetServices(m_documentRoles->Services());
    m_pProjectTemplate = projects;
    AddDocTemplate(m_pProjectTemplate);
    auto* libraries = new CFactorLibraryTemplate(kDFLIds.Pick(std), RUNTIME_CLASS(::CDFLDoc),
                                                 RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(::CDFLView));
    libraries->SetServices(&m_files.FactorLibraries());
    m_pDFLTemplate = libraries;
    AddDocTemplate(m_pDFLTemplate);
    m_files.BindFactorLibraries();
    for (UINT id : {qs::factors::kLibraryMenuId, qs::factors::kLibraryMenuIdEnterprise})
        qs::app::AddApplicationEntries(id);
    // The server templates are the application's own, not in its list.
    if (qs::app::IsEnterpriseFamily(m_nInstallationType))
        m_pAutomationTemplate = new CMultiDocTemplate(kAutomationId, RUNTIME_CLASS(::CQuillstoneAutomationDoc),
                                                      RUNTIME_CLASS(CGraphFrame), RUNTIME_CLASS(::CQuillstoneAutomationView));
    else if (qs::app::IsStandardFamily(m_nInstallationType))
        m_pStandaloneTemplate = new CMultiDocTemplate(kStandaloneId, RUNTIME_CLASS(CQuillstoneStandaloneDoc),
                                                      RUNTIME_CLASS(CGraphFrame), RUNTIME_CLASS(CQuillstoneStandaloneView));
}

void CQuillstoneApp::CreateViewTemplates() {
    const bool std = m_bStandardResources;
    auto add = [this](CMultiDocTemplate*& member, UINT id, const CRuntimeClass* frame, const CRuntimeClass* view) {
        auto* made = new CProjectDocTemplate(id, RUNTIME_CLASS(CProjectDoc), frame, view);
        made->SetServices(m_documentRoles->Services());
        member = made;
        AddDocTemplate(member);
    };
    add(m_pTriangleTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CTriangView));
    add(m_pExhibitTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CExhibitView));
    add(m_pMethodTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(::CMethodView));
    add(m_pScalarTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CScalarView));
    add(m_pInfoTemplate, kInfoIds.Pick(std), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(::CInfoView));
    add(m_pUpdateTriangleTemplate, kUpdateIds.Pick(std), RUNTIME_CLASS(CUpdateFrame), RUNTIME_CLASS(::CTriang2View));
    add(m_pPPATemplate, kViewIds.Pick(std), RUNTIME_CLASS(CPPAFrame), RUNTIME_CLASS(::CPPAView));
    add(m_pParamsTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CBSParamsFrame), RUNTIME_CLASS(::CTriang4View));
    add(m_pGraphTemplate, kViewIds.Pick(std), RUNTIME_CLASS(CGraphFrame), RUNTIME_CLASS(CGraphView));
    qs::app::BindGraphs();
}

void CQuillstoneApp::AddToRecentFileList(const QString& path) {
    if (m_bInteractive) CWinApp::AddToRecentFileList(path);
}

void CQuillstoneApp::ReadSeparators() {
    const QLocale locale;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    m_cDecimalSeparator = dec.isEmpty() ? '.' : dec.at(0).toLatin1();
    m_cThousandsSeparator = grp.isEmpty() ? ',' : grp.at(0).toLatin1();
    // The number formats and parsers read the separators from here.
    qs::app::SetApplicationSeparators(QChar(m_cDecimalSeparator), QChar(m_cThousandsSeparator));
}

int CQuillstoneApp::ExitInstance() {
    // The tail program still holding an exhibit's analysis (a termination
    // signal ends the program without asking it first) is let go while
    // every window stands: telling it serves events, which must not run
    // inside the destructor of the exhibit's window.
    TailFactorLink& tail = TailFactorLink::Shared();
    if (tail.IsOpen()) tail.Release(tail.Owner());
    // An XML summary file a run left open is closed: a whole document stays.
    Files().m_summaryRun.FinishXmlFiles();
    // Documents closing from here on reach no part of the application.
    for (CDocTemplate* t : DocTemplates())
        if (auto* projects = dynamic_cast<CProjectDocTemplate*>(t)) {
            projects->SetServices({});
            for (CDocument* doc : projects->Documents())
                if (auto* project = dynamic_cast<CProjectDoc*>(doc)) project->SetServices({});
        }
    // The statistics-import library.
    m_lexigrove.Release();
    // The hidden spreadsheet window.
    if (m_pSpreadsheetWnd) {
        delete m_pSpreadsheetWnd;
        m_pSpreadsheetWnd = nullptr;
    }
    // The set-up sheet of new projects.
    m_pPrjSheet.reset();
    // Only the last instance writes, and only settings it actually read:
    // an instance refused early would otherwise overwrite the user's file
    // with empty defaults.
    if (m_bCounted && m_counter) {
        const int left = m_counter->Decrement();
        m_bCounted = false;
        if (left >= 0 && left - 1 < 0 && m_bSettingsLoaded) qs::app::SaveSettings(ProfilePath());
    }
    m_counter.reset();
    // The classes are no longer offered to clients; the import server's
    // document goes before the documents it may hold do.
    COleObjectFactory::RevokeAll();
    m_pImportServer.reset();
    m_pImportHost.reset();
    // The scripting server's document leaves its template before the
    // template goes (a template deletes the documents still in its list).
    m_scripting.reset();
    // The two automation templates.
    delete m_pAutomationTemplate;
    m_pAutomationTemplate = nullptr;
    delete m_pStandaloneTemplate;
    m_pStandaloneTemplate = nullptr;
    // Windows must go while the QApplication exists, which ends before the
    // application object is destroyed: the version notice and a batch control
    // window left by a scripted step (its WM_DESTROY arrives now) go here too.
    m_pVersionThread.reset();
    DestroyBatchControlWindow();
    // The status window and the main frame go with the application's windows.
    if (m_pStatusFrame) {
        m_pStatusFrame->DestroyWindow();
        delete m_pStatusFrame.data();
    }
    if (qs::fw::MainWindow() == m_pMainFrame.data()) qs::fw::SetMainWindow(nullptr);
    if (m_pMainWnd == static_cast<CWnd*>(m_pMainFrame.data())) m_pMainWnd = nullptr;
    if (m_pMainFrame) {
        // Project windows still open go with the main frame's children, after
        // its own part is gone: their documents, closing, must not report to it.
        for (CDocTemplate* t : DocTemplates()) t->SetStatusSink(nullptr);
        m_pMainFrame->DestroyWindow();
        delete m_pMainFrame.data();
    }
    // The kernel's trace handle goes back to the message library last.
    if (m_bOwnsTraceHandle) {
        UnRegisterErrorDll(static_cast<void**>(hdbg));
        hdbg = nullptr;
        m_bOwnsTraceHandle = false;
        CloseErrorDll();
    }
    return CWinApp::ExitInstance();
}

void CQuillstoneApp::LoadLayerColors() { qs::app::LoadLayerColors(ProfilePath()); }
void CQuillstoneApp::SaveLayerColors() { qs::app::SaveLayerColors(ProfilePath()); }
int CQuillstoneApp::LoadDefaultLayer() { return qs::app::LoadDefaultLayer(ProfilePath()); }
void CQuillstoneApp::SaveDefaultLayer() { qs::app::SaveDefaultLayer(ProfilePath()); }
bool CQuillstoneApp::LoadColumnSumFullPrecision() { return qs::app::LoadColumnSumFullPrecision(ProfilePath()); }
void CQuillstoneApp::SaveColumnSumFullPrecision() { qs::app::SaveColumnSumFullPrecision(ProfilePath()); }
void CQuillstoneApp::SetColumnSumFullPrecision(bool on) { qs::app::SetColumnSumFullPrecision(on); }
void CQuillstoneApp::LoadDisplayGraphLockItem() { qs::app::LoadDisplayGraphLockItem(ProfilePath()); }

void CQuillstoneApp::NameAutomationDocument() {
    if (m_bInteractive != 0 || m_pProjectTemplate == nullptr) return;
    const std::vector<CDocument*> docs = m_pProjectTemplate->Documents();
    if (docs.empty()) return;
    auto* doc = static_cast<CProjectDoc*>(docs.back());
    CProject* project = doc->GetProject();
    CKDVVantor* vantor = project ? project->GetCKDVVantor() : nullptr;
    CKDVTemplate* record = vantor ? vantor->GetTemplate() : nullptr;
    const QString name = record ? QString::fromStdString(record->GetName()) : QString();
    // Without a template name there is no file to name: the folder itself
    // must never become the document's path.
    if (name.isEmpty()) return;
    QString path = QString::fromStdString(Settings().filesPath);
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('/');
    path += name;
    doc->SetPathName(path, FALSE);
    // The named file joins the recent-file list although automation drives
    // the program: it is the file the export goes by, and the user finds it
    // there afterwards. (Files automation merely opens stay out of it.)
    CWinApp::AddToRecentFileList(path);
}

BOOL CQuillstoneApp::SaveAllModified() {
    // An open input-array update must be finished first; the user may keep it.
    if (CMainFrame* main = MainFrame(); main && main->m_pUpdateFrame) {
        if (CWnd* update = CWnd::FromWidget(main->m_pUpdateFrame)) update->SendMessage(WM_COMMAND, qs::cmd::kCloseWindow, 0);
        if (main->m_pUpdateFrame) return FALSE;
    }
    if (m_pProjectTemplate) {
        for (CDocument* d : m_pProjectTemplate->Documents()) {
            auto* doc = static_cast<CProjectDoc*>(d);
            if (doc->GetProject() && doc->GetProject()->IsModified()) doc->SetModifiedFlag(TRUE);
        }
    }
    if (!CWinApp::SaveAllModified()) return FALSE;
    if (m_pProjectTemplate)
        for (CDocument* d : m_pProjectTemplate->Documents()) d->m_bAutoDelete = TRUE;
    return TRUE;
}

void CQuillstoneApp::OnStart() {
    // The tip of the day comes first, when the start showed the splash and
    // the user has not switched tips off; then the Welcome dialog.
    ShowTipAtStartup(m_bShowSplash);
    if (qs::app::Settings().showStartDialog == 0) return;
    CWelcomeDlg dialog(m_recentFiles, m_pMainWnd ? m_pMainWnd->GetWidget() : nullptr);
    const int result = qs::fw::RunModal(dialog);
    // The check box counts on Cancel too.
    qs::app::Settings().showStartDialog = dialog.DoNotShow()->isChecked() ? 0 : 1;
    if (result != IDOK || m_pMainWnd == nullptr) return;
    UINT command = 0;
    if (dialog.Choice() == 0)
        command = qs::cmd::kFileNewProject;
    else if (dialog.SelectedText() == QLatin1String(CWelcomeDlg::kMoreFiles))
        command = qs::cmd::kFileOpen;
    else if (dialog.SelectedIndex() >= 0 && dialog.SelectedIndex() <= 3)
        command = 57616 + UINT(dialog.SelectedIndex());  // the recent-file commands 1 to 4
    if (command != 0) m_pMainWnd->PostMessage(WM_COMMAND, command, 0);
}

void CQuillstoneApp::RegisterDocumentStrings() { qs::app::RegisterDocumentStrings(); }

void CQuillstoneApp::ConnectServerTemplates(bool startedForAutomation) {
    // The project class is offered only by the standard family.
    qs::app::ConnectServerTemplates({.project = m_server,
                                     .scripting = m_automationServer,
                                     .import = m_standaloneServer,
                                     .offerProject = qs::app::IsStandardFamily(m_nInstallationType),
                                     .standardResources = m_bStandardResources,
                                     .offerScripting = m_pAutomationTemplate != nullptr,
                                     .offerImport = m_pStandaloneTemplate != nullptr},
                                    startedForAutomation);
}

HWND CQuillstoneApp::CreateBatchControlWindow(BYTE flag) {
    m_nBatchControlFlag = flag;
    DestroyBatchControlWindow();
    m_hBatchControlWnd = qs::app::CreateBatchControlWindow();
    return m_hBatchControlWnd;
}

void CQuillstoneApp::DestroyBatchControlWindow() {
    qs::app::DestroyBatchControlWindow(m_hBatchControlWnd);
    m_hBatchControlWnd = nullptr;
}
