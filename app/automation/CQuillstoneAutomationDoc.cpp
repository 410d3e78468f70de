// The scripting server's document: handles, result reporting, the database
// manager's login, the main window and the process methods, flood fills and
// the batch step. The template, data and structure methods are in
// ScriptingDataMethods.cpp, the export and end-of-run methods in
// ScriptingExportMethods.cpp.
#include "automation/CQuillstoneAutomationDoc.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "CDocTemplate.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CWnd.h"
#include "ConnectionSettings.h"
#include "DatabaseManager.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "QsEnvironment.h"
#include "QsNamedMutex.h"
#include "ProjectOperations.h"
#include "QsSharedMemory.h"
#include "SummaryExportRun.h"
#include "automation/ScriptLog.h"

namespace {

// The login attributes a script handed in (SetLoginSecurityInfo); all zero:
// the account the database authenticates, as it knows it. The ids are
// taken only when the database says they are the connection's own.
struct ScriptLogin {
    long userId = 0, key = 0, groupId = 0;
    short activeGroup = 0, value1 = 0, value2 = 0;
    bool HasIds() const { return userId || groupId || activeGroup || value1 || value2; }
};
ScriptLogin g_login;

bool VerifyScriptLogin(qs::db::DatabaseManager& manager, const ScriptLogin& login, QString* why) {
    if (!login.HasIds()) return manager.IsLoggedIn() || manager.Login(why);
    return manager.VerifyLogin(static_cast<std::int32_t>(login.userId), static_cast<std::int32_t>(login.groupId),
                               static_cast<std::uint16_t>(login.activeGroup),
                               {static_cast<std::uint16_t>(login.value1), static_cast<std::uint16_t>(login.value2)},
                               why);
}

// The kernel's login record: the connection's own, and the script's key.
void TakeLogin(const qs::db::DatabaseManager& manager, const ScriptLogin& login) {
    manager.Login().ToKernel(gSecAttribs);
    gSecAttribs.loginKey = static_cast<std::int32_t>(login.key);
}

}  // namespace

namespace {
// A server made without a program (by its template's class) reaches nothing.
qs::app::ScriptingHost& NoHost() {
    static qs::app::ScriptingHost none;
    return none;
}
}  // namespace

CQuillstoneAutomationDoc::CQuillstoneAutomationDoc(qs::app::ScriptingHost* host) : m_host(host ? host : &NoHost()) {
    if (m_host->setAutomationPresent) m_host->setAutomationPresent(true);
}

CQuillstoneAutomationDoc::~CQuillstoneAutomationDoc() {
    if (m_host->setAutomationPresent) m_host->setAutomationPresent(false);
    m_manager.reset();
}

// ---------------------------------------------------------------- handles

long CQuillstoneAutomationDoc::HandleOf(CDocument* doc) {
    // A document's serial number never names another document, so a closed
    // document's handle stays invalid.
    return doc == nullptr ? 0 : static_cast<long>(doc->Serial());
}

namespace {
CDocument* FindIn(CDocTemplate* tmpl, long handle) {
    if (tmpl == nullptr || handle <= 0) return nullptr;
    for (CDocument* doc : tmpl->Documents())
        if (static_cast<long>(doc->Serial()) == handle) return doc;
    return nullptr;
}
}  // namespace

CProjectDoc* CQuillstoneAutomationDoc::FindProjectDoc(long handle) const {
    return dynamic_cast<CProjectDoc*>(FindIn(m_host->projectTemplate ? m_host->projectTemplate() : nullptr, handle));
}

CDocument* CQuillstoneAutomationDoc::FindFactorLibraryDoc(long handle) const {
    return FindIn(m_host->factorLibraryTemplate ? m_host->factorLibraryTemplate() : nullptr, handle);
}

CProjectDoc* CQuillstoneAutomationDoc::LastProjectDoc() const {
    CDocTemplate* tmpl = m_host->projectTemplate ? m_host->projectTemplate() : nullptr;
    if (tmpl == nullptr || tmpl->Documents().empty()) return nullptr;
    return dynamic_cast<CProjectDoc*>(tmpl->Documents().back());
}

// ---------------------------------------------------------------- reporting

bool CQuillstoneAutomationDoc::MainWindowVisible() const {
    CWnd* main = m_host->mainWindow ? m_host->mainWindow() : nullptr;
    return main != nullptr && main->IsWindowVisible();
}

