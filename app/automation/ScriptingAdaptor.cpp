/*
 * Exposes the automation document's methods as bus slots. Each slot asks the server callback for
 * the CQuillstoneAutomationDoc, converts the bus types (bool, int) to and from the document's BOOL
 * and long, and forwards the call. Run does the shared work around the call. It raises a bus
 * exception and returns the fallback when there is no document. It keeps message boxes and dialogs
 * from waiting while the main window is hidden. It turns any exception into a report and the
 * fallback value. Break alone calls the document without Run, and out arguments are filled through
 * a local BOOL or long that is then copied to the caller's reference.
 */
#include "automation/ScriptingAdaptor.h"

#include <QDBusMessage>

#include <memory>

#include "MessageBox.h"
#include "ModalScript.h"
#include "automation/CQuillstoneAutomationDoc.h"

namespace qs::app {

namespace {

// While nobody can see the program, no box or dialog may wait for an
// answer: a box gets its default answer and its text goes to the script
// log; a dialog ends as cancelled.
class UnattendedGuard {
public:
    // Visibility is checked once, when the guard is built. With the window visible both pointers
    // stay null and boxes and dialogs behave as usual for this call. Run keeps the guard on its
    // stack, so the two script objects live exactly as long as one call.
    explicit UnattendedGuard(CQuillstoneAutomationDoc& doc) {
        if (doc.MainWindowVisible()) return;
        m_boxes = std::make_unique<qs::fw::MessageBoxScript>();
        // doc is captured by reference, so the responder must not outlive the document it was
        // built for; owning it through m_boxes ties it to the guard's lifetime.
        m_boxes->SetResponder([&doc](const qs::fw::MessageBoxRecord& box) {
            // The log line names the answer the box got before its text, so a reader of the script
            // log can see which branch the program took without a person.
            doc.LogLine(QStringLiteral("Unattended message (answered %1): %2").arg(box.defaultAnswer).arg(box.text));
            // The box's caller receives this as if a person had chosen the default answer.
            return box.defaultAnswer;
        });
        // Unlike the boxes, the dialogs need no responder here: holding the ModalScript for the
        // call is all the guard does for them.
        m_dialogs = std::make_unique<qs::fw::ModalScript>();
    }

private:
    // Null when the window was visible at construction; otherwise owned for the guard's lifetime
    // only.
    std::unique_ptr<qs::fw::MessageBoxScript> m_boxes;
    // Same rule as m_boxes: both are set together or both stay null.
    std::unique_ptr<qs::fw::ModalScript> m_dialogs;
};

}  // namespace

// server is kept and called on every call rather than once here, so the document is looked up per
// call. An empty function makes every call fail with the not-available exception.
ScriptingAdaptor::ScriptingAdaptor(qs::automation::AutomationObject* object,
                                   std::function<CQuillstoneAutomationDoc*()> server)
    : DispatchAdaptor(object), m_server(std::move(server)) {}

// Result is deduced from fallback, so work's return value must convert to it. The int slots pass 0
// and cast the document's long; the bool slots pass false and compare the document's BOOL with
// FALSE.
template <class Result, class Work>
Result ScriptingAdaptor::Run(Result fallback, Work work) {
    // An empty m_server and a server that returns null are treated alike.
    CQuillstoneAutomationDoc* doc = m_server ? m_server() : nullptr;
    if (doc == nullptr) {
        // The bus caller gets code 1 and this text; the fallback is still returned because the
        // slot must return a value.
        RaiseException(1, QStringLiteral("The scripting server is not available."));
        return fallback;
    }
    // Built before the work and destroyed after it, also when work throws, so the guard covers
    // every box and dialog the document method shows.
    UnattendedGuard guard(*doc);
    // Nothing a method throws reaches the bus: the call fails and says so.
    try {
        return work(*doc);
    } catch (...) {
        // On a bus call the report names the bus member, e.g. "Unknown error while performing
        // [SaveData] script"; a direct C++ call is named "script" instead.
        const QString method = calledFromDBus() ? message().member() : QStringLiteral("script");
        doc->Report(QStringLiteral("Unknown error while performing [%1] script").arg(method));
        // The caller cannot tell an exception from the document's own failure: both give 0 or
        // false.
        return fallback;
    }
}

using Doc = CQuillstoneAutomationDoc;

int ScriptingAdaptor::LoadTemplate(int templateId) {
    // The document's long handle is narrowed to int; 0 means no document, and a -1 from the
    // document passes through unchanged.
    return Run(0, [&](Doc& d) { return static_cast<int>(d.LoadTemplate(templateId)); });
}

int ScriptingAdaptor::ModifyTemplate(int templateId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ModifyTemplate(templateId)); });
}

