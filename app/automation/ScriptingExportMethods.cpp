// The scripting server's print, export, management and end-of-run methods,
// and its factor-library documents.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "CDFLDoc.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CGraphView.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CView.h"
#include "DatabaseManager.h"
#include "FileReplacement.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "WindowMessages.h"
#include "ProjectOperations.h"
#include "QsProfile.h"
#include "SharedRecordStores.h"
#include "SummaryExportRun.h"
#include "WaitCursor.h"
#include "automation/CQuillstoneAutomationDoc.h"
#include "automation/ScriptLog.h"

namespace {

// Joins a file name onto a folder using QDir's separator rules and returns it as std::string for
// the profile reader; for example, folder "C:/Users/x" and "dbdata.ini" give
// "C:/Users/x/dbdata.ini".
std::string Path(const QString& folder, const char* file) {
    return QDir(folder).filePath(QLatin1String(file)).toStdString();
}

}  // namespace

// ---------------------------------------------------------------- printing

BOOL CQuillstoneAutomationDoc::Print(const QString& printList) {
    // The wait cursor lasts for the whole call and is restored when `wait` leaves scope, on every
    // return path.
    CWaitCursor wait;
    // With no project open, nothing is printed and no PDF path is set.
    CProjectDoc* doc = LastProjectDoc();
    if (doc == nullptr) {
        Report(QStringLiteral("No project is open to print the list [%1] of.").arg(printList));
        return FALSE;
    }
    // Without a printer the list goes to "<Files Path>/<list>.pdf".
    QString safe = printList;
    // Every character other than letters, digits, space and _+()&- becomes an underscore, so the
    // list name can serve as a file name; for example, "Q1/Q2: Totals" becomes "Q1_Q2_ Totals".
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _+()&-]")), QStringLiteral("_"));
    // filesPath is an optional host callback; when it is missing or gives an empty folder, the PDF
    // goes to the process's current directory.
    const QString folder = m_host->filesPath ? m_host->filesPath() : QString();
    if (!folder.isEmpty()) QDir().mkpath(folder);
    // The PDF target lives in a shared global. It is set just before printing and cleared right
    // after, whether or not printing worked, so a later print outside the script does not write to
    // this path.
    qs::app::ScriptPdfFile() =
        QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(safe + QStringLiteral(".pdf"));
    QString why;
    // A count of zero, or a missing printNamedList callback, means failure; `why` may carry the
    // refusal cause for the report.
    const int printed = m_host->printNamedList ? m_host->printNamedList(printList, doc, &why) : 0;
    qs::app::ScriptPdfFile().clear();
    if (printed == 0) {
        // A list that is missing or did not print to its end is no success;
        // a file or printer that refused the job is named with the cause.
        Report(why.isEmpty()
                   ? QStringLiteral("Printing of %1 failed: the print list is missing or could not be printed.").arg(printList)
                   : QStringLiteral("Printing of %1 failed. %2").arg(printList, why));
        return FALSE;
    }
    // Progress is reported only after a successful print.
    if (m_host->stepProgress) m_host->stepProgress(QStringLiteral("Completed printing of %1.").arg(printList));
    return TRUE;
}

// ---------------------------------------------------------------- summary and file export

