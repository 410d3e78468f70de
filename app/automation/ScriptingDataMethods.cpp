// The scripting server's template, data and structure methods: templates
// and profile data into project documents, data back to the database,
// combining and closing project documents, period and structure changes,
// table math and factor-library documents.
#include <QDate>
#include <QFileInfo>

#include <cmath>

#include "CDocTemplate.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseManager.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "NavigatorLink.h"
#include "ProjectOperations.h"
#include "WaitCursor.h"
#include "automation/CQuillstoneAutomationDoc.h"

namespace qs::app {

// Splits at the last dash, so a profile with dashes of its own stays whole. "A-B - 12/31/2020"
// gives profile "A-B" and date "12/31/2020". Only one blank on each side of the dash is dropped;
// any further blanks stay with their part.
bool SplitProfileAndDate(const QString& text, QString& profile, QString& date) {
    // Cleared first, so a false return always leaves both outputs empty.
    profile.clear();
    date.clear();
    const qsizetype dash = text.lastIndexOf(u'-');
    if (dash < 0) return false;
    // "profile - date": the blank on either side of the dash belongs to neither.
    QString left = text.left(dash), right = text.mid(dash + 1);
    if (left.endsWith(u' ')) left.chop(1);
    if (right.startsWith(u' ')) right.remove(0, 1);
    // A side that is empty or all blanks is refused, e.g. "Profile -" or "- 12/31/2020" both give
    // false.
    if (left.trimmed().isEmpty() || right.trimmed().isEmpty()) return false;
    profile = left;
    date = right;
    return true;
}

// Uses the same split as SplitProfileAndDate. "Paid Losses - gross" gives table "Paid Losses" and
// layer 2. The layer word is matched without case after trimming and numbered 1 to 5 in kLayers
// order.
bool SplitTableSpec(const QString& text, QString& table, int& layer) {
    table.clear();
    layer = 0;
    QString name, word;
    if (!SplitProfileAndDate(text, name, word)) return false;
    static const char* const kLayers[] = {"NET", "GROSS", "CEDED", "DIRECT", "ASSUMED"};
    for (int i = 0; i < 5; ++i)
        if (word.trimmed().compare(QLatin1String(kLayers[i]), Qt::CaseInsensitive) == 0) layer = i + 1;
    // An unknown layer word leaves layer 0 and table empty, as the cleared outputs above promise.
    if (layer == 0) return false;
    table = name;
    return true;
}

// Returns the index in kOperations: 0 add, 1 subtract, 2 multiply, 3 divide. Matching ignores case
// and surrounding blanks; -1 for any other word, which TableMath reports as an operation failure.
int ParseTableMathOperation(const QString& word) {
    static const char* const kOperations[] = {"ADD", "SUBTRACT", "MULTIPLY", "DIVIDE"};
    for (int i = 0; i < 4; ++i)
        if (word.trimmed().compare(QLatin1String(kOperations[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Months per period: "quarters" 3, "half years" 6, "years" 12, without case after trimming. Any
// other word gives 0, which the compress methods pass on unchanged.
int ParsePeriodWord(const QString& word) {
    const QString w = word.trimmed();
    if (w.compare(QLatin1String("Quarters"), Qt::CaseInsensitive) == 0) return 3;
    if (w.compare(QLatin1String("Half Years"), Qt::CaseInsensitive) == 0) return 6;
    if (w.compare(QLatin1String("Years"), Qt::CaseInsensitive) == 0) return 12;
    return 0;
}

// "/West Region" and "12/31/2020" give "West_Region_12_31_2020". One leading slash is dropped,
// then every slash and blank becomes an underscore.
QString ProfileFileName(const QString& displayName, const QString& dateText) {
    QString name = displayName + u'_' + dateText;
    if (name.startsWith(u'/')) name.remove(0, 1);
    name.replace(u'/', u'_').replace(u' ', u'_');
    return name;
}

// The evaluation date as the file names and Save Data To write it:
// mm/dd/yyyy, of a serial counted as the database counts it (day 0 is 30
// December 1899).
QString EvaluationDateText(double serial) {
    // A serial below 1 means no date and gives an empty text, so ProfileFileName then ends in a
    // bare underscore. A fraction is cut off: 2.5 gives 01/01/1900.
    if (serial < 1) return QString();
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(serial)).toString(QStringLiteral("MM/dd/yyyy"));
}

}  // namespace qs::app

using qs::app::ScriptingHost;
using qs::project::OperationResult;
using qs::project::Outcome;
using qs::project::ProjectOperations;

namespace {

// The application mode for the length of a call.
class ModeDuring {
public:
    // Reads the current mode (0 when the host has no getter) before setting the new one. The
    // destructor puts the remembered mode back, also on an exception. Either callback may be
    // empty, and then that half does nothing.
    ModeDuring(ScriptingHost& host, int mode) : m_host(host) {
        m_old = host.applicationMode ? host.applicationMode() : 0;
        if (host.setApplicationMode) host.setApplicationMode(mode);
    }
    ~ModeDuring() {
        if (m_host.setApplicationMode) m_host.setApplicationMode(m_old);
    }

private:
    ScriptingHost& m_host;
    int m_old = 0;
};

// Unlike ModeDuring, the mode set here stays after the call returns.
void SetMode(ScriptingHost& host, int mode) {
    if (host.setApplicationMode) host.setApplicationMode(mode);
}

}  // namespace

// Both modified flags are cleared so the document is closed as unchanged. With m_bAutoDelete set
// the close may free it, and every caller returns without touching doc again.
void CQuillstoneAutomationDoc::Discard(CProjectDoc* doc) {
    if (doc == nullptr) return;
    doc->SetModifiedFlag(FALSE);
    if (doc->GetProject()) doc->GetProject()->SetModifiedFlag(false);
    // Out of the navigator first, as a closed project goes: the navigator
    // stays for the projects still open.
    doc->Services().navigator.RemoveProject(doc);
    doc->m_bAutoDelete = TRUE;
    doc->OnCloseDocument();
}

// Null when the document has no project yet, and every caller checks for that.
CKDVVantor* CQuillstoneAutomationDoc::VantorOf(CProjectDoc& doc) const {
    return doc.GetProject() ? doc.GetProject()->GetCKDVVantor() : nullptr;
}

// An empty path asks the host for a new document, a path for that file. The result is either a
// document bound to the loaded manager or null, never a half-bound one.
CProjectDoc* CQuillstoneAutomationDoc::NewBoundDocument(const QString& path) {
    if (!m_manager) {
        LogLine(QStringLiteral("No database manager is loaded: call LoadDatabaseMangager first."));
        // Set here so the script's log records an error even though nothing was reported through
        // Report.
        gbLogFileContainsError = true;
        return nullptr;
    }
    // An empty openProjectDocument callback counts as a failed open.
    CProjectDoc* doc = m_host->openProjectDocument ? m_host->openProjectDocument(path) : nullptr;
    if (doc == nullptr) {
        // A file's caller says which file; a new document has no other report.
        if (path.isEmpty()) Report(QStringLiteral("A new project document could not be made."));
        return nullptr;
    }
    // The local copy of the shared manager pointer is what is handed to the document, so m_manager
    // itself is not passed by address.
    std::shared_ptr<IKDVDatabaseManager> shared = m_manager;
    if (doc->InitWithDatabaseManager(&shared) < 0) {
        // Read before Discard, since the document may be gone afterwards.
        const QString why = doc->DatabaseError();
        Discard(doc);
        Report(QStringLiteral("The project could not be bound to the database.") +
               (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return nullptr;
    }
    // The project's reports go to the script's log.
    if (m_host->logFilePath) doc->GetProject()->SetLogFileName(m_host->logFilePath());
    return doc;
}

void CQuillstoneAutomationDoc::AddToNavigator(CProjectDoc* doc) {
    // Mode 4 holds only while the host shows the project; the mode in force before is restored
    // when this returns.
    ModeDuring mode(*m_host, 4);
    if (m_host->showProjectInNavigator) m_host->showProjectInNavigator(doc);
}

CProjectDoc* CQuillstoneAutomationDoc::ScriptDocument(long handle, const char* method) {
    // An unknown handle is logged with the method name given, so the log tells which script call
    // used it.
    CProjectDoc* doc = FindProjectDoc(handle);
    if (doc == nullptr) LogUnknownHandle(handle, method);
    return doc;
}

// The result type is whatever work returns. On any exception unknownError is reported and a
// value-initialised result comes back: 0 for the long methods, FALSE for the BOOL ones.
template <class Work>
auto CQuillstoneAutomationDoc::Guarded(const QString& unknownError, Work work) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        Report(unknownError);
        return {};
    }
}

template <class Work>
BOOL CQuillstoneAutomationDoc::ProjectMethod(long handle, const char* method, const QString& unknownError, Work work) {
    // An unknown handle is logged; a document without a project returns FALSE with no report.
    // Either way the work never runs.
    CProjectDoc* doc = ScriptDocument(handle, method);
    if (doc == nullptr || doc->GetProject() == nullptr) return FALSE;
    return Guarded(unknownError, [&] {
        // A fresh ProjectOperations is built on the document for this one call.
        ProjectOperations operations(*doc);
        return work(*doc, operations) ? TRUE : FALSE;
    });
}

// ---------------------------------------------------------------- templates and profile data

bool CQuillstoneAutomationDoc::LoadUserObjects(CProjectDoc* doc, long templateId) {
    // Returns true also when there is no vantor or user-object store: only a failed LoadAllUdos
    // counts. On failure the document is already discarded, so the caller must return at once.
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVUdo* udo = vantor ? vantor->GetUdo() : nullptr;
    if (udo == nullptr || udo->LoadAllUdos()) return true;
    // A template without its user-defined tables is not the template: the
    // document goes, and the script is told why.
    const QString why = m_manager ? m_manager->LastError() : QString();
    Discard(doc);
    // The batchContinue callback runs before the report, the order every load failure in this file
    // keeps.
    if (m_host->batchContinue) m_host->batchContinue();
    Report(QStringLiteral("Template %1 could not be loaded.").arg(templateId) +
           (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    return false;
}

long CQuillstoneAutomationDoc::LoadTemplate(long templateId) {
    // Returns the new document's handle. It returns 0 for any failure (no manager, no template
    // object, failed load, failed user objects, exception) and -1 when the factor-set check stops
    // the batch.
    return Guarded(QStringLiteral("Unknown error while performing [Load Template] script"), [&]() -> long {
        // Recorded before anything can fail, so m_state holds the id even after a failed load.
        m_state.templateId = templateId;
        SetMode(*m_host, 3);
        // Reset at the start of each LoadTemplate; NewBoundDocument, called next, may set it again
        // when no manager is loaded.
        gbLogFileContainsError = false;
        CProjectDoc* doc = NewBoundDocument();
        if (doc == nullptr) return 0;
        CKDVVantor* vantor = VantorOf(*doc);
        CKDVTemplate* tmpl = vantor ? vantor->GetTemplate() : nullptr;
        if (tmpl == nullptr) {
            Discard(doc);
            return 0;
        }
        // The id must be set before Load, which reads the template of that id.
        tmpl->SetID(templateId);
        if (!tmpl->Load()) {
            // Nothing a script could name is left behind.
            const std::string why = tmpl->GetLastError();
            Discard(doc);
            if (m_host->batchContinue) m_host->batchContinue();
            Report(QStringLiteral("Template %1 could not be loaded.").arg(templateId) +
                   (why.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(why)));
            return 0;
        }
        // The title comes from the name the load just read; UpdateTitle below refreshes it once
        // the document is in the navigator.
        doc->SetTitle(QString::fromStdString(tmpl->GetName()));
        if (!LoadUserObjects(doc, templateId)) return 0;
        // Only a template whose data and user objects both loaded reaches the navigator; a later
        // factor-set stop is undone by Discard, which also takes it out again.
        AddToNavigator(doc);
        doc->UpdateTitle();
        if (!doc->CheckFactorSetChanges()) {
            // The user stopped the batch at a factor-set question: the
            // document goes (no script could name it) and the database
            // manager is told, so the run's later writes are refused.
            Discard(doc);
            if (m_manager) m_manager->SetBatchFlag(1);
            LogLine(QStringLiteral("Template %1: batch processing was stopped at its factor-set check.").arg(templateId));
            return -1;
        }
        return HandleOf(doc);
    });
}

long CQuillstoneAutomationDoc::ModifyTemplate(long templateId) {
    // Differs from LoadTemplate in several ways. It does not reset gbLogFileContainsError or set
    // the title from the template name. It calls PostInit, and it ignores the factor-set check's
    // result.
    return Guarded(QStringLiteral("Unknown error while performing [Modify Template] script"), [&]() -> long {
        m_state.templateId = templateId;
        SetMode(*m_host, 3);
        CProjectDoc* doc = NewBoundDocument();
        if (doc == nullptr) return 0;
        // A first refresh before the template id is set; the second one below sees the loaded id.
        doc->RefreshTemplateWriteAccess();
        CKDVVantor* vantor = VantorOf(*doc);
        CKDVTemplate* tmpl = vantor ? vantor->GetTemplate() : nullptr;
        if (tmpl == nullptr) {
            Discard(doc);
            return 0;
        }
        tmpl->SetID(templateId);
        if (!tmpl->Load()) {
            const std::string why = tmpl->GetLastError();
            Discard(doc);
            if (m_host->batchContinue) m_host->batchContinue();
            Report(QStringLiteral("Template %1 could not be loaded.").arg(templateId) +
                   (why.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(why)));
            return 0;
        }
        if (!LoadUserObjects(doc, templateId)) return 0;
        // The right on this template, now that its id is known (a group
        // may hold update on it alone).
        doc->RefreshTemplateWriteAccess();
        AddToNavigator(doc);
        // PostInit runs only after the project is in the navigator.
        doc->GetProject()->PostInit();
        doc->UpdateTitle();
        // The result is ignored: unlike LoadTemplate, a stop at this check still returns the
        // handle.
        doc->CheckFactorSetChanges();
        return HandleOf(doc);
    });
}

// Loads profile data into a document an earlier call made. The document stays open even when the
// load fails; it is renamed after the profile either way and the failure is reported. TRUE only
// when the date, the data and the group query all succeed.
BOOL CQuillstoneAutomationDoc::LoadQuery(long handle, const QString& profile, long structureId) {
    CProjectDoc* doc = ScriptDocument(handle, "LoadQuery");
    if (doc == nullptr) return FALSE;
    return Guarded(QStringLiteral("Unknown error while performing [Load Query] script"), [&] {
        SetMode(*m_host, 1);
        CKDVVantor* vantor = VantorOf(*doc);
        CKDVData* data = vantor ? vantor->GetData() : nullptr;
        if (data == nullptr) return FALSE;
        // Structure and profile must be set before the evaluation date is read or suggested, since
        // both belong to that profile's data.
        data->SetStructID(structureId);
        data->SetProfile(profile.toStdString());
        const QString display = QString::fromStdString(data->GetProfileDisplayName());
        // Without a date the query is the profile's latest evaluation. A
        // latest date that could not be read is the database's failure, not
        // a profile without data.
        double date = data->GetEvalDate();
        bool loaded = true;
        // A date below 1 is no date: the suggested latest date is used, and only a suggestion
        // failure with an error text stops the load.
        if (date < 1) {
            if (data->SuggestEvalDateWhenNotAvailable(date)) data->SetEvalDate(date);
            else if (!data->GetLastError().empty()) loaded = false;
        }
        // Short-circuits, so Load is not called when the date lookup already failed.
        loaded = loaded && data->Load();
        // The data is writable only as far as the group query says: a query
        // that could not be read leaves the load unfinished.
        QString groupQueryError;
        // The group query is asked only after a successful load, so its error can be told apart
        // from the data's.
        if (loaded && !doc->RefreshGroupQueryFlag(profile)) {
            loaded = false;
            groupQueryError = m_manager ? m_manager->LastError() : QString();
        }
        // The file name first: setting it names the document after it, and
        // the title must then say the profile and evaluation date instead.
        const QString name = qs::app::ProfileFileName(display, qs::app::EvaluationDateText(data->GetEvalDate())) +
                             QStringLiteral(".qs5");
        // For display "West Region" and date 12/31/2020 the path is "West_Region_12_31_2020.qs5";
        // with no date it is "West_Region_.qs5".
        doc->SetPathName(name, FALSE);
        if (loaded) {
            doc->UpdateTitle();
            // Cleared by the first successful query only; a failed query leaves it as it was.
            if (m_bFirstQuery) m_bFirstQuery = 0;
            // Freshly loaded data counts as unchanged in both the document and its project.
            doc->SetModifiedFlag(FALSE);
            doc->GetProject()->SetModifiedFlag(false);
        } else {
            const QString why =
                groupQueryError.isEmpty() ? QString::fromStdString(data->GetLastError()) : groupQueryError;
            Report(QStringLiteral("The data of profile [%1] could not be loaded.").arg(display) +
                   (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        }
        // Set again after the load, so the mode is 1 when the call returns.
        SetMode(*m_host, 1);
        return loaded ? TRUE : FALSE;
    });
}

// Makes a new document and loads structure structureId as its template, then the profile's data
// into it. Any failure discards the document and returns 0; otherwise the handle. There is no
// Guarded here, so an exception goes on to the caller.
long CQuillstoneAutomationDoc::LoadDataObjectsIntoProjectDocument(const QString& profile, long structureId) {
    CProjectDoc* doc = NewBoundDocument();
    if (doc == nullptr) return 0;
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    CKDVTemplate* tmpl = vantor ? vantor->GetTemplate() : nullptr;
    bool loaded = false;
    std::string why;
    if (data != nullptr && tmpl != nullptr) {
        // The data fits only the structure it was stored with.
        tmpl->SetID(structureId);
        loaded = tmpl->Load();
        if (!loaded) why = tmpl->GetLastError();
        data->SetStructID(structureId);
        data->SetProfile(profile.toStdString());
        double date = data->GetEvalDate();
        // The date is only looked up once the structure loaded, since a failed template already
        // decides the outcome.
        if (loaded && date < 1) {
            if (data->SuggestEvalDateWhenNotAvailable(date)) data->SetEvalDate(date);
            else if (!data->GetLastError().empty()) loaded = false;
        }
        loaded = loaded && data->Load();
        // The template's error, when there is one, is kept ahead of the data's.
        if (!loaded && why.empty()) why = data->GetLastError();
    }
    if (!loaded) {
        Discard(doc);
        // Reports the profile argument as given, not its display name as LoadQuery does.
        Report(QStringLiteral("The data of profile [%1] could not be loaded.").arg(profile) +
               (why.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(why)));
        return 0;
    }
    AddToNavigator(doc);
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::OpenQuillstoneFileForImport(const QString& path) {
    long result = 0;
    // A missing file is caught before NewBoundDocument, so it gets its own message and no document
    // is made.
    if (!QFileInfo::exists(path)) {
        Report(QStringLiteral("Unknown error while performing [Quillstone File Import]") + QStringLiteral("\n") +
               QStringLiteral("The file %1 does not exist.").arg(path));
    } else if (CProjectDoc* doc = NewBoundDocument(path)) {
        AddToNavigator(doc);
        result = HandleOf(doc);
    } else {
        if (m_host->batchContinue) m_host->batchContinue();
        Report(QStringLiteral("Unknown error while performing [Quillstone File Import]") + QStringLiteral("\n") +
               QStringLiteral("The file %1 could not be opened.").arg(path));
    }
    // Mode 6 is set on every path, success or failure, after the work.
    SetMode(*m_host, 6);
    return result;
}

long CQuillstoneAutomationDoc::OpenQuillstoneFileAsTemplate(const QString& path) {
    // Mode 2 is set first, so even a missing file leaves the host in that mode.
    SetMode(*m_host, 2);
    if (!QFileInfo::exists(path)) {
        Report(QStringLiteral("The file %1 does not exist.").arg(path));
        return 0;
    }
    CProjectDoc* doc = NewBoundDocument(path);
    if (doc == nullptr) {
        if (m_host->batchContinue) m_host->batchContinue();
        Report(QStringLiteral("The file %1 could not be opened.").arg(path));
        return 0;
    }
    // Views are refreshed before the document enters the navigator and gets its caption.
    doc->UpdateAllViews(nullptr);
    AddToNavigator(doc);
    if (m_host->setNavigatorCaption)
        m_host->setNavigatorCaption(QStringLiteral("Navigator : Template - ") + doc->GetTitle());
    CProject* project = doc->GetProject();
    // A template keeps no references to the file's factor libraries and sets.
    project->SetFSList({}, {}, {});
    // The user objects are loaded without checking the result, unlike LoadUserObjects, so a
    // failure here does not stop the template.
    if (CKDVVantor* vantor = VantorOf(*doc); vantor && vantor->GetUdo()) vantor->GetUdo()->LoadAllUdos();
    project->PostInit();
    doc->UpdateTitle();
    doc->CheckFactorSetChanges();
    // Marked modified in both places, so the opened file counts as an unsaved template.
    project->SetModifiedFlag(true);
    doc->SetModifiedFlag(TRUE);
    return HandleOf(doc);
}

long CQuillstoneAutomationDoc::CreateQuillstoneTemplate() {
    // A new template has no id yet, so the recorded id is reset to 0 before anything can fail.
    m_state.templateId = 0;
    SetMode(*m_host, 2);
    // Switched off before the visibility check, so even a refused call leaves it off;
    // CloseProjectDocument switches it back on when the last project closes.
    if (m_host->setInteractive) m_host->setInteractive(false);
    // The template's structure comes from the file-properties sheet: a
    // person must be there to fill it in.
    if (!MainWindowVisible()) {
        Report(
            QStringLiteral("A new template needs its properties from a person: show the window first "
                           "(ShowServerWindow)."));
        return 0;
    }
    CProjectDoc* doc = NewBoundDocument();
    if (doc == nullptr) return 0;
    // A failed properties sheet discards the document with no report of its own; only
    // batchContinue runs.
    if (!doc->CreateProjectFile(QStringLiteral(" - Template Properties"))) {
        Discard(doc);
        if (m_host->batchContinue) m_host->batchContinue();
        return 0;
    }
    AddToNavigator(doc);
    CProject* project = doc->GetProject();
    if (CKDVVantor* vantor = VantorOf(*doc); vantor && vantor->GetUdo()) vantor->GetUdo()->LoadAllUdos();
    project->PostInit();
    doc->ReloadGraphs();
    project->SetModifiedFlag(true);
    doc->SetModifiedFlag(TRUE);
    doc->UpdateTitle();
    // Print titles are set last, after PostInit and the title update.
    project->SetQSEEPrintTitles();
    return HandleOf(doc);
}

// Changes only the template object in memory. It gets a fresh key drawn from TEMPLATE_TBL, the
// logged-in user's id, and name and description prefixed "DUPLICATE - ", e.g. "Base" becomes
// "DUPLICATE - Base". No save call follows here.
BOOL CQuillstoneAutomationDoc::DuplicateTemplateInMemory(long handle) {
    CProjectDoc* doc = ScriptDocument(handle, "DuplicateTemplateInMemory");
    if (doc == nullptr) return FALSE;
    SetMode(*m_host, 2);
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVTemplate* tmpl = vantor ? vantor->GetTemplate() : nullptr;
    if (tmpl == nullptr || !m_manager) return FALSE;
    // Used only when NextId returns true; on false the template keeps its old id and names.
    std::int32_t key = 0;
    if (!m_manager->NextId(QStringLiteral("TEMPLATE_TBL"), key)) {
        Report(QStringLiteral("No new template key could be drawn.\n") + m_manager->LastError());
        return FALSE;
    }
    tmpl->SetID(key);
    tmpl->SetUserID(m_manager->Login().userId);
    tmpl->SetName(QStringLiteral("DUPLICATE - %1").arg(QString::fromStdString(tmpl->GetName())).toStdString());
    tmpl->SetDescription(
        QStringLiteral("DUPLICATE - %1").arg(QString::fromStdString(tmpl->GetDescription())).toStdString());
    return TRUE;
}

// ---------------------------------------------------------------- project documents

BOOL CQuillstoneAutomationDoc::StoreDataObjectsIntoProjectDocument(long handle, const QString& profile) {
    // An unknown handle and a cancelled batch both return FALSE before the data is touched.
    CProjectDoc* doc = ScriptDocument(handle, "StoreDataObjectsIntoProjectDocument");
    if (doc == nullptr) return FALSE;
    if (BatchCancelled("StoreDataObjectsIntoProjectDocument")) return FALSE;
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    if (data == nullptr) return FALSE;
    // A refused store leaves the data under the profile it had.
    data->SaveProperties();
    data->SetProfile(profile.toStdString());
    // Only a failed SaveAs reaches the restore below; a success keeps the new profile on the data.
    if (data->SaveAs(true)) return TRUE;
    data->RestoreProperties();
    Report(QStringLiteral("Failure to insert data to the database\n") + QString::fromStdString(data->GetLastError()));
    return FALSE;
}

BOOL CQuillstoneAutomationDoc::SaveData(long handle) {
    // An unknown document saved nothing: that is no success.
    return ProjectMethod(handle, "SaveData", QStringLiteral("Unknown error while performing [Save Data] script"),
                         [&](CProjectDoc& doc, ProjectOperations& operations) {
                             // Checked inside the guarded work, so it runs only for a known
                             // document with a project.
                             if (BatchCancelled("SaveData")) return false;
                             const OperationResult result = operations.SaveData();
                             // Told as the document tells it: box while visible, the project's log line.
                             if (result.outcome == Outcome::Failed) doc.ReportMessage(result.text);
                             return result.Succeeded();
                         });
}

BOOL CQuillstoneAutomationDoc::SaveDataTo(long handle, const QString& profileAndDate, BOOL& flag) {
    // Cleared first, so every early FALSE return (unknown handle, cancelled batch, bad text)
    // leaves flag FALSE.
    flag = FALSE;
    return ProjectMethod(handle, "SaveDataTo", QStringLiteral("Error while Saving Data To"),
                         [&](CProjectDoc&, ProjectOperations& operations) {
                             if (BatchCancelled("SaveDataTo")) return false;
                             QString profile, date;
                             // profileAndDate must be "profile - date", e.g. "West Region -
                             // 12/31/2020"; text without a dash is reported and refused.
                             if (!qs::app::SplitProfileAndDate(profileAndDate, profile, date)) {
                                 Report(QStringLiteral("Error while Saving Data To") + QStringLiteral("\n") +
                                        QStringLiteral("\"%1\" is not of the form \"profile - date\".")
                                            .arg(profileAndDate));
                                 return false;
                             }
                             bool refused = false;
                             const OperationResult result = operations.SaveDataTo(profile, date, refused);
                             // flag follows the operation's refused output whether or not the save
                             // succeeded.
                             flag = refused ? TRUE : FALSE;
                             if (!result.Succeeded()) Report(result.text);
                             return result.Succeeded();
                         });
}

// Like StoreDataObjectsIntoProjectDocument, but the evaluation date is set too. Both changes sit
// between the same SaveProperties and RestoreProperties pair.
BOOL CQuillstoneAutomationDoc::SaveRollupDataAs(long handle, const QString& profile, double evaluationDate) {
    CProjectDoc* doc = ScriptDocument(handle, "SaveRollupDataAs");
    if (doc == nullptr) return FALSE;
    if (BatchCancelled("SaveRollupDataAs")) return FALSE;
    CKDVVantor* vantor = VantorOf(*doc);
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    if (data == nullptr) return FALSE;
    data->SaveProperties();
    data->SetEvalDate(evaluationDate);
    data->SetProfile(profile.toStdString());
    if (data->SaveAs(true)) return TRUE;
    data->RestoreProperties();
    Report(QStringLiteral("Failure to insert data to the database\n") + QString::fromStdString(data->GetLastError()));
    return FALSE;
}

BOOL CQuillstoneAutomationDoc::AddProjectDocumentToProjectDocument(long target, long source) {
    // The source is checked first and logged as unknown on its own; the target goes through
    // ProjectMethod's checks.
    CProjectDoc* from = FindProjectDoc(source);
    if (from == nullptr || from->GetProject() == nullptr) {
        LogUnknownHandle(source, "AddProjectDocumentToProjectDocument");
        return FALSE;
    }
    return ProjectMethod(target, "AddProjectDocumentToProjectDocument",
                         QStringLiteral("Script [Add Project Document] Failed"),
                         [&](CProjectDoc& to, ProjectOperations& operations) {
                             // Adding a document to itself is refused before any combining starts.
                             if (&to == from) {
                                 Report(QStringLiteral("Script [Add Project Document] Failed") + QStringLiteral("\n") +
                                        QStringLiteral("A project document cannot be added to itself (handle %1).")
                                            .arg(target));
                                 return false;
                             }
                             // The source project is combined into the target with OP_ADD; the
                             // source document stays open.
                             if (!operations.CombineProject(*from->GetProject(), OP_ADD).Succeeded()) {
                                 Report(QStringLiteral("Script [Add Project Document] Failed"));
                                 return false;
                             }
                             return true;
                         });
}

BOOL CQuillstoneAutomationDoc::CloseProjectDocument(long handle) {
    CProjectDoc* doc = ScriptDocument(handle, "CloseProjectDocument");
    if (doc == nullptr) return FALSE;
    // Refused while a box is open, before any flag is cleared.
    if (RefusedUnderOpenBox("CloseProjectDocument")) return FALSE;
    // Refused as File > Close refuses, before its changes are dropped, when
    // an exhibit of the project is out in the tail-factor program; another
    // project closes as usual.
    if (const std::optional<QString> refusal = doc->TailProgramRefusal()) {
        LogLine(QStringLiteral("[CloseProjectDocument] Refused: %1").arg(refusal->simplified()));
        return FALSE;
    }
    // Both modified flags are cleared so the close drops the project's changes.
    if (doc->GetProject()) doc->GetProject()->SetModifiedFlag(false);
    doc->SetModifiedFlag(FALSE);
    doc->OnFileClose();
    // Success is judged by whether the handle still resolves after OnFileClose, not by any return
    // value.
    const bool closed = FindProjectDoc(handle) == nullptr;
    CDocTemplate* tmpl = m_host->projectTemplate ? m_host->projectTemplate() : nullptr;
    // When no project document is left, the host is switched back to interactive, undoing the
    // setInteractive(false) of CreateQuillstoneTemplate.
    if (tmpl != nullptr && tmpl->Documents().empty() && m_host->setInteractive) m_host->setInteractive(true);
    return closed ? TRUE : FALSE;
}

BOOL CQuillstoneAutomationDoc::ShowDataWindow(long handle, long objectId, short layer, BOOL open) {
    CProjectDoc* doc = ScriptDocument(handle, "ShowDataWindow");
    if (doc == nullptr) return FALSE;
    if (!open) return FALSE;
    QSID id = static_cast<QSID>(objectId);
    SetIDLayer(id, 0);
    // The flag is true only for the OpenObjectView call and is cleared straight after it.
    doc->m_bShowDataWindowTask = true;
    CFrameWnd* frame = doc->OpenObjectView(id, static_cast<unsigned short>(layer));
    doc->m_bShowDataWindowTask = false;
    // Views and the navigator are refreshed whether or not a window opened.
    doc->UpdateAllViews(nullptr, 2);
    if (m_host->refreshNavigator) m_host->refreshNavigator();
    if (frame == nullptr)
        Report(QStringLiteral("[ShowDataWindow] The object %1 has no window on layer %2 (the layers: 1 Net, 2 Gross, "
                              "3 Ceded, 4 Direct, 5 Assumed).")
                   .arg(objectId)
                   .arg(layer));
    return frame != nullptr ? TRUE : FALSE;
}

// ---------------------------------------------------------------- periods and compression

template <class Operation>
bool CQuillstoneAutomationDoc::RunOperation(CProjectDoc& doc, const QString& refusal, const ScriptWords& words,
                                            Operation operation) {
    // A non-empty refusal stops before the operation runs and before any progress text. Each
    // non-empty word in words replaces the operation's own text for that case; an empty word lets
    // result.text through.
    if (!refusal.isEmpty()) {
        Report(words.refused.isEmpty() ? refusal : words.refused);
        return false;
    }
    // Progress starts only when a begin word is given; the done word is shown only on success.
    if (!words.begin.isEmpty()) doc.BeginStatusProgress(words.begin);
    const OperationResult result = operation();
    // A Refused outcome is reported with the refused word; when that is empty, the operation's own
    // text is used.
    if (result.outcome == Outcome::Refused) Report(words.refused.isEmpty() ? result.text : words.refused);
    else if (result.outcome == Outcome::Failed) Report(words.failed.isEmpty() ? result.text : words.failed);
    else if (!words.done.isEmpty()) doc.StepStatusProgress(words.done);
    return result.Succeeded();
}

BOOL CQuillstoneAutomationDoc::AppendNewEvaluation(long handle, BOOL growRows, BOOL growColumns, BOOL clearSelected) {
    return ProjectMethod(
        handle, "AppendNewEvaluation", QStringLiteral("Unknown error while performing [Append New Evaluation] script"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            // No refusal is checked in advance: the operation itself decides.
            return RunOperation(doc, QString(),
                                {QStringLiteral("Appending new evaluation."),
                                 QStringLiteral("New evaluation successfuly added."),
                                 QStringLiteral("script [Append New Evaluation] Failed"), QString()},
                                [&] { return operations.AppendNewEvaluation(growRows, growColumns, clearSelected); });
        });
}

BOOL CQuillstoneAutomationDoc::RemoveLastEvaluation(long handle) {
    return ProjectMethod(
        handle, "RemoveLastEvaluation", QStringLiteral("Unknown error while performing [Remove Last Evaluation] script"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            // The refusal is asked of the operations before anything changes; an empty text lets
            // the removal run.
            return RunOperation(doc, operations.RemoveLastEvaluationsRefusal(),
                                {QStringLiteral("Removing last evaluation period."),
                                 QStringLiteral("Evaluation period deleted."),
                                 QStringLiteral("scipt [Remove Last Evaluation] Failed"), QString()},
                                [&] { return operations.RemoveLastEvaluations(1); });
        });
}

BOOL CQuillstoneAutomationDoc::AppendOldestExposurePeriod(long handle) {
    return ProjectMethod(
        handle, "AppendOldestExposurePeriod", QStringLiteral("Script [Append Oldest Exposure Period] Failed"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            // No begin word, so no progress is started; only the done word is shown on success.
            return RunOperation(doc, QString(),
                                {QString(), QStringLiteral("Script [ Append Oldest Exposure Period] successfully completed."),
                                 QStringLiteral("Script [Append Oldest Exposure Period] Failed"), QString()},
                                [&] { return operations.AppendOldestExposurePeriod(); });
        });
}

BOOL CQuillstoneAutomationDoc::RemoveOldestExposurePeriod(long handle) {
    return ProjectMethod(
        handle, "RemoveOldestExposurePeriod",
        QStringLiteral("Unknown error while performing [Remove Oldest Exposure Period] script"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            return RunOperation(doc, operations.RemoveOldestExposurePeriodsRefusal(),
                                {QStringLiteral("Deleting oldest exposure period."), QStringLiteral("Exposure period deleted."),
                                 QStringLiteral("scipt [Remove Oldest Exposure Period] Failed"), QString()},
                                [&] { return operations.RemoveOldestExposurePeriods(1); });
        });
}

BOOL CQuillstoneAutomationDoc::AppendAllPriorExposurePeriod(long handle) {
    return ProjectMethod(
        handle, "AppendAllPriorExposurePeriod",
        QStringLiteral("Unknown error while performing [Append AllPrior Exposure Period] script"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            // The refused word replaces the document's text when the project already has a prior
            // row.
            return RunOperation(
                doc, QString(),
                {QString(), QString(), QStringLiteral("Script [Append AllPrior Exposure Period] Failed"),
                 QStringLiteral("Prior row already exits. [Append AllPrior Exposure Period] script cannot be applied.")},
                [&] { return operations.AppendPriorExposurePeriod(); });
        });
}

BOOL CQuillstoneAutomationDoc::RemoveAllPriorExposurePeriod(long handle) {
    return ProjectMethod(
        handle, "RemoveAllPriorExposurePeriod",
        QStringLiteral("Unknown error while performing [Remove AllPrior Exposure Period] script"),
        [&](CProjectDoc& doc, ProjectOperations& operations) {
            // Without a prior row the script says so in its own words; a
            // project of nothing but the prior row is refused in the document's.
            const QString none =
                doc.GetProject()->GetIncludesPrior()
                    ? QString()
                    : QStringLiteral(
                          "Prior row does not exist. [Remove AllPrior Exposure Period] script cannot be applied.");
            // none is empty when the prior row exists, so a refusal then reports the document's
            // own text.
            return RunOperation(doc, QString(),
                                {QString(), QStringLiteral("All Prior Exposure period deleted."),
                                 QStringLiteral("Script [Remove AllPrior Exposure Period] Failed"), none},
                                [&] { return operations.RemovePriorExposurePeriod(); });
        });
}

BOOL CQuillstoneAutomationDoc::CompressRows(long handle, const QString& period) {
    return ProjectMethod(handle, "CompressRows",
                         QStringLiteral("Unknown error while performing [Compress Rows] script"),
                         [&](CProjectDoc&, ProjectOperations& operations) {
                             const QString invalid =
                                 QStringLiteral("Project does not have valid structure for [Compress Rows] script");
                             // An unknown period word reaches the operation as 0.
                             const OperationResult result =
                                 operations.CompressRows(qs::app::ParsePeriodWord(period));
                             // Both outcomes are reported.
                             if (result.Succeeded()) Report(QStringLiteral("Rows compressed successfully."));
                             else if (result.outcome == Outcome::Refused || result.status != 1) Report(invalid);
                             else Report(QStringLiteral("Script [Compress Rows] Failed"));
                             return result.Succeeded();
                         });
}

BOOL CQuillstoneAutomationDoc::CompressColumns(long handle, const QString& period) {
    return ProjectMethod(handle, "CompressColumns",
                         QStringLiteral("Unknown error while performing [Compress Columns] script"),
                         [&](CProjectDoc&, ProjectOperations& operations) {
                             // false is passed as the second argument on every call from a script.
                             const OperationResult result =
                                 operations.CompressColumns(qs::app::ParsePeriodWord(period), false);
                             // Success is reported as well; a failure other than a refusal reports
                             // the operation's own text.
                             if (result.outcome == Outcome::Refused)
                                 Report(QStringLiteral(
                                     "Project does not have valid structure for [Compress Columns] script"));
                             else
                                 Report(result.Succeeded() ? QStringLiteral("Columns Compressed.") : result.text);
                             return result.Succeeded();
                         });
}

BOOL CQuillstoneAutomationDoc::RedimProjectDocument(long handle, short s1, short s2, short s3, short s4, short s5,
                                                    short s6, short s7, short s8) {
    // Period lengths are months: 1, 3, 6 or 12; any other value fails the check below.
    auto length = [](short months) -> bool { return months == 1 || months == 3 || months == 6 || months == 12; };
    // The eighth value is the all-prior-row flag that follows the seven
    // structure values wherever a script names a structure.
    return ProjectMethod(
        handle, "RedimProjectDocument", QStringLiteral("Script [Redim Project] Failed"),
        [&](CProjectDoc&, ProjectOperations& operations) {
            // Exposure and development counts must be positive and both lengths valid. E.g. (10,
            // 12, 2010, 1, 10, 12, 12) passes, while a length of 4 or a count of 0 is reported
            // with all seven values.
            if (s1 <= 0 || s5 <= 0 || !length(s2) || !length(s6)) {
                Report(QStringLiteral("Script [Redim Project] Failed\nThe structure %1, %2, %3, %4, %5, %6, %7 is not "
                                      "valid.")
                           .arg(s1)
                           .arg(s2)
                           .arg(s3)
                           .arg(s4)
                           .arg(s5)
                           .arg(s6)
                           .arg(s7));
                return false;
            }
            // Values are cast only after the check; s8 becomes a bool, any non-zero value meaning
            // true.
            const OperationResult result = operations.Redimension(
                static_cast<std::uint16_t>(s1), static_cast<PRDLENGTH>(s2), static_cast<std::uint16_t>(s3),
                static_cast<std::uint16_t>(s4), static_cast<std::uint16_t>(s5), static_cast<PRDLENGTH>(s6),
                static_cast<std::uint16_t>(s7), s8 != 0);
            if (!result.Succeeded()) {
                Report(QStringLiteral("Script [Redim Project] Failed"));
                return false;
            }
            return true;
        });
}

// ---------------------------------------------------------------- table math

namespace {
// The id (with its layer) of "table - LAYER"; false when either part is unknown.
bool TableId(const CProject& project, const QString& spec, QSID& id) {
    // The name is tried first by GetIDFromName and then by the short-or-long-name lookup; non-zero
    // means not found, so only when both fail is the spec unknown.
    QString name;
    int layer = 0;
    if (!qs::app::SplitTableSpec(spec, name, layer)) return false;
    if (project.GetIDFromName(name.toStdString(), id) != 0 &&
        project.GetQSIDForTableMathFromEitherShortNameOrLongName(name.toStdString(), id) != 0)
        return false;
    // The layer from the spec, 1 to 5, is put into the id that the lookups returned.
    SetIDLayer(id, static_cast<unsigned short>(layer));
    return true;
}
}  // namespace

BOOL CQuillstoneAutomationDoc::TableMath(long handle, const char* method, const QString& failure, const QString& table,
                                         const QString& operation, const QString* operand, double value) {
    // Shared by both table-math methods: operand null means a value operation, otherwise a table
    // operation with the value ignored.
    return ProjectMethod(handle, method, failure, [&](CProjectDoc& doc, ProjectOperations& operations) {
        const int op = qs::app::ParseTableMathOperation(operation);
        if (op < 0) {
            // The text is appended directly to failure, e.g. "Error while performing Table Math
            // with value- failed while verifying the type of operation.".
            Report(failure + QStringLiteral("- failed while verifying the type of operation."));
            return false;
        }
        QSID id = 0, operandId = 0;
        const bool tableKnown = TableId(*doc.GetProject(), table, id);
        if (!tableKnown || (operand != nullptr && !TableId(*doc.GetProject(), *operand, operandId))) {
            // Names the spec that failed: the target table when its lookup failed, otherwise the
            // operand.
            Report(failure + QStringLiteral("\nThe table \"%1\" is not known.").arg(tableKnown ? *operand : table));
            return false;
        }
        // One target id and at most one operand id; a table operation passes 0 as the value.
        const QSIDArray operands = operand != nullptr ? QSIDArray{operandId} : QSIDArray{};
        if (!operations.TableMath({id}, op, operands, operand != nullptr ? 0 : value).Succeeded()) {
            Report(failure);
            return false;
        }
        return true;
    });
}

BOOL CQuillstoneAutomationDoc::TableMathWithValue(long handle, const QString& table, const QString& operation,
                                                  double value) {
    // Value form: no operand table, value used as given.
    return TableMath(handle, "TableMathWithValue", QStringLiteral("Error while performing Table Math with value"),
                     table, operation, nullptr, value);
}

BOOL CQuillstoneAutomationDoc::TableMathWithTable(long handle, const QString& table, const QString& operation,
                                                  const QString& operand) {
    // Table form: the operand spec is passed by address and the value is 0.
    return TableMath(handle, "TableMathWithTable", QStringLiteral("Error while performing TableMathWithTable"), table,
                     operation, &operand, 0);
}
