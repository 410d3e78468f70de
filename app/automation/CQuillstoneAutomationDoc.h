#pragma once
// The scripting server: the document a script drives the program through,
// on the session bus as "Quillstone.QSEE" (see ScriptingAdaptor.h for its
// methods as clients call them).
//
// Every method that names a project document takes or returns a document
// handle: a positive number the server gives each document it hands out,
// valid while that document is open (FindProjectDoc). An unknown handle
// makes a method do nothing and return FALSE or 0.
//
// Results go to a message box only while the main window is visible, and to
// the script log file (a line feed, the time "%X  " and the text) while the
// program is not interactive. Nothing waits for a person while the window
// is hidden.
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "CDocument.h"
#include "ProjectOperations.h"
#include "automation/ScriptingHost.h"

class CProjectDoc;
class CProject;
class CDocTemplate;
class IKDVDatabaseManager;
class CKDVVantor;
class CKDVData;
class CKDVTemplate;
namespace qs::db {
class DatabaseManager;
}

// Server-wide state the application keeps for the scripts (read by the
// batch step commands and the export): in the server, one per program.
struct ScriptingState {
    bool summaryExportReady = false;
    long bypassedPermutations = 0;
    long exportedPermutations = 0;
    bool mainWindowHiddenAtBreak = false;
    // Ids of the scripted task (the login attributes' further fields).
    long templateId = 0, printListId = 0, summExportListId = 0, udoId = 0;
};

class CQuillstoneAutomationDoc : public CDocument {
public:
    // The document uses host for everything outside itself.
    explicit CQuillstoneAutomationDoc(qs::app::ScriptingHost* host = nullptr);
    ~CQuillstoneAutomationDoc() override;

    void SetHost(qs::app::ScriptingHost* host) { m_host = host; }
    qs::app::ScriptingHost& Host() const { return *m_host; }
    ScriptingState& State() { return m_state; }

    BOOL IsModified() override { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) override { m_bModified = bModified; }
    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }

    // ---- document handles
    long HandleOf(CDocument* doc);
    CProjectDoc* FindProjectDoc(long handle) const;
    CDocument* FindFactorLibraryDoc(long handle) const;
    CProjectDoc* LastProjectDoc() const;

    // ---- result reporting
    // The message box (visible main window) and the log line (not interactive).
    void Report(const QString& text);
    // The log line alone (with n line feeds before it).
    void LogLine(const QString& text, int lineFeeds = 1);
    // The log line of a handle no open document has.
    void LogUnknownHandle(long handle, const char* method);
    // A call that would close windows or documents while a box or dialog
    // waits for its answer (a person's, or one an earlier call opened)
    // would pull them from under it: such a call is refused with a log line
    // naming the box. True when one is open (and the line written).
    bool RefusedUnderOpenBox(const char* method);
    // True (with a log line) once the user cancelled a batch step of this
    // run: the methods that write refuse from then on, also after the
    // manager was unloaded, until one is loaded again.
    bool BatchCancelled(const char* method);
    bool MainWindowVisible() const;
    // A new summary export run: the XML files of the one before are closed,
    // and its time stamp and counts are not the new one's. A script starts
    // one with LoadDatabaseMangager; QuillstonePostProcess ends it.
    void StartExportRun();

    // ---- the methods, in dispatch order
    long LoadTemplate(long templateId);
    long ModifyTemplate(long templateId);
    BOOL LoadQuery(long doc, const QString& profile, long structureId);
    long CreateFactorLibrary();
    long OpenFactorLibrary(const QString& name);
    BOOL ShowServerWindow(BOOL show);
    BOOL ShowDataWindow(long doc, long objectId, short layer, BOOL open);
    long Break(short unused, long doc);
    BOOL FloodFillMethodVariables();
    BOOL FloodFillSDFs();
    BOOL FloodFillUltimate();
    BOOL SaveDataTo(long doc, const QString& profileAndDate, BOOL& flag);
    BOOL CloseAllWindows();
    BOOL AppendNewEvaluation(long doc, BOOL growRows, BOOL growColumns, BOOL clearSelected);
    BOOL RemoveLastEvaluation(long doc);
    BOOL AppendOldestExposurePeriod(long doc);
    BOOL RemoveOldestExposurePeriod(long doc);
    BOOL CompressRows(long doc, const QString& period);
    BOOL CompressColumns(long doc, const QString& period);
    BOOL AppendAllPriorExposurePeriod(long doc);
    BOOL RemoveAllPriorExposurePeriod(long doc);
    long LoadDataObjectsIntoProjectDocument(const QString& profile, long structureId);
    BOOL AddProjectDocumentToProjectDocument(long target, long source);
    BOOL StoreDataObjectsIntoProjectDocument(long doc, const QString& profile);
    BOOL CloseProjectDocument(long doc);
    BOOL LoadDatabaseMangager(long mode, const QString& a, const QString& b, const QString& c);
    BOOL UnloadDatabaseMangager();
    long OpenQuillstoneFileForImport(const QString& path);
    long OpenQuillstoneFileAsTemplate(const QString& path);
    long CreateQuillstoneTemplate();
    BOOL Print(const QString& printList);
    BOOL DuplicateTemplateInMemory(long doc);
    BOOL SaveData(long doc);
    BOOL CloseDFLDocument(long doc);
    BOOL TableMathWithValue(long doc, const QString& table, const QString& operation, double value);
    BOOL TableMathWithTable(long doc, const QString& table, const QString& operation, const QString& operand);
    long ManagePrintLists(long printListId);
    long ManageUDOs(long objectId, long category);
    long DeleteUDO(long objectId);
    BOOL RedimProjectDocument(long doc, short s1, short s2, short s3, short s4, short s5, short s6, short s7, short s8);
    BOOL SaveRollupDataAs(long doc, const QString& profile, double evaluationDate);
    BOOL AtTheEndOfLastScript(long doc, BOOL& stop);
    long ManageGraphStyles(long styleId);
    BOOL GenerateSummaryData(const QString& exportList, const QString& table, BOOL flag);
    long ManageSummExportLists(long listId);
    BOOL QuillstonePostProcess(long doc, long code);
    BOOL GetQstoneProcessID(long& id);
    BOOL SoftCloseQstoneProcess();
    BOOL SetLoginSecurityInfo(long a, long b, long c, short d, short e, short f);
    long ManageExportedDataTable();
    BOOL CheckChangesInListObjects(long doc, long which);
    BOOL QSEEBatchFileExport(const QString& fileType, const QString& prefix);
    BOOL FloodFillInterpolatedSDFs();
    BOOL AtTheEndOfLastPermutation(long doc, BOOL& stop);

    // The database manager the server logged in (null before).
    std::shared_ptr<qs::db::DatabaseManager> Manager() const { return m_manager; }
    long GraphStyleId() const { return m_graphStyleId; }