BOOL CQuillstoneAutomationDoc::GenerateSummaryData(const QString& exportList, const QString& table, BOOL flag) {
    // A cancelled batch stops here, before any table lookup or any logging of this method's own.
    if (BatchCancelled("GenerateSummaryData")) return FALSE;
    CWaitCursor wait;
    CProjectDoc* doc = LastProjectDoc();
    // With no run object, the user and Windows folders are not searched, so the table name can
    // come only from network.ini.
    qs::summary::SummaryExportRun* run = m_host->summaryRun ? m_host->summaryRun() : nullptr;
    // The export table's name: "dbdata.ini" of the user's folder, then of
    // the Windows folder, else "network.ini" of the system directory.
    QString tableName;
    // The first folder that yields a name wins. An empty folder is skipped, and the Windows
    // folder's dbdata.ini is read only when the user folder's gave no name.
    if (run != nullptr)
        for (const QString& folder : {run->userFolder, run->windowsFolder})
            if (tableName.isEmpty() && !folder.isEmpty())
                tableName = QString::fromStdString(
                    qs::profile::ReadString(Path(folder, "dbdata.ini"), "SUMMARY DATA", "Table Name"));
    QString error;
    // Each of the three failure points in this fallback sets exactly one error. Only the last
    // branch can supply a name.
    if (tableName.isEmpty()) {
        const QString system = m_host->systemDirectory ? m_host->systemDirectory() : QString();
        if (system.isEmpty()) {
            error = QStringLiteral(
                "Error: No entry found for system directory in qstoneee.ini.  All summary export "
                "batch commands will be bypassed!");
        } else if (!QFileInfo::exists(QDir(system).filePath(QStringLiteral("network.ini")))) {
            error = QStringLiteral(
                "Error: File network.ini not found in system directory.  All summary export batch "
                "commands will be bypassed!");
        } else {
            tableName = QString::fromStdString(
                qs::profile::ReadString(Path(system, "network.ini"), "SUMMARY DATA", "Table Name"));
            if (tableName.isEmpty())
                error = QStringLiteral(
                    "Error: No summary table name present in network.ini file.  All summary export "
                    "batch commands will be bypassed!");
        }
    }
    // The cause goes to the script log once; the bypass note below refers back to it.
    if (!error.isEmpty()) LogLine(error);
    // summaryExportReady is rewritten on every call, so a later call without a table name clears a
    // readiness set earlier.
    m_state.summaryExportReady = !tableName.isEmpty();
    // A missing project bypasses the export even when a table name was found. Both cases count a
    // bypassed permutation and set the shared error flag, which EndOfRun asks about at the end of
    // a script.
    if (!m_state.summaryExportReady || doc == nullptr) {
        LogLine(
            QStringLiteral("Bypassing Data Export for this premutation!  For reason, see error in earlier log "
                           "entry."));
        if (doc == nullptr) LogLine(QStringLiteral("Error: No project is open to export summary data from."));
        ++m_state.bypassedPermutations;
        gbLogFileContainsError = true;
        // Nothing was exported: that is a failure to the script.
        return FALSE;
    }
    if (m_host->setStatusText) m_host->setStatusText(QStringLiteral("Generating Summary Data..."));
    // The count of failures already held marks where this export's failures start. For example,
    // with 2 before and 3 after, only logFailures[2] is logged below.
    const qsizetype logFailuresBefore = run ? run->logFailures.size() : 0;
    // The flag is passed as 1 or 0. A missing callback counts as not exported.
    const bool exported =
        m_host->generateSummaryData && m_host->generateSummaryData(exportList, doc, table, flag ? 1 : 0);
    // An export log that refused its lines is the script's to hear of.
    for (qsizetype i = logFailuresBefore; run && i < run->logFailures.size(); ++i) {
        LogLine(QStringLiteral("The export log could not be written. %1").arg(run->logFailures[i]));
        gbLogFileContainsError = true;
    }
    if (!exported) {
        Report(QStringLiteral("Error: Summary data generation for %1 failed.").arg(exportList));
        return FALSE;
    }
    // Only successful exports are counted. QuillstonePostProcess logs this total, and
    // StartExportRun sets it back to zero.
    ++m_state.exportedPermutations;
    if (m_host->stepProgress)
        m_host->stepProgress(QStringLiteral("Completed updates to %1 summary data table.").arg(table));
    return TRUE;
}