// doc is the handle an earlier loading call returned; the document looks it up again on every
// call.
bool ScriptingAdaptor::LoadQuery(int doc, const QString& profile, int structureId) {
    return Run(false, [&](Doc& d) { return d.LoadQuery(doc, profile, structureId) != FALSE; });
}

int ScriptingAdaptor::CreateFactorLibrary() {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.CreateFactorLibrary()); });
}

int ScriptingAdaptor::OpenFactorLibrary(const QString& name) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.OpenFactorLibrary(name)); });
}

// Showing the window changes later calls too: Run's guard checks MainWindowVisible anew on each
// call, so once shown, boxes and dialogs wait for a person again.
bool ScriptingAdaptor::ShowServerWindow(bool show) {
    return Run(false, [&](Doc& d) { return d.ShowServerWindow(show ? TRUE : FALSE) != FALSE; });
}

bool ScriptingAdaptor::ShowDataWindow(int doc, int objectId, short layer, bool open) {
    return Run(false, [&](Doc& d) { return d.ShowDataWindow(doc, objectId, layer, open ? TRUE : FALSE) != FALSE; });
}

// Unlike the other slots this one neither builds an UnattendedGuard nor catches exceptions, so the
// boxes and dialogs of the step can wait for a person.
int ScriptingAdaptor::Break(short unused, int doc) {
    // The step goes to a person: the window shows and what follows may ask.
    CQuillstoneAutomationDoc* server = m_server ? m_server() : nullptr;
    if (server == nullptr) {
        RaiseException(1, QStringLiteral("The scripting server is not available."));
        return 0;
    }
    // unused is passed on as given; the long result is narrowed to int for the bus.
    return static_cast<int>(server->Break(unused, doc));
}

bool ScriptingAdaptor::FloodFillMethodVariables() {
    return Run(false, [&](Doc& d) { return d.FloodFillMethodVariables() != FALSE; });
}

bool ScriptingAdaptor::FloodFillSDFs() {
    return Run(false, [&](Doc& d) { return d.FloodFillSDFs() != FALSE; });
}

bool ScriptingAdaptor::FloodFillUltimate() {
    return Run(false, [&](Doc& d) { return d.FloodFillUltimate() != FALSE; });
}

// flag is a bus out argument. It is written only when the lambda runs; with no document or on an
// exception it keeps the value it had on entry.
bool ScriptingAdaptor::SaveDataTo(int doc, const QString& profileAndDate, bool& flag) {
    return Run(false, [&](Doc& d) {
        // A local BOOL is needed because the document takes BOOL& while the bus hands a bool&.
        BOOL flagOut = FALSE;
        const auto result = d.SaveDataTo(doc, profileAndDate, flagOut);
        flag = flagOut != FALSE;
        return result != FALSE;
    });
}

bool ScriptingAdaptor::CloseAllWindows() {
    return Run(false, [&](Doc& d) { return d.CloseAllWindows() != FALSE; });
}

bool ScriptingAdaptor::AppendNewEvaluation(int doc, bool growRows, bool growColumns, bool clearSelected) {
    return Run(false, [&](Doc& d) {
        return d.AppendNewEvaluation(doc, growRows ? TRUE : FALSE, growColumns ? TRUE : FALSE,
                                     clearSelected ? TRUE : FALSE) != FALSE;
    });
}

bool ScriptingAdaptor::RemoveLastEvaluation(int doc) {
    return Run(false, [&](Doc& d) { return d.RemoveLastEvaluation(doc) != FALSE; });
}

bool ScriptingAdaptor::AppendOldestExposurePeriod(int doc) {
    return Run(false, [&](Doc& d) { return d.AppendOldestExposurePeriod(doc) != FALSE; });
}

