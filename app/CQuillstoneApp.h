#pragma once
#include "KernelGlobals.h"  // gbLogFileContainsError, bGlobalVarColumnSumFullPrecision
// The one application object of Qstone: start-up (InitInstance), shutdown
// (ExitInstance), the workstation settings, the document templates, the
// single-instance rule per edition family and the start-up failure reports.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMdiSubWindow>  // the framework headers keep QPointers to one

#include "CFrameWnd.h"
#include "core/AppState.h"
#include "CInstanceHeartbeat.h"
#include "COleObjectFactory.h"
#include "frames/CMainFrame.h"
#include "commands/AppCommandTarget.h"
#include "files/FileServices.h"
#include "navigator/ProjectNavigator.h"
#include "CWinApp.h"
#include "KernelTypes.h"
#include "startup/LexigroveLoader.h"
#include "CPrjSheet.h"
#include "CSpreadsheetWnd.h"

class CMultiDocTemplate;
class CPrjTreeView;
class CProject;
class CTreeFrame;
class CView;
class CDocTemplate;
class CProjectDoc;
class CFrameWnd;
class QPrinter;
class CPrintInfo;
class CFormula;
class VersionMonitorThread;
class QWidget;
namespace qs::ipc {
class InstanceCounter;
}
namespace qs::app {
class ProgramDocumentRoles;
class ScriptingServer;
class ImportAutomationHost;
class ImportAutomationServer;
}