private:
    // ---- the shared steps of the methods that make a project document
    // A new document (or one opened from path), bound to the server's
    // manager; null when either fails (nothing left behind).
    CProjectDoc* NewBoundDocument(const QString& path = QString());
    // Closes a document the server made and that no script can name.
    void Discard(CProjectDoc* doc);
    // A management task that cannot be done: its document goes, and the
    // program is back in the mode it had before it (previousMode).
    void AbandonTask(CProjectDoc* doc, int previousMode);
    // A management task needs a person at the window: while it is hidden
    // the task is refused with its line (task says whose work it is) and
    // nothing is made. True when refused.
    bool RefusedWithoutAPerson(const QString& task);
    void AddToNavigator(CProjectDoc* doc);
    // The template's user-defined objects into a document the server made;
    // false (the document discarded, the failure reported) when they could
    // not be read.
    bool LoadUserObjects(CProjectDoc* doc, long templateId);
    // The default-valued template of the management tasks; 0 on failure.
    CProjectDoc* NewDefaultTemplate(bool loadUserObjects);
    // The project document a script's handle names; null, with the log's
    // line for the method, when no open one has it.
    CProjectDoc* ScriptDocument(long handle, const char* method);
    // work's result; an exception escaping work reports unknownError and
    // gives FALSE (or 0).
    template <class Work>
    auto Guarded(const QString& unknownError, Work work) -> decltype(work());
    // The shape of every method on one project document: the document the
    // handle names (FALSE, with the log's line, when none has it), then
    // work(document, its operations) guarded by unknownError.
    template <class Work>
    BOOL ProjectMethod(long handle, const char* method, const QString& unknownError, Work work);
    // The script's own words for an operation's outcome; an empty one leaves
    // that step silent (begin, done) or takes the document's text (failed,
    // refused).
    struct ScriptWords {
        QString begin, done, failed, refused;
    };
    // A refusal found before (refusal not empty) is reported and nothing
    // runs; else the progress begins, operation runs and its outcome is
    // reported in words. True when it succeeded.
    template <class Operation>
    bool RunOperation(CProjectDoc& doc, const QString& refusal, const ScriptWords& words, Operation operation);
    // Table math on the table "name - LAYER" of a document, with a value
    // (no operand) or with the operand table; failure begins every report.
    BOOL TableMath(long handle, const char* method, const QString& failure, const QString& table,
                   const QString& operation, const QString* operand, double value);
    // The fill of the active (else the last) project document; done and
    // failed are the script's own words for the outcome (null: the
    // document's report alone).
    BOOL RunFloodFill(qs::project::FloodFillKind kind, const char* done, const char* failed);
    long EndOfRun(long doc, BOOL& stop, bool script);
    bool ReadLockingConfiguration() const;
    CKDVVantor* VantorOf(CProjectDoc& doc) const;

    qs::app::ScriptingHost* m_host = nullptr;
    std::shared_ptr<qs::db::DatabaseManager> m_manager;
    long m_graphStyleId = 0;
    std::uint8_t m_bFirstQuery = 1;
    // The user cancelled a batch step of a manager since unloaded.
    bool m_batchCancelled = false;
    BOOL m_bModified = FALSE;
    ScriptingState m_state;
    long m_nextHandle = 1;
};

namespace qs::app {
// Splits "profile - date" at the last dash; false (both empty) when the
// text holds no dash or either side would be empty.
bool SplitProfileAndDate(const QString& text, QString& profile, QString& date);
// "table - LAYER": the table name and the layer word (1 to 5); false when
// the text holds no dash, the table is empty or the layer word is unknown.
bool SplitTableSpec(const QString& text, QString& table, int& layer);
// "ADD" 0, "SUBTRACT" 1, "MULTIPLY" 2, "DIVIDE" 3 in any case; -1 otherwise.
int ParseTableMathOperation(const QString& word);
// "Quarters" 3, "Half Years" 6, "Years" 12 in any case; 0 otherwise.
int ParsePeriodWord(const QString& word);
// The file name of profile data: display name + "_" + date text, a
// leading "/" dropped, "/" and blanks made "_".
QString ProfileFileName(const QString& displayName, const QString& dateText);
// An evaluation date serial as mm/dd/yyyy; empty when not set.
QString EvaluationDateText(double serial);
}  // namespace qs::app