void CQuillstoneAutomationDoc::LogLine(const QString& text, int lineFeeds) {
    // Before a script names its log (LoadDatabaseMangager) the default one takes the lines.
    std::string path = m_host->logFilePath ? m_host->logFilePath() : std::string();
    if (path.empty()) {
        const QString fallback = qs::app::ScriptLogPathFor(QString());
        if (!qs::app::PrepareScriptLog(fallback)) return;
        path = fallback.toStdString();
    }
    qs::app::AppendScriptLog(path, text, lineFeeds);
}

void CQuillstoneAutomationDoc::LogUnknownHandle(long handle, const char* method) {
    LogLine(QStringLiteral("[%1] No open document has the handle %2.").arg(QLatin1String(method)).arg(handle));
    gbLogFileContainsError = true;
}

bool CQuillstoneAutomationDoc::RefusedUnderOpenBox(const char* method) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    QString what = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && !box->text().isEmpty())
        what = box->text().section(u'\n', 0, 0);
    LogLine(QStringLiteral("[%1] Refused: the box or dialog \"%2\" is open; it must be answered first.")
                .arg(QLatin1String(method), qs::app::ShortenReport(what)));
    return true;
}

bool CQuillstoneAutomationDoc::BatchCancelled(const char* method) {
    if (!m_batchCancelled && (!m_manager || m_manager->GetBatchFlag() == 0)) return false;
    LogLine(QStringLiteral("Batch processing was cancelled by the user. [%1] was not run.").arg(QLatin1String(method)));
    return true;
}

void CQuillstoneAutomationDoc::Report(const QString& full) {
    const QString text = qs::app::ShortenReport(full);
    // A report is never lost: closing the last project document makes the
    // program interactive again, yet a script may still be calling with the
    // window hidden; nobody sees a box then, so the log takes the text.
    const bool shown = MainWindowVisible();
    if (shown) AfxMessageBox(text, MB_OK);
    if (!shown || !m_host->interactive || !m_host->interactive()) LogLine(text);
}

// ---------------------------------------------------------------- database manager

BOOL CQuillstoneAutomationDoc::LoadDatabaseMangager(long mode, const QString& a, const QString& b, const QString& c) {
    try {
        // The log is named first, so that a failure to reach the database is
        // written where the run's other lines go.
        const QString logPath = qs::app::ScriptLogPathFor(b);
        QString logRefused;
        const bool logUsable = qs::app::PrepareScriptLog(logPath, &logRefused);
        if (logUsable && m_host->setLogFilePath) m_host->setLogFilePath(logPath.toStdString());
        auto fail = [&](const QString& text, const QString& why) {
            // A person at the window reads why as well, as the log does.
            AfxMessageBoxIfVisible(why.isEmpty() ? text : text + QStringLiteral("\n\n") + why, MB_OK);
            LogLine(text);
            if (!why.isEmpty()) LogLine(QStringLiteral("Reason: ") + why);
            gbLogFileContainsError = true;
            return FALSE;
        };
        qs::db::ConnectionSettings settings;
        QString why;
        if (!qs::app::ConnectionSettingsFor(mode, a, c, m_host->profilePath ? m_host->profilePath() : std::string(),
                                            settings, &why))
            return fail(QStringLiteral("Database Manager could not be created"), why);
        auto manager = qs::db::DatabaseManager::Open(settings, false, &why);
        if (!manager) return fail(QStringLiteral("Database Manager could not be initialized"), why);
        if (!VerifyScriptLogin(*manager, g_login, &why))
            return fail(QStringLiteral("Login info could not be initialized"), why);
        TakeLogin(*manager, g_login);
        m_manager = manager;
        // A script starts here: its exports are a run of their own.
        StartExportRun();
        // A run that goes on after a cancel starts over here.
        m_batchCancelled = false;
        if (m_host->setInteractive) m_host->setInteractive(false);
        // Projects and their lists live in the database from now on.
        if (m_host->setDatabaseMode) m_host->setDatabaseMode(true);
        // A name that is no file to append to (a pipe, a device) is told with why.
        if (!logUsable) Report(QStringLiteral("Failed to obtain the path of the log file\n") + logRefused);
        // A person must not close the program under a running script.
        if (m_host->setCloseEnabled) m_host->setCloseEnabled(false);
        return TRUE;
    } catch (...) {
        Report(QStringLiteral("Unknown error while Loading DatabaseManager"));
        return FALSE;
    }
}

