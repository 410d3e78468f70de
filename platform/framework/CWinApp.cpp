/*
 * Runs the application object: the global pointer behind AfxGetApp, the standard file and exit
 * commands, the event loop with its idle passes, the document templates, the recent-file list and
 * the ini profile. AfxWinMain makes the QApplication and then the object, and RunApplication fills
 * in names and arguments before InitInstance. Run installs an IdleWaker, which raises m_idleWanted
 * on events that may change command states; when the dispatcher is about to block, a raised flag
 * triggers one RunIdle, which calls OnIdle with rising counts. The recent files are read by
 * LoadStdProfileSettings, changed by AddToRecentFileList and OnOpenRecentFile, and written back by
 * ExitInstance.
 */
#include "CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "AfxWinMain.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CommandIds.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "ProgramEnd.h"
#include "ProgramRest.h"
#include "QsProfile.h"
#include "WaitCursor.h"

namespace {
// Set by the most recently constructed CWinApp, and cleared only by that object's destructor.
CWinApp* g_theApp = nullptr;

// Watches the application's events for those after which command states may
// have changed: input, focus and activation, windows opening and closing,
// and the framework's own window messages. Painting, timers and the repaints
// an idle pass causes itself do not count, so a program left alone waits
// instead of running idle passes over and over.
class IdleWaker : public QObject {
public:
    // Holds references to the application's flags, so it must not outlive the CWinApp; Run keeps
    // it on its own stack.
    explicit IdleWaker(bool& wanted, const bool& inIdle) : m_wanted(wanted), m_inIdle(inIdle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events during an idle pass are ignored, so the repaints and messages the pass causes do
        // not request another pass; the event itself is never consumed.
        if (!m_inIdle && Wakes(event->type())) m_wanted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    static bool Wakes(QEvent::Type type) {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::Drop:
            return true;
        // Any type from QEvent::User to QEvent::MaxUser also counts.
        default: return type >= QEvent::User && type <= QEvent::MaxUser;
        }
    }
    bool& m_wanted;
    const bool& m_inIdle;
};
}  // namespace

CWinApp* AfxGetApp() { return g_theApp; }
CWnd* AfxGetMainWnd() { return g_theApp ? g_theApp->m_pMainWnd : nullptr; }

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName) {
    g_theApp = this;
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](UINT id) { OnOpenRecentFile(id); });
    MapUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](CCmdUI* ui) {
        // The id's offset from ID_FILE_MRU_FILE1 is the list index; items past the end of the list
        // are disabled and keep their text. Example: index 0 holding dir/a.txt shows "&1 a.txt",
        // with the digit as its mnemonic.
        const int index = int(ui->m_nID - ID_FILE_MRU_FILE1);
        ui->Enable(index < m_recentFiles.size());
        if (index < m_recentFiles.size())
            ui->SetText(QStringLiteral("&%1 %2").arg(index + 1).arg(QFileInfo(m_recentFiles[index]).fileName()));
    });
}

CWinApp::~CWinApp() {
    // Templates are deleted in reverse order of adding, and the global pointer is cleared only if
    // it still points here.
    for (auto it = m_templates.rbegin(); it != m_templates.rend(); ++it) delete *it;
    m_templates.clear();
    if (g_theApp == this) g_theApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() {
    // The recent-file list is saved only after LoadStdProfileSettings has set a nonzero maximum.
    if (m_nMaxMRU > 0) SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QMetaObject::Connection idle;
    IdleWaker waker(m_idleWanted, m_inIdle);
    // Starts raised, so the first time the loop is about to wait it runs a pass.
    m_idleWanted = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(&waker);
    // One idle pass each time the loop runs out of work after something
    // happened, as the platform's message loop does.
    if (dispatcher != nullptr)
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (!m_idleWanted) return;
            // The flag is cleared before the pass; since the waker ignores events during the pass,
            // the next pass needs a new event afterwards.
            m_idleWanted = false;
            RunIdle();
        });
    // With no main window there is nothing to wait for. Between commands
    // the program rests in this loop (a box or a dialog runs one inside it).
    int code = 0;
    if (m_pMainWnd != nullptr) {
        const qs::loop::MainLoopScope mainLoop;
        // An end nobody answers for that came during the start (a signal
        // while the tip of the day was up) has nothing left to wait for.
        if (!qs::loop::EndingUnattended()) code = QCoreApplication::exec();
    }
    QObject::disconnect(idle);
    const int exitCode = ExitInstance();
    // A nonzero code from exec wins; otherwise ExitInstance's code is returned.
    return code != 0 ? code : exitCode;
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        // Count 0 sends WM_IDLEUPDATECMDUI to the main window and then calls OnIdle on each open
        // document of every template.
        if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        for (CDocTemplate* tpl : m_templates)
            for (CDocument* doc : tpl->Documents()) doc->OnIdle();
    }
    // Returns TRUE only for count 0, so RunIdle calls this base version exactly twice, with 0 and
    // then 1.
    return lCount < 1;
}