class CQuillstoneApp : public CWinApp, public qs::app::AppState, private qs::app::FilesHost,
                       public qs::app::AppCommandTarget {
public:
    CQuillstoneApp();
    ~CQuillstoneApp() override;

    // The command line start-up parses (program name excluded).
    void SetCommandLine(const QStringList& arguments) { m_arguments = arguments; }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Files opened under automation stay out of the recent-file list.
    void AddToRecentFileList(const QString& path) override;

    // Workstation settings accessors.
    void LoadLayerColors();
    void SaveLayerColors();
    int LoadDefaultLayer();
    void SaveDefaultLayer();
    bool LoadColumnSumFullPrecision();
    void SaveColumnSumFullPrecision();
    void SetColumnSumFullPrecision(bool on);
    void LoadDisplayGraphLockItem();
    // Under automation, gives the last project document its path under
    // "Files Path", named after its template, so that an export has a file
    // to go by, and adds that path to the recent-file list. Does nothing
    // while a user drives the program.
    void NameAutomationDocument() override;

    // What the command table (commands/AppCommandTable.cpp) asks of the application.
    void OnAppExitChecked() override;
    bool BatchStepWaiting() const override { return m_hBatchControlWnd != nullptr; }
    QString HelpFilePath() const override { return m_pszHelpFilePath; }
    QString SystemDirectory() override;
    // True when the tail-factor analysis program runs (and it then told the
    // user to close it first).
    bool CheckTailFactorAnalysisOpen() override;
    // The same test without telling anybody.
    bool TailFactorAnalysisOpen() const;
    // Set by the program's main: SIGTERM, SIGINT and SIGHUP end the event loop.
    bool m_bQuitOnSignals = false;

    // State of the start the rooms do not read (theirs is qs::app::AppState).
    std::string m_strEdition;
    bool m_bTerminalServer = false;
    char m_cDecimalSeparator = 0;
    char m_cThousandsSeparator = 0;

    CMultiDocTemplate* m_pProjectTemplate = nullptr;
    CMultiDocTemplate* m_pDFLTemplate = nullptr;
    CMultiDocTemplate* m_pAutomationTemplate = nullptr;  // scripting server (types 2, 4)
    CMultiDocTemplate* m_pStandaloneTemplate = nullptr;  // import server (types 1, 3, 5, 6)
    CMultiDocTemplate* m_pTriangleTemplate = nullptr;
    CMultiDocTemplate* m_pExhibitTemplate = nullptr;
    CMultiDocTemplate* m_pMethodTemplate = nullptr;
    CMultiDocTemplate* m_pScalarTemplate = nullptr;
    CMultiDocTemplate* m_pInfoTemplate = nullptr;
    CMultiDocTemplate* m_pUpdateTriangleTemplate = nullptr;
    CMultiDocTemplate* m_pPPATemplate = nullptr;
    CMultiDocTemplate* m_pParamsTemplate = nullptr;
    CMultiDocTemplate* m_pGraphTemplate = nullptr;
    // The profile every setting goes to, as qs::profile takes it.
    std::string ProfilePath() const { return m_pszProfileName.toStdString(); }

    CMainFrame* MainFrame() const override { return m_pMainFrame.data(); }
    CDocTemplate* ProjectTemplate() const override;
    // The project navigator service.
    qs::app::ProjectNavigator& Navigator() override { return m_navigator; }
    const qs::app::ProjectNavigator& Navigator() const { return m_navigator; }
    // The file services: project files, import and export, summary export, printing.
    qs::app::FileServices& Files() override { return m_files; }
    CDocTemplate* LibraryTemplate() const override;
    CWnd* MainWindow() const override { return m_pMainWnd; }
    qs::app::AppState& State() override { return *this; }
    QString ProfileName() const override { return m_pszProfileName; }
    QString ScriptPdfFile() const override;
    CSpreadsheetWnd* SpreadsheetWindow() const { return m_pSpreadsheetWnd; }
    CPrjSheet* ProjectSheet() const { return m_pPrjSheet.get(); }
    CFrameWnd* StatusWindowFrame() const { return m_pStatusFrame; }
    CInstanceHeartbeat& Heartbeat() { return m_heartbeat; }
    VersionMonitorThread* VersionThread() const { return m_pVersionThread.get(); }
    const qs::app::LexigroveLoader& Lexigrove() const override { return m_lexigrove; }
    bool SettingsLoaded() const { return m_bSettingsLoaded; }

    static CQuillstoneApp* Current();

    // ---- project files: the framework's own opening goes to the file services.
    CDocument* OpenDocumentFile(const QString& path) override;
    // Start-up's Welcome dialog (when "Show Start Dialog" is on).
    void OnStart() override;
    // Closes an open update window first (it may be kept), marks projects
    // with kernel changes modified, asks, and lets the documents go.
    BOOL SaveAllModified() override;
    // ---- automation classes and the batch step (shell/AutomationClasses.h)
    // The window that marks a scripted step waiting for the user (invisible,
    // disabled); destroyed at shutdown at the latest.
    HWND CreateBatchControlWindow(BYTE flag);
    void DestroyBatchControlWindow();
    HWND m_hBatchControlWnd = nullptr;
    BYTE m_nBatchControlFlag = 0;
    // The end of a scripted step: Continue (33067, WM_USER+5) and Cancel or
    // Exit (33092, 33093, WM_USER+6).
    void OnBatchContinue() override;
    void OnBatchExit() override;
    // The scripting server (enterprise editions), null elsewhere.
    qs::app::ScriptingServer* Scripting() const { return m_scripting.get(); }
    // The template servers of the project document, the scripting server and
    // the import server (unconnected unless the edition offers the class).
    COleTemplateServer m_server;
    COleTemplateServer m_automationServer;
    COleTemplateServer m_standaloneServer;
    // The import server behind m_standaloneServer, and what it is given of
    // the application (while the import server is registered).
    std::unique_ptr<qs::app::ImportAutomationHost> m_pImportHost;
    std::unique_ptr<qs::app::ImportAutomationServer> m_pImportServer;

private:
    // The steps of InitInstance, in their order.
    void StartTraceAndMessageSink();
    bool ReadInstallation(const CCommandLineInfo& cmdInfo);
    bool EnsureSingleInstance(const CCommandLineInfo& cmdInfo);
    bool MayRunOnItsOwn(const CCommandLineInfo& cmdInfo);
    void RegisterAutomationClasses(const CCommandLineInfo& cmdInfo);
    bool CreateMainWindow();
    void RegisterWithShell();
    void BindTemplatesAndServices();
    bool RunStartCommand(CCommandLineInfo& cmdInfo);
    bool CreateSpreadsheetWindow();
    void PrepareProjectSheet();
    void StartBackgroundServices();

    bool CheckSingleInstance();
    void LoadWorkstationSettings();
    void CreateServerTemplates();
    void RegisterDocumentStrings();
    void ConnectServerTemplates(bool startedForAutomation);
    void CreateViewTemplates();
    void ReadSeparators();
    bool PromptFileName(QString& name, const QString& title, CDocTemplate* tmpl) override;
    BOOL OnIdle(LONG lCount) override;

    bool m_bSettingsLoaded = false;
    bool m_bCounted = false;
    // The kernel's trace handle is the message pipe this application
    // registered (and gives back at exit).
    bool m_bOwnsTraceHandle = false;
    std::unique_ptr<qs::ipc::InstanceCounter> m_counter;
    // Frames delete themselves once destroyed (a close through the window
    // system or quit() does that), so they are only watched here.
    QPointer<CMainFrame> m_pMainFrame;
    QPointer<CSpreadsheetWnd> m_pSpreadsheetWnd;  // child of the main frame
    std::unique_ptr<CPrjSheet> m_pPrjSheet;
    QPointer<CFrameWnd> m_pStatusFrame;  // an MDI child of the main frame
    std::unique_ptr<VersionMonitorThread> m_pVersionThread;
    CInstanceHeartbeat m_heartbeat;
    qs::app::LexigroveLoader m_lexigrove;
    qs::app::ProjectNavigator m_navigator{*this};
    qs::app::FileServices m_files{*this};
    // The roles the project documents' templates hand every document.
    std::unique_ptr<qs::app::ProgramDocumentRoles> m_documentRoles;
    std::unique_ptr<qs::app::ScriptingServer> m_scripting;
};