BOOL CQuillstoneAutomationDoc::UnloadDatabaseMangager() {
    if (!m_manager) {
        LogLine(QStringLiteral("[UnloadDatabaseMangager] No database manager is loaded."));
        gbLogFileContainsError = true;
        return FALSE;
    }
    if (RefusedUnderOpenBox("UnloadDatabaseMangager")) return FALSE;
    // A cancel outlives the manager it was told to: the run's writes stay
    // refused until a manager is loaded again. The documents the run made
    // still hold this one; they write nothing more through it.
    if (m_manager->GetBatchFlag() != 0) m_batchCancelled = true;
    // A write refused so, by the script or by a person in a window the run
    // left open, is a line of the run's log.
    std::string logPath = m_host->logFilePath ? m_host->logFilePath() : std::string();
    if (logPath.empty()) logPath = qs::app::ScriptLogPathFor(QString()).toStdString();
    m_manager->Retire([logPath](const QString& line) {
        qs::app::AppendScriptLog(logPath, line);
        gbLogFileContainsError = true;
    });
    m_manager.reset();
    if (m_host->setDatabaseMode) m_host->setDatabaseMode(false);
    if (m_host->setCloseEnabled) m_host->setCloseEnabled(true);
    return TRUE;
}

BOOL CQuillstoneAutomationDoc::SetLoginSecurityInfo(long a, long b, long c, short d, short e, short f) {
    const ScriptLogin login{a, b, c, d, e, f};
    // Before the database manager is loaded the values wait for its login,
    // which verifies them. Once it is loaded a script cannot become another
    // user: the values must be the connection's own, as at the login.
    if (m_manager) {
        QString why;
        if (!VerifyScriptLogin(*m_manager, login, &why)) {
            AfxMessageBoxIfVisible(QStringLiteral("Login info could not be initialized"), MB_OK);
            LogLine(QStringLiteral("Login info could not be initialized"));
            if (!why.isEmpty()) LogLine(QStringLiteral("Reason: ") + why);
            gbLogFileContainsError = true;
            return FALSE;
        }
        g_login = login;
        TakeLogin(*m_manager, g_login);
        return TRUE;
    }
    g_login = login;
    return TRUE;
}

// ---------------------------------------------------------------- process

BOOL CQuillstoneAutomationDoc::GetQstoneProcessID(long& id) {
    id = static_cast<long>(::getpid());
    return TRUE;
}

BOOL CQuillstoneAutomationDoc::SoftCloseQstoneProcess() {
    // Ends at once: no document is closed, no setting saved. The instance
    // counters and the heartbeat's records are released by the system with
    // the process (they are held by live processes only). An XML summary
    // file the run left open is closed, so that it is a whole document.
    if (qs::summary::SummaryExportRun* run = m_host->summaryRun ? m_host->summaryRun() : nullptr)
        run->FinishXmlFiles();
    std::fflush(nullptr);
    std::_Exit(0);
}

bool CQuillstoneAutomationDoc::ReadLockingConfiguration() const {
    const std::string name = "_LOCKING_CONFIG_" + qs::env::UserName();
    qs::ipc::NamedMutex mutex(name + "Mutex");
    qs::ipc::SharedMemory block;
    if (!block.Create(name, 4)) return false;
    std::uint32_t value = 0;
    std::memcpy(&value, block.Data(), sizeof value);
    return value != 0;
}

BOOL CQuillstoneAutomationDoc::ShowServerWindow(BOOL show) {
    CWnd* main = m_host->mainWindow ? m_host->mainWindow() : nullptr;
    if (main == nullptr) return TRUE;
    const bool locked = ReadLockingConfiguration();
    main->ShowWindow(!locked && show ? SW_SHOW : SW_HIDE);
    // The window's client area takes its size once shown and laid out.
    // (The window is the timer's context: the call goes with it.)
    if (!locked && show && m_host->fitNavigator && main->GetWidget() != nullptr)
        QTimer::singleShot(200, main->GetWidget(), [host = m_host] {
            if (host->fitNavigator) host->fitNavigator();
        });
    return TRUE;
}

BOOL CQuillstoneAutomationDoc::CloseAllWindows() {
    if (RefusedUnderOpenBox("CloseAllWindows")) return FALSE;
    if (m_host->closeAllWindows) m_host->closeAllWindows();
    if (CWnd* main = m_host->mainWindow ? m_host->mainWindow() : nullptr) {
        main->Invalidate(TRUE);
        main->UpdateWindow();
    }
    return TRUE;
}