void CWinApp::RunIdle() {
    // A modal loop inside an idle handler must not start another idle pass.
    if (m_inIdle) return;
    m_inIdle = true;
    // At most 64 calls, even if an override keeps returning TRUE.
    for (LONG count = 0; count < 64 && OnIdle(count); ++count) {
    }
    m_inIdle = false;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate != nullptr) m_templates.push_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    // A position holds index + 1, so the first template's position is 1 rather than null, and null
    // marks the end.
    return m_templates.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    const std::size_t index = reinterpret_cast<std::uintptr_t>(pos) - 1;
    CDocTemplate* tpl = index < m_templates.size() ? m_templates[index] : nullptr;
    // Example with two templates: position 1 yields the first template and becomes 2; position 2
    // yields the second and becomes null.
    pos = index + 1 < m_templates.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
    return tpl;
}

CDocument* CWinApp::OpenDocumentFile(const QString& path) {
    // Returns null when no template is registered; otherwise the path always goes to the first
    // template.
    if (m_templates.empty()) return nullptr;
    return m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::AddToRecentFileList(const QString& path) {
    // Does nothing for an empty path, or until LoadStdProfileSettings has set a maximum.
    if (m_nMaxMRU == 0 || path.isEmpty()) return;
    const QString full = QFileInfo(path).absoluteFilePath();
    // A path already in the list, compared without case, moves to the top instead of appearing
    // twice, and the list is then cut to m_nMaxMRU. Example with a maximum of 4 and [a, b, c, d]:
    // adding C gives [C, a, b, d].
    m_recentFiles.removeIf([&full](const QString& p) { return p.compare(full, Qt::CaseInsensitive) == 0; });
    m_recentFiles.prepend(full);
    while (m_recentFiles.size() > int(m_nMaxMRU)) m_recentFiles.removeLast();
}

BOOL CWinApp::SaveAllModified() {
    for (CDocTemplate* tpl : m_templates)
        if (!tpl->SaveAllModified()) return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* tpl : m_templates) tpl->CloseAllDocuments(bEndSession);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    QStringList args = m_arguments;
    // Arguments set on the object win; otherwise the process arguments are used without the
    // program name.
    if (args.isEmpty() && QCoreApplication::instance() != nullptr) args = QCoreApplication::arguments().mid(1);
    rCmdInfo.ParseArguments(args);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // A mapped ID_FILE_NEW handler gets the command first; OnFileNew runs directly only if no
        // handler took it. Success means a main window exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrintTo:
    case CCommandLineInfo::FilePrint: {
        // Printing runs with the window hidden and always ends the program, whether or not the
        // document opened.
        m_nCmdShow = SW_HIDE;
        CDocument* doc = OpenDocumentFile(rCmdInfo.m_strFileName);
        if (doc != nullptr && m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        return FALSE;  // the program ends after printing
    }
    case CCommandLineInfo::FileDDE:
        return TRUE;
    case CCommandLineInfo::AppRegister:
        RegisterShellFileTypes(TRUE);
        return FALSE;
    case CCommandLineInfo::AppUnregister:
        UnregisterShellFileTypes();
        return FALSE;
    default:
        return TRUE;
    }
}

void CWinApp::OnFileNew() {
    if (m_templates.empty()) return;
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    QString name;
    if (!DoPromptFileName(name, QStringLiteral("Open"), TRUE, nullptr)) return;
    OpenDocumentFile(name);
}

void CWinApp::OnAppExit() {
    // Closing the main window sends the exit through its close handling; without a main window the
    // loop is quit directly.
    if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
    else QCoreApplication::quit();
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    const int index = int(nID - ID_FILE_MRU_FILE1);
    // Example: ID_FILE_MRU_FILE1 + 2 opens the third entry; ids past the end of the list return
    // FALSE.
    if (index < 0 || index >= m_recentFiles.size()) return FALSE;
    const QString path = m_recentFiles[index];
    if (OpenDocumentFile(path) == nullptr) {
        // An entry that fails to open is dropped from the list.
        m_recentFiles.removeAt(index);
        return FALSE;
    }
    return TRUE;
}