BOOL CQuillstoneAutomationDoc::QuillstonePostProcess(long handle, long code) {
    // Any code other than 44 is accepted and does nothing: no run is finished or reset.
    if (code != 44) return TRUE;
    // An unknown handle fails before the run is touched.
    if (ScriptDocument(handle, "QuillstonePostProcess") == nullptr) return FALSE;
    qs::summary::SummaryExportRun* run = m_host->summaryRun ? m_host->summaryRun() : nullptr;
    // The end of the script's export run: its XML files are closed (each
    // once), or its totals logged; the next export starts a run of its own.
    BOOL result = TRUE;
    // Totals are logged only when the run has no XML files; when it has them, finishing those
    // files replaces the totals line.
    if (run != nullptr && !run->xmlFiles.empty()) {
        QStringList failed;
        // `failed` receives the causes of the files that could not be finished. Each cause is
        // reported, and any one of them makes the result FALSE.
        run->FinishXmlFiles(&failed);
        for (const QString& why : failed) {
            Report(QStringLiteral("Could not open XML-data file for finalization.\nReason: %1").arg(why));
            gbLogFileContainsError = true;
            result = FALSE;
        }
    } else {
        // Without a run object the record count shows as 0.
        LogLine(QStringLiteral("Script Command Export Totals:  %1 record(s)  |  %2 permutation(s)")
                    .arg(run ? run->rowsWritten : 0)
                    .arg(m_state.exportedPermutations));
    }
    // The reset happens even after a finishing failure, so a failed XML file is not tried again at
    // the next post-process.
    StartExportRun();
    return result;
}

void CQuillstoneAutomationDoc::StartExportRun() {
    // The shared run object is reset only when the host supplies one; the two counters are zeroed
    // in every case.
    if (qs::summary::SummaryExportRun* run = m_host->summaryRun ? m_host->summaryRun() : nullptr) run->Reset();
    m_state.exportedPermutations = 0;
    m_state.bypassedPermutations = 0;
}

BOOL CQuillstoneAutomationDoc::QSEEBatchFileExport(const QString& fileType, const QString& prefix) {
    if (BatchCancelled("QSEEBatchFileExport")) return FALSE;
    CProjectDoc* doc = LastProjectDoc();
    // The comparison is exact and case-sensitive, so "quillstone" is refused as unknown.
    if (fileType != QLatin1String("QUILLSTONE")) {
        LogLine(
            QStringLiteral("Bypassing File Export for this premutation!  For reason, see error in earlier log "
                           "entry."));
        LogLine(QStringLiteral("Error: Unknown file type [%1]: only QUILLSTONE files are exported.").arg(fileType));
        gbLogFileContainsError = true;
        return FALSE;
    }
    if (doc == nullptr) {
        LogLine(
            QStringLiteral("Bypassing File Export for this premutation!  For reason, see error in earlier log "
                           "entry."));
        LogLine(QStringLiteral("Error: No project is open to export."));
        gbLogFileContainsError = true;
        return FALSE;
    }
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    // The profile's display name is used when the project has data; otherwise the document title
    // is used.
    QString display = data ? QString::fromStdString(data->GetProfileDisplayName()) : doc->GetTitle();
    // Only one leading slash is removed.
    if (display.startsWith(u'/')) display.remove(0, 1);
    // The display part is cut to 240 characters before the date and prefix are added.
    display.truncate(240);
    // With no data the date text is built from -1.
    QString name = display + u'_' + qs::app::EvaluationDateText(data ? data->GetEvalDate() : -1);
    // Slashes are replaced after the date is appended, so slashes from the display name and from
    // the date text both become underscores; for example, "/East/West" becomes "East_West_"
    // followed by the date.
    name.replace(u'/', u'_');
    // The prefix is added after the slash replacement, so a slash inside the prefix is kept.
    if (!prefix.isEmpty()) name = prefix + u'_' + name;
    const QString folder = m_host->filesPath ? m_host->filesPath() : QString();
    // An empty folder leaves a bare name, resolved against the current directory.
    QString path = (folder.isEmpty() ? QString() : folder + u'/') + name;
    // ".qs5" is added only when the name has no dot anywhere; a display name such as "Plan v1.2"
    // gets no extension.
    if (!name.contains(u'.')) path += QStringLiteral(".qs5");
    LogLine(QStringLiteral("Directory to which file will be exported:"));
    LogLine(path);
    // The probe runs only when a file is already there; a new file is not checked before saving.
    if (QFileInfo::exists(path)) {
        // Asked as the save asks, without opening the file: one another
        // program holds is in use; one the user may not write (made
        // read-only, a colleague's) is told by its own cause. The project's
        // own file is held by the project itself, which may save over it.
        qs::storage::FileReplacement probe(QFile::encodeName(path).toStdString());
        // Canonical paths make different spellings of the same file compare equal.
        if (QFileInfo(path).canonicalFilePath() == QFileInfo(doc->GetPathName()).canonicalFilePath())
            probe.SetTargetLockedByCaller();
        if (!probe.Check()) {
            Report(probe.Cause() == qs::storage::WriteCause::HeldByAnother
                       ? QStringLiteral("Cannot export to file. The file may be currently in use or open.")
                       : QString::fromStdString(probe.ErrorMessage()));
            return FALSE;
        }
    }
    // The folder is created only after every check has passed, just before saving.
    if (!folder.isEmpty()) QDir().mkpath(folder);
    // Success goes to the log only; failure is reported.
    if (qs::project::ProjectOperations(*doc).SaveFile(path).Succeeded()) {
        LogLine(QStringLiteral("Successfully completed export to [%1] Quillstone file.").arg(name));
        return TRUE;
    }
    Report(QStringLiteral("Export to [%1] Quillstone file failed.").arg(name));
    return FALSE;
}