BOOL CQuillstoneAutomationDoc::CheckChangesInListObjects(long doc, long which) {
    CProjectDoc* d = FindProjectDoc(doc);
    if (d == nullptr || d->GetProject() == nullptr) {
        LogUnknownHandle(doc, "CheckChangesInListObjects");
        return FALSE;
    }
    if (which != 0 && which != 1) {
        LogLine(QStringLiteral("[CheckChangesInListObjects] %1 names no list: 0 print lists, 1 summary export lists.")
                    .arg(which));
        gbLogFileContainsError = true;
        return FALSE;
    }
    // The marks a database project's print lists (0) and summary export
    // lists (1) set when one of them was stored; a file project has none.
    CKDVVantor* vantor = d->GetProject()->GetCKDVVantor();
    return vantor != nullptr && vantor->ListObjectsChanged(static_cast<int>(which)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- the batch step

long CQuillstoneAutomationDoc::Break(short /*unused*/, long doc) {
    CWnd* main = m_host->mainWindow ? m_host->mainWindow() : nullptr;
    if (main == nullptr) return 0;
    // The step is handed over for a document the script holds (a project or
    // a factor library), or for none (0); a handle no open document has
    // means the script is not where it thinks it is.
    if (doc != 0 && FindProjectDoc(doc) == nullptr && FindFactorLibraryDoc(doc) == nullptr) {
        LogUnknownHandle(doc, "Break");
        return 0;
    }
    const bool wasVisible = main->IsWindowVisible();
    HWND window = m_host->createBatchControlWindow ? m_host->createBatchControlWindow(0) : nullptr;
    long result = window ? qs::app::BatchStepHandle(window) : 0;
    m_state.mainWindowHiddenAtBreak = !wasVisible;
    CProjectDoc* d = FindProjectDoc(doc);
    if (!wasVisible) {
        ShowServerWindow(TRUE);
        main->SetFocus();
        if (d) d->UpdateTitle();
    }
    main->SetForegroundWindow();
    const int mode = m_host->applicationMode ? m_host->applicationMode() : 0;
    if (mode == 6 && d != nullptr) {
        auto done = [&] {
            d->SetModifiedFlag(FALSE);
            if (d->GetProject()) d->GetProject()->SetModifiedFlag(false);
            if (m_host->batchContinue) m_host->batchContinue();
            result = 0;
        };
        bool stored = false;
        try {
            stored = d->SaveProfileData() != FALSE;
        } catch (...) {
            done();
            Report(QStringLiteral("Error while importing file"));
            m_state.summaryExportReady = false;
            return result;
        }
        if (stored) {
            done();
        } else {
            // Nothing reached the database: the imported data keeps its
            // change marks and the step waits for the user, who can still
            // save it or give it up.
            Report(QStringLiteral("Error while importing file\nThe imported data was not stored in the database."));
            gbLogFileContainsError = true;
        }
    }
    m_state.summaryExportReady = false;
    return result;
}

// ---------------------------------------------------------------- flood fills

BOOL CQuillstoneAutomationDoc::RunFloodFill(qs::project::FloodFillKind kind, const char* done, const char* failed) {
    CProjectDoc* doc = m_host->activeProjectDocument ? m_host->activeProjectDocument() : nullptr;
    if (doc == nullptr) doc = LastProjectDoc();
    if (doc == nullptr || doc->GetProject() == nullptr) {
        Report(failed ? QString::fromUtf8(failed) : QStringLiteral("No project is open to flood fill."));
        return FALSE;
    }
    qs::project::OperationResult result;
    try {
        result = qs::project::ProjectOperations(*doc).FloodFill(kind, true);
    } catch (...) {
        result = {qs::project::Outcome::Failed, 1, QStringLiteral("Error while flood filling"), 0};
    }
    if (result.Succeeded()) {
        if (done) Report(QString::fromUtf8(done));
        return TRUE;
    }
    // The script's own words first, then why: which tables, or that nothing was filled.
    Report(failed ? QString::fromUtf8(failed) + u'\n' + result.text : result.text);
    return FALSE;
}

BOOL CQuillstoneAutomationDoc::FloodFillMethodVariables() {
    return RunFloodFill(qs::project::FloodFillKind::MethodVariables, nullptr, nullptr);
}

BOOL CQuillstoneAutomationDoc::FloodFillSDFs() {
    return RunFloodFill(qs::project::FloodFillKind::SelectedFactors,
                        "Selected Development Factors Flood Fill Operation Completed!",
                        "Error while flood filling Selected Development Factors");
}

BOOL CQuillstoneAutomationDoc::FloodFillUltimate() {
    return RunFloodFill(qs::project::FloodFillKind::Ultimates, nullptr, nullptr);
}

BOOL CQuillstoneAutomationDoc::FloodFillInterpolatedSDFs() {
    return RunFloodFill(qs::project::FloodFillKind::InterpolatedFactors,
                        "Interpolated Development Factors Flood Fill Operation Completed!",
                        "Error while flood filling Interpolated Development Factors");
}