bool ScriptingAdaptor::RemoveOldestExposurePeriod(int doc) {
    return Run(false, [&](Doc& d) { return d.RemoveOldestExposurePeriod(doc) != FALSE; });
}

bool ScriptingAdaptor::CompressRows(int doc, const QString& period) {
    return Run(false, [&](Doc& d) { return d.CompressRows(doc, period) != FALSE; });
}

bool ScriptingAdaptor::CompressColumns(int doc, const QString& period) {
    return Run(false, [&](Doc& d) { return d.CompressColumns(doc, period) != FALSE; });
}

bool ScriptingAdaptor::AppendAllPriorExposurePeriod(int doc) {
    return Run(false, [&](Doc& d) { return d.AppendAllPriorExposurePeriod(doc) != FALSE; });
}

bool ScriptingAdaptor::RemoveAllPriorExposurePeriod(int doc) {
    return Run(false, [&](Doc& d) { return d.RemoveAllPriorExposurePeriod(doc) != FALSE; });
}

int ScriptingAdaptor::LoadDataObjectsIntoProjectDocument(const QString& profile, int structureId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.LoadDataObjectsIntoProjectDocument(profile, structureId)); });
}

bool ScriptingAdaptor::AddProjectDocumentToProjectDocument(int targetDoc, int sourceDoc) {
    return Run(false, [&](Doc& d) { return d.AddProjectDocumentToProjectDocument(targetDoc, sourceDoc) != FALSE; });
}

bool ScriptingAdaptor::StoreDataObjectsIntoProjectDocument(int doc, const QString& profile) {
    return Run(false, [&](Doc& d) { return d.StoreDataObjectsIntoProjectDocument(doc, profile) != FALSE; });
}

bool ScriptingAdaptor::CloseProjectDocument(int doc) {
    return Run(false, [&](Doc& d) { return d.CloseProjectDocument(doc) != FALSE; });
}

// mode, database, logFile and options are the mode, a, b and c of LoadDatabaseMangager in
// ScriptLog.h; the mode is passed on unchecked and the document decides what it accepts.
bool ScriptingAdaptor::LoadDatabaseMangager(int mode, const QString& database, const QString& logFile,
                                            const QString& options) {
    return Run(false, [&](Doc& d) { return d.LoadDatabaseMangager(mode, database, logFile, options) != FALSE; });
}

bool ScriptingAdaptor::UnloadDatabaseMangager() {
    return Run(false, [&](Doc& d) { return d.UnloadDatabaseMangager() != FALSE; });
}

int ScriptingAdaptor::OpenQuillstoneFileForImport(const QString& path) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.OpenQuillstoneFileForImport(path)); });
}

int ScriptingAdaptor::OpenQuillstoneFileAsTemplate(const QString& path) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.OpenQuillstoneFileAsTemplate(path)); });
}

int ScriptingAdaptor::CreateQuillstoneTemplate() {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.CreateQuillstoneTemplate()); });
}

bool ScriptingAdaptor::Print(const QString& printList) {
    return Run(false, [&](Doc& d) { return d.Print(printList) != FALSE; });
}

bool ScriptingAdaptor::DuplicateTemplateInMemory(int doc) {
    return Run(false, [&](Doc& d) { return d.DuplicateTemplateInMemory(doc) != FALSE; });
}

bool ScriptingAdaptor::SaveData(int doc) {
    return Run(false, [&](Doc& d) { return d.SaveData(doc) != FALSE; });
}

bool ScriptingAdaptor::CloseDFLDocument(int doc) {
    return Run(false, [&](Doc& d) { return d.CloseDFLDocument(doc) != FALSE; });
}

bool ScriptingAdaptor::TableMathWithValue(int doc, const QString& table, const QString& operation, double value) {
    return Run(false, [&](Doc& d) { return d.TableMathWithValue(doc, table, operation, value) != FALSE; });
}

bool ScriptingAdaptor::TableMathWithTable(int doc, const QString& table, const QString& operation,
                                          const QString& operandTable) {
    return Run(false, [&](Doc& d) { return d.TableMathWithTable(doc, table, operation, operandTable) != FALSE; });
}

int ScriptingAdaptor::ManagePrintLists(int printListId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ManagePrintLists(printListId)); });
}