// ---------------------------------------------------------------- management tasks

CProjectDoc* CQuillstoneAutomationDoc::NewDefaultTemplate(bool loadUserObjects) {
    CProjectDoc* doc = NewBoundDocument();
    // The host's batchContinue runs before the null return. Every caller then returns 0 as its
    // handle.
    if (doc == nullptr) {
        if (m_host->batchContinue) m_host->batchContinue();
        return nullptr;
    }
    CProject* project = doc->GetProject();
    project->SetUserDefaults();
    project->RedimProj(7, PRD_YEAR, 1990, 1, 7, PRD_YEAR, 12, GROSS, ASSUMED);
    doc->SetTitle(QStringLiteral("Default-valued Template"));
    AddToNavigator(doc);
    if (m_host->setNavigatorCaption)
        m_host->setNavigatorCaption(QStringLiteral("Navigator : Template - Default-valued Template"));
    // Both loading the user objects and PostInit happen only when requested, and the user objects
    // load first.
    if (loadUserObjects) {
        if (CKDVVantor* vantor = VantorOf(*doc); vantor && vantor->GetUdo()) vantor->GetUdo()->LoadAllUdos();
        project->PostInit();
    }
    return doc;
}

void CQuillstoneAutomationDoc::AbandonTask(CProjectDoc* doc, int previousMode) {
    // The document is discarded before the mode is restored, so the retitle below applies to
    // whichever project remains open.
    Discard(doc);
    // The program is where it was before the task: its mode, and the
    // titles and navigator caption of the project still open.
    if (m_host->setApplicationMode) m_host->setApplicationMode(previousMode);
    if (CProjectDoc* open = LastProjectDoc()) open->UpdateTitle();
}

bool CQuillstoneAutomationDoc::RefusedWithoutAPerson(const QString& task) {
    // When the window is hidden, the request is reported, the shared error flag is set, and true
    // is returned; every caller then returns 0.
    if (MainWindowVisible()) return false;
    Report(task + QStringLiteral(": show the window first (ShowServerWindow)."));
    gbLogFileContainsError = true;
    return true;
}