BOOL CWinApp::DoPromptFileName(QString& fileName, const QString& title, BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    QFileDialog dialog(m_pMainWnd ? m_pMainWnd->GetWidget() : nullptr, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);  // drivable by a ModalScript
    dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString filterName, filterExt;
    // Filters are set only when the template supplies both strings; the default suffix drops a
    // leading dot, so ".txt" becomes "txt".
    if (pTemplate && pTemplate->GetDocString(filterName, CDocTemplate::filterName) &&
        pTemplate->GetDocString(filterExt, CDocTemplate::filterExt)) {
        dialog.setNameFilters({filterName, QStringLiteral("All Files (*)")});
        dialog.setDefaultSuffix(filterExt.startsWith(u'.') ? filterExt.mid(1) : filterExt);
    }
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (qs::fw::RunModal(dialog) != IDOK) return FALSE;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return FALSE;
    // Only the first selected file is returned.
    fileName = chosen.front();
    return TRUE;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // Capped at 16, the number of recent-file command ids; for example, a request for 20 keeps 16.
    m_nMaxMRU = std::min<UINT>(nMaxMRU, 16);
    m_recentFiles.clear();
    for (UINT i = 1; i <= m_nMaxMRU; ++i) {
        const QString path = GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
        // Empty entries are skipped, so gaps in the stored numbering close up in the list.
        if (!path.isEmpty()) m_recentFiles << path;
    }
}

void CWinApp::SaveStdProfileSettings() {
    for (UINT i = 1; i <= m_nMaxMRU; ++i) {
        const int index = int(i) - 1;
        const QString key = QStringLiteral("File%1").arg(i);
        // Slots past the end of the list are deleted from the profile, so entries removed since
        // loading do not come back at the next start.
        if (index < m_recentFiles.size())
            WriteProfileString(QStringLiteral("Recent File List"), key, m_recentFiles[index]);
        else
            qs::profile::DeleteKey(m_pszProfileName.toStdString(), "Recent File List", key.toStdString());
    }
}

namespace {
std::string ProfileOf(const CWinApp& app) {
    // An empty profile name falls back to the application name plus ".ini"; for example, "Editor"
    // gives "Editor.ini".
    const QString name = app.m_pszProfileName.isEmpty() ? app.m_pszAppName + QStringLiteral(".ini") : app.m_pszProfileName;
    return name.toStdString();
}
}  // namespace

QString CWinApp::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) {
    return QString::fromStdString(
        qs::profile::ReadString(ProfileOf(*this), section.toStdString(), entry.toStdString(), defaultValue.toStdString()));
}

int CWinApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
    return qs::profile::ReadInt(ProfileOf(*this), section.toStdString(), entry.toStdString(), defaultValue);
}

BOOL CWinApp::WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    return qs::profile::WriteString(ProfileOf(*this), section.toStdString(), entry.toStdString(), value.toStdString());
}

BOOL CWinApp::WriteProfileInt(const QString& section, const QString& entry, int value) {
    return qs::profile::WriteInt(ProfileOf(*this), section.toStdString(), entry.toStdString(), value);
}

void CWinApp::DoWaitCursor(int nCode) { qs::fw::DoWaitCursor(nCode); }

namespace {
int RunApplication(CWinApp& app) {
    // Unset names come from QCoreApplication; the exe name is the executable's file name without
    // its last suffix.
    if (app.m_pszAppName.isEmpty()) app.m_pszAppName = QCoreApplication::applicationName();
    app.m_pszExeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (app.m_arguments.isEmpty()) app.m_arguments = QCoreApplication::arguments().mid(1);
    qs::fw::SetApplicationName(app.m_pszAppName);
    if (!app.InitInstance()) {
        // A failed start-up still runs the exit steps (counters, settings).
        app.ExitInstance();
        // A failed InitInstance returns 0 without entering the loop.
        return 0;
    }
    return app.Run();
}
}  // namespace

int AfxWinMain(int argc, char** argv, const std::function<std::unique_ptr<CWinApp>()>& makeApp) {
    QApplication application(argc, argv);
    // The application object is made after the QApplication, so its constructor can use it; a
    // missing factory or a null result returns 1.
    std::unique_ptr<CWinApp> app = makeApp ? makeApp() : nullptr;
    if (app == nullptr) return 1;
    const int code = RunApplication(*app);
    // What the exit steps left to the application object's destructor (its
    // members, the templates and their documents) goes while the
    // QApplication and the event dispatcher are still there.
    app.reset();
    return code;
}