int ScriptingAdaptor::ManageUDOs(int objectId, int category) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ManageUDOs(objectId, category)); });
}

int ScriptingAdaptor::DeleteUDO(int objectId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.DeleteUDO(objectId)); });
}

bool ScriptingAdaptor::RedimProjectDocument(int doc, short exposureCount, short exposureLength, short firstYear,
                                            short firstInterval, short developmentCount, short developmentLength,
                                            short firstAge, short allPriorRow) {
    return Run(false, [&](Doc& d) {
        return d.RedimProjectDocument(doc, exposureCount, exposureLength, firstYear, firstInterval, developmentCount,
                                      developmentLength, firstAge, allPriorRow) != FALSE;
    });
}

bool ScriptingAdaptor::SaveRollupDataAs(int doc, const QString& profile, double evaluationDate) {
    return Run(false, [&](Doc& d) { return d.SaveRollupDataAs(doc, profile, evaluationDate) != FALSE; });
}

// Same pattern as SaveDataTo: stop is copied from a local BOOL and is only written when the
// document was reached.
bool ScriptingAdaptor::AtTheEndOfLastScript(int doc, bool& stop) {
    return Run(false, [&](Doc& d) {
        BOOL stopOut = FALSE;
        const auto result = d.AtTheEndOfLastScript(doc, stopOut);
        stop = stopOut != FALSE;
        return result != FALSE;
    });
}

int ScriptingAdaptor::ManageGraphStyles(int styleId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ManageGraphStyles(styleId)); });
}

bool ScriptingAdaptor::GenerateSummaryData(const QString& exportList, const QString& table, bool latestOnly) {
    return Run(false,
               [&](Doc& d) { return d.GenerateSummaryData(exportList, table, latestOnly ? TRUE : FALSE) != FALSE; });
}

int ScriptingAdaptor::ManageSummExportLists(int listId) {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ManageSummExportLists(listId)); });
}

bool ScriptingAdaptor::QuillstonePostProcess(int doc, int code) {
    return Run(false, [&](Doc& d) { return d.QuillstonePostProcess(doc, code) != FALSE; });
}

bool ScriptingAdaptor::GetQstoneProcessID(int& processId) {
    return Run(false, [&](Doc& d) {
        // Starts at 0, so the out argument is 0 whenever the document does not write it.
        long processIdOut = 0;
        const auto result = d.GetQstoneProcessID(processIdOut);
        processId = static_cast<int>(processIdOut);
        return result != FALSE;
    });
}

bool ScriptingAdaptor::SoftCloseQstoneProcess() {
    return Run(false, [&](Doc& d) { return d.SoftCloseQstoneProcess() != FALSE; });
}

bool ScriptingAdaptor::SetLoginSecurityInfo(int userId, int b, int groupId, short activeGroup, short loginValue1,
                                            short loginValue2) {
    return Run(false, [&](Doc& d) {
        return d.SetLoginSecurityInfo(userId, b, groupId, activeGroup, loginValue1, loginValue2) != FALSE;
    });
}

int ScriptingAdaptor::ManageExportedDataTable() {
    return Run(0, [&](Doc& d) { return static_cast<int>(d.ManageExportedDataTable()); });
}

bool ScriptingAdaptor::CheckChangesInListObjects(int doc, int which) {
    return Run(false, [&](Doc& d) { return d.CheckChangesInListObjects(doc, which) != FALSE; });
}

bool ScriptingAdaptor::QSEEBatchFileExport(const QString& fileType, const QString& prefix) {
    return Run(false, [&](Doc& d) { return d.QSEEBatchFileExport(fileType, prefix) != FALSE; });
}

bool ScriptingAdaptor::FloodFillInterpolatedSDFs() {
    return Run(false, [&](Doc& d) { return d.FloodFillInterpolatedSDFs() != FALSE; });
}

// Same out-argument pattern as AtTheEndOfLastScript.
bool ScriptingAdaptor::AtTheEndOfLastPermutation(int doc, bool& stop) {
    return Run(false, [&](Doc& d) {
        BOOL stopOut = FALSE;
        const auto result = d.AtTheEndOfLastPermutation(doc, stopOut);
        stop = stopOut != FALSE;
        return result != FALSE;
    });
}

}  // namespace qs::app