long CQuillstoneAutomationDoc::ManagePrintLists(long printListId) {
    if (RefusedWithoutAPerson(QStringLiteral("Print lists are managed by a person"))) return 0;
    if (m_host->resetNavigatorFilters) m_host->resetNavigatorFilters();
    // The id is stored and the mode is switched before the template document is created.
    m_state.printListId = printListId;
    if (m_host->setApplicationMode) m_host->setApplicationMode(9);
    CProjectDoc* doc = NewDefaultTemplate(true);
    if (doc == nullptr) return 0;
    doc->ReloadGraphs();
    if (m_host->managePrinting) m_host->managePrinting(doc);
    doc->UpdateTitle();
    // batchCancel runs after managePrinting returns, and the handle is still returned.
    if (m_host->batchCancel) m_host->batchCancel();
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::ManageUDOs(long objectId, long category) {
    if (RefusedWithoutAPerson(QStringLiteral("User-defined tables are managed by a person"))) return 0;
    if (m_host->resetNavigatorFilters) m_host->resetNavigatorFilters();
    if (m_host->setApplicationMode) m_host->setApplicationMode(11);
    CProjectDoc* doc = NewDefaultTemplate(true);
    if (doc == nullptr) return 0;
    // A nonzero id opens that object for editing and sets the mode to 11. Zero runs the table
    // wizard under mode 10 instead.
    if (objectId != 0) {
        m_state.udoId = objectId;
        const QSID id = static_cast<QSID>(objectId);
        doc->EditUserObject(CProjectDoc::GetObjectCategory(id), id);
    } else {
        if (m_host->setApplicationMode) m_host->setApplicationMode(10);
        static const int kCategories[] = {1000, 5000, 6000, 7000};
        // Categories 0 to 3 select an entry from kCategories, and any other value, negatives
        // included, passes 0; for example, category 2 passes 6000.
        doc->RunTableWizard(category >= 0 && category < 4 ? kCategories[category] : 0);
    }
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::DeleteUDO(long objectId) {
    if (RefusedWithoutAPerson(QStringLiteral("A user defined table is deleted only when a person confirms it")))
        return 0;
    // The mode is read before it is switched, so AbandonTask can put it back.
    const int previousMode = m_host->applicationMode ? m_host->applicationMode() : 0;
    if (m_host->setApplicationMode) m_host->setApplicationMode(11);
    CProjectDoc* doc = NewDefaultTemplate(true);
    if (doc == nullptr) return 0;
    QSID named = static_cast<QSID>(objectId);
    SetIDLayer(named, 0);
    // Ids of zero or below are rejected without a lookup.
    if (objectId <= 0 || !doc->GetProject()->IDExists(named)) {
        // Nothing to ask about: the task's document goes again.
        AbandonTask(doc, previousMode);
        Report(QStringLiteral("[DeleteUDO] The template has no user defined table %1.").arg(objectId));
        gbLogFileContainsError = true;
        return 0;
    }
    // Deletion happens only on Yes. On No the template stays open and its handle is still
    // returned.
    if (AfxMessageBox(QStringLiteral("Are you sure you want to delete the selected user defined table? "),
                      MB_YESNO | MB_ICONQUESTION) == IDYES) {
        m_state.udoId = objectId;
        const QSID id = static_cast<QSID>(objectId);
        doc->DeleteUserObject(CProjectDoc::GetObjectCategory(id), id, FALSE);
    }
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::ManageGraphStyles(long styleId) {
    if (RefusedWithoutAPerson(QStringLiteral("Graph styles are managed by a person"))) return 0;
    // Only ids of 1 or more are checked in the database. A nonzero lookup result, or having no
    // database manager, counts as not found.
    if (styleId >= 1) {
        // A style no record has: nothing to open for the person.
        std::string name;
        if (!m_manager || qs::db::GraphStyleStore(*m_manager).GetGraphStyleNameByID(styleId, name) != 0) {
            Report(QStringLiteral("[ManageGraphStyles] The database holds no graph style %1.").arg(styleId));
            gbLogFileContainsError = true;
            return 0;
        }
    }
    const int previousMode = m_host->applicationMode ? m_host->applicationMode() : 0;
    // The mode depends only on whether a style was named.
    if (m_host->setApplicationMode) m_host->setApplicationMode(styleId < 1 ? 12 : 13);
    // Every id below 1 is stored as 0, which skips the view step below.
    m_graphStyleId = styleId < 1 ? 0 : styleId;
    CProjectDoc* doc = NewDefaultTemplate(false);
    if (doc == nullptr) return 0;
    CFrameWnd* frame = doc->OpenObjectView(GetGraphIDOf(101010016), 1);
    if (m_graphStyleId > 0) {
        // The person works on the style the script named, not on the default.
        auto* view = frame != nullptr ? dynamic_cast<CGraphView*>(frame->GetActiveView()) : nullptr;
        if (view == nullptr || !view->ShowDatabaseStyle(m_graphStyleId)) {
            // The id is cleared before abandoning, so later calls do not see a style that was
            // never shown.
            m_graphStyleId = 0;
            AbandonTask(doc, previousMode);
            Report(QStringLiteral("[ManageGraphStyles] The graph style %1 could not be shown.").arg(styleId));
            gbLogFileContainsError = true;
            return 0;
        }
    }
    if (m_host->refreshNavigator) m_host->refreshNavigator();
    doc->UpdateTitle();
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::ManageSummExportLists(long listId) {
    if (RefusedWithoutAPerson(QStringLiteral("Summary export lists are managed by a person"))) return 0;
    if (m_host->resetNavigatorFilters) m_host->resetNavigatorFilters();
    m_state.summExportListId = listId;
    if (m_host->setApplicationMode) m_host->setApplicationMode(14);
    CProjectDoc* doc = NewDefaultTemplate(true);
    if (doc == nullptr) return 0;
    // Unlike ManageExportedDataTable, this method resets the navigator filters and loads the user
    // objects before opening the summary export management.
    doc->OnManageSummaryExport();
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::ManageExportedDataTable() {
    if (RefusedWithoutAPerson(QStringLiteral("The export table is managed by a person"))) return 0;
    if (m_host->setApplicationMode) m_host->setApplicationMode(15);
    CProjectDoc* doc = NewDefaultTemplate(false);
    if (doc == nullptr) return 0;
    doc->OnManageSummaryExport();
    return HandleOf(doc);
}

// ---------------------------------------------------------------- end of a run

long CQuillstoneAutomationDoc::EndOfRun(long handle, BOOL& stop, bool script) {
    // stop is cleared first, so every early return leaves it FALSE.
    stop = FALSE;
    const char* method = script ? "AtTheEndOfLastScript" : "AtTheEndOfLastPermutation";
    CProjectDoc* doc = FindProjectDoc(handle);
    if (doc == nullptr) {
        // Nothing of the run was checked or closed: that is no success.
        LogUnknownHandle(handle, method);
        // An unknown handle gives FALSE with stop still FALSE.
        return FALSE;
    }
    // A box still waiting for its answer comes first: no question of ours
    // goes on top of it, and nothing is saved or closed under it.
    if (RefusedUnderOpenBox(method)) return FALSE;
    const bool visible = MainWindowVisible();
    // Only the end of a script looks at the error flag. With the window hidden nothing is asked,
    // the flag is cleared, and the run goes on.
    if (script && gbLogFileContainsError) {
        if (visible) {
            // The path as it is: a file name's letter case counts here.
            const QString log = QString::fromStdString(m_host->logFilePath ? m_host->logFilePath() : std::string());
            const QString text = QStringLiteral(
                                     "Error(s) occurred during processing!\n\nPlease check log file named "
                                     "below for details:\n [%1]\n\nDo you want to continue?")
                                     .arg(log);
            if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
                // Answering No stops the run and returns TRUE at once: nothing is saved, closed or
                // cleared, and the error flag stays set.
                stop = TRUE;
                return TRUE;
            }
        }
        // The flag is cleared so the next script's check starts from a clean state.
        gbLogFileContainsError = false;
    }
    if (visible) {
        int state = 0;
        BOOL dataChanged = FALSE;
        bool changed = false;
        // At the end of a script only changed data prompts a save. At the end of a permutation any
        // nonzero modified state does.
        if (script) changed = doc->GetModifiedStateEx(state, dataChanged) && dataChanged;
        else changed = doc->GetModifiedState(state) && state != 0;
        if (changed) {
            // A nonzero answer from either prompt sets stop, which keeps the windows open.
            const int answer = script ? doc->PromptSaveProfileData() : doc->PromptSaveTemplate();
            if (answer != 0) stop = TRUE;
        } else if (CWnd* main = m_host->mainWindow ? m_host->mainWindow() : nullptr) {
            main->SetForegroundWindow();
        }
    }
    // With the window hidden, stop is never set here, so the windows are always closed.
    if (!stop) {
        if (m_host->closeAllWindows) m_host->closeAllWindows();
        if (doc->GetProject()) doc->GetProject()->ResetWindowPtrList();
    }
    return TRUE;
}

// Same checks as AtTheEndOfLastPermutation, with the error-flag question and the data-change test
// added.
BOOL CQuillstoneAutomationDoc::AtTheEndOfLastScript(long doc, BOOL& stop) { return EndOfRun(doc, stop, true); }

BOOL CQuillstoneAutomationDoc::AtTheEndOfLastPermutation(long doc, BOOL& stop) { return EndOfRun(doc, stop, false); }

// ---------------------------------------------------------------- factor libraries

namespace {

// A factor library document of the template, new (empty path) or opened
// from path. With a database manager the document is bound to it before its
// frame is made, so the library's lists, its records and its name are the
// database's (the path is then the library's name there). Null, nothing
// left open, on failure.
CDocument* OpenLibraryDocument(CDocTemplate& tmpl, const std::shared_ptr<IKDVDatabaseManager>& manager,
                               const QString& path) {
    CDocument* doc = tmpl.CreateNewDocument();
    if (doc == nullptr) return nullptr;
    // Until a frame holds a view, the document must not close itself.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    auto* library = dynamic_cast<CDFLDoc*>(doc);
    // Without a manager no binding is tried. With one, a document that is not a CDFLDoc, or a
    // nonzero result from the attach, counts as failure.
    if (manager != nullptr && (library == nullptr || library->AttachDatabaseManager(manager) != 0)) {
        // Not bound: the name would be taken for a file.
        tmpl.RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    CFrameWnd* frame = tmpl.CreateNewFrame(doc, nullptr);
    // Auto-delete is restored right after the frame exists, so destroying the frame on a later
    // failure also disposes of the document.
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
        delete doc;
        return nullptr;
    }
    // An empty path makes a new, default-titled library; any other path is opened.
    if (path.isEmpty()) {
        tmpl.SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();  // takes the document with it
            return nullptr;
        }
    } else {
        CWaitCursor wait;
        if (!doc->OnOpenDocument(path)) {
            frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(path, FALSE);
    }
    // Only a document that was created or opened successfully reaches the frame's initial update.
    tmpl.InitialUpdateFrame(frame, doc, TRUE);
    return doc;
}

}  // namespace

long CQuillstoneAutomationDoc::CreateFactorLibrary() {
    CDocTemplate* tmpl = m_host->factorLibraryTemplate ? m_host->factorLibraryTemplate() : nullptr;
    // With no template, 0 is returned without a report.
    if (tmpl == nullptr) return 0;
    CDocument* doc = OpenLibraryDocument(*tmpl, m_manager, QString());
    if (doc == nullptr) {
        Report(QStringLiteral("A new factor library could not be made."));
        return 0;
    }
    // The mode changes only after the library exists.
    if (m_host->setApplicationMode) m_host->setApplicationMode(7);
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::OpenFactorLibrary(const QString& name) {
    // A name of only whitespace is refused as well.
    if (name.trimmed().isEmpty()) {
        // An empty name would make a new library, not open one.
        Report(QStringLiteral("[OpenFactorLibrary] A factor library is opened by its name; the name is empty."));
        gbLogFileContainsError = true;
        return 0;
    }
    CDocTemplate* tmpl = m_host->factorLibraryTemplate ? m_host->factorLibraryTemplate() : nullptr;
    if (tmpl == nullptr) return 0;
    CWaitCursor wait;
    CDocument* doc = OpenLibraryDocument(*tmpl, m_manager, name);
    if (doc == nullptr) {
        Report(QStringLiteral("The factor library %1 could not be opened.").arg(name));
        return 0;
    }
    doc->SetPathName(name, FALSE);
    // Mode 8 is set only for a library that opened.
    if (m_host->setApplicationMode) m_host->setApplicationMode(8);
    return HandleOf(doc);
}

BOOL CQuillstoneAutomationDoc::CloseDFLDocument(long handle) {
    CDocument* doc = FindFactorLibraryDoc(handle);
    if (doc == nullptr) {
        LogUnknownHandle(handle, "CloseDFLDocument");
        return FALSE;
    }
    if (RefusedUnderOpenBox("CloseDFLDocument")) return FALSE;
    // A document without views is closed directly. Otherwise a command goes to the frame of its
    // first view, and a person may answer it by keeping the library open.
    if (doc->Views().empty()) {
        doc->OnCloseDocument();
    } else if (CFrameWnd* frame = doc->Views().front()->GetParentFrame()) {
        frame->SendMessage(WM_COMMAND, 57602, 0);
    }
    // Closed when the library is gone (a person may have kept it open).
    return FindFactorLibraryDoc(handle) == nullptr ? TRUE : FALSE;
}
