// Small services of the project document: its path and title, the close
// question, user-defined objects and the database's graph records, and the
// field names page setups offer.
#include <QFileInfo>

#include "CCmdUI.h"
#include "NavigatorLink.h"
#include "CDocTemplate.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "DatabaseManager.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "DocumentServices.h"
#include "StatusSink.h"


namespace {

// An id is a graph when it is at or above kGraphFlag or its DO type is 8; the flagged form goes
// through DelGraphIDOf before its index or layer is read.
bool IsGraph(QSID id) { return id >= kGraphFlag || GetIDDOType(id) == 8; }

// A record of the database's graph store: the graph's id in layer 1.
long GraphRecordId(QSID id) {
    // The graph flag is stripped first so the record id is the plain object id; the layer is then
    // forced to 1 whatever layer the object was shown in.
    QSID record = DelGraphIDOf(id);
    SetIDLayer(record, 1);
    return record;
}

}  // namespace
// ---------------------------------------------------------------- path and title

void CProjectDoc::SetPathName(const QString& path, BOOL bAddToMRU) {
    // The project names its file by the full long name: there are no short
    // names here.
    if (m_pProject != nullptr && !path.isEmpty()) m_pProject->SetFileName(QFileInfo(path).absoluteFilePath().toStdString());
    // The base call comes after the project has its absolute file name; an empty path leaves the
    // project's name unchanged.
    CDocument::SetPathName(path, bAddToMRU);
    // The title is derived after the base call, so the document ends with TitleOfPath's form of
    // the name; SetTitle runs only when that differs.
    if (const QString title = TitleOfPath(path); title != GetTitle()) SetTitle(title);
}

QString CProjectDoc::TitleOfPath(const QString& path) const {
    const QString title = QFileInfo(path).fileName();
    if (Services().settings.Current().showExtension != 0) return title;
    QString extension;
    if (m_pDocTemplate) m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
    if (extension.isEmpty()) extension = QStringLiteral(".qs5");
    if (title.size() < 4) return title;
    // Only the first three of the last four characters are matched, case-insensitively, against
    // the extension's first three: with .qs5, Plan.QS5 matches and so does Plan.qs4.
    if (title.right(4).left(3).compare(extension.left(3), Qt::CaseInsensitive) != 0) return title;
    // The cut is at the first dot, not the last: a.b.qs5 becomes a, and a name starting with a dot
    // is kept whole.
    const int dot = int(title.indexOf(QLatin1Char('.')));
    return dot > 0 ? title.left(dot) : title;
}

CProjectDoc* CProjectDoc::OpenProjectOfSameName(CDocTemplate* projects, const QString& path, const CProjectDoc* except) {
    if (projects == nullptr || path.isEmpty()) return nullptr;
    const QString full = QFileInfo(path).absoluteFilePath();
    for (CDocument* doc : projects->Documents()) {
        auto* other = dynamic_cast<CProjectDoc*>(doc);
        if (other == nullptr || other == except) continue;
        // A document open on this very file is the same file, not a clash of names, so it is
        // passed over.
        if (!other->GetPathName().isEmpty() && QFileInfo(other->GetPathName()).absoluteFilePath() == full) continue;
        // The title is derived through the other document's TitleOfPath, so its template's
        // extension decides whether the extension is cut.
        if (other->GetTitle().compare(other->TitleOfPath(path), Qt::CaseInsensitive) == 0) return other;
    }
    return nullptr;
}

// ---------------------------------------------------------------- duplicate names on load

void CProjectDoc::CheckDuplicateTableNames(const QString& fileName) {
    if (m_pProject == nullptr) return;
    // Older files could hold user tables whose names clash within their
    // category; they are listed for the user to rename.
    QSStringArray names;
    // All four starting ids report into one list, so names collects clashes from every category
    // before anything is written.
    for (QSID first : {1001, 5001, 6001, 7001}) m_pProject->ReportDuplicateNamesForOldQsUserDefined(first, names);
    if (names.empty()) return;
    qs::fw::StatusSink& status = Status();
    const auto write = [&status](const QString& text) { status.WriteStatusLine(text); };
    const bool visible = Services().ui.StatusWindowVisible();
    // The explanation heads the status window only when this call opened it; when it was already
    // showing, this file's list goes below what it holds.
    if (!visible && Services().ui.OpenStatusWindow(QStringLiteral("Checking for Duplicate Names while loading files"))) {
        write(QStringLiteral("\nQuillstone requires that all table names be unique  "));
        write(QStringLiteral("within their input, exhibit, method, or report category."));
        write(QStringLiteral("The following user defined tables were found to have names"));
        write(QStringLiteral("that already exist. Please edit the names of these objects.\n\n\n"));
    }
    // Each file's clashes sit under its upper-cased name, so several files loaded in a row stay
    // apart.
    write(fileName.toUpper());
    for (const std::string& name : names) write(QString::fromStdString(name));
}

BOOL CProjectDoc::SaveModified() {
    if (!IsModified()) return TRUE;
    if (m_pProject != nullptr && m_pProject->Mode() == RM_DATABASE) {
        // A database project has no file: its numbers go back to their
        // profile and its structure to its template, each with its own
        // question, never into a file beside the program.
        int state = 0;
        BOOL dataChanged = FALSE;
        // If the modified state cannot be read, the document closes without any question.
        if (!GetModifiedStateEx(state, dataChanged)) return TRUE;
        CKDVData* data = DatabaseData();
        const bool profileLoaded = data != nullptr && !data->GetProfile().empty();
        // A nonzero answer from PromptSaveProfileData means Cancel or a save that did not succeed,
        // and keeps the document open.
        if (dataChanged && profileLoaded && PromptSaveProfileData() != 0) return FALSE;
        // The template is saved from a template's task only: a profile's
        // quarter-end grows its data, not the template every profile shares.
        const int mode = Services().program.ApplicationMode();
        // When bit 1 of state is set, the template question comes only with no profile loaded and
        // in modes 2 and 3.
        if ((state & 1) != 0 && !profileLoaded && mode >= 2 && mode <= 3 && PromptSaveTemplate() != 0) return FALSE;
        return TRUE;
    }
    QString name = GetPathName();
    if (name.isEmpty()) name = GetTitle();
    if (name.isEmpty()) name = QStringLiteral("Untitled");
    switch (AfxMessageBox(QStringLiteral("Save changes to %1?").arg(name), MB_YESNOCANCEL)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

// ---------------------------------------------------------------- user-defined objects and graph records

void CProjectDoc::CheckUserDefinedObject(BOOL& flag) const {
    // flag is in and out: graphs always get it from their index (above 500 is TRUE); other ids
    // only have it cleared, when their DO type is not 2, 4 or 6.
    const QSID id = DelGraphIDOf(m_nCurrentObjectId);
    if (IsGraph(m_nCurrentObjectId)) {
        flag = GetIDIndex(id) > 500 ? TRUE : FALSE;
        return;
    }
    const int kind = GetIDDOType(id);
    if (kind != 2 && kind != 4 && kind != 6) flag = FALSE;
}

// Starting from TRUE makes non-graph objects of DO type 2, 4 or 6 count; a graph with index 501
// counts, one with 500 does not.
bool CProjectDoc::IsUserDefinedObject() {
    BOOL flag = TRUE;
    CheckUserDefinedObject(flag);
    return flag == TRUE;
}

CKDVGraph* CProjectDoc::GetGraphStore() const {
    CKDVVantor* vantor = m_pProject ? m_pProject->GetCKDVVantor() : nullptr;
    return vantor ? vantor->GetGraph() : nullptr;
}

int CProjectDoc::ReloadGraphs() {
    if (m_pProject == nullptr) return 0;
    // Cleanup runs even when no graph store is found afterwards.
    m_pProject->CleanUpUdoGraphs();
    CKDVGraph* store = GetGraphStore();
    // No store returns 0, which OnRefreshUserGraphs takes as no error.
    if (store == nullptr) return 0;
    const int result = store->Load();
    Services().navigator.Refresh();
    return result;
}

void CProjectDoc::OnLockGraph() {
    if (Services().program.IsInteractive()) return;
    // Unlike OnUpdateLockGraph, an id of category 8000 passes here even when IsGraph is false.
    if (!IsGraph(m_nCurrentObjectId) && GetCategoryOfID(m_nCurrentObjectId) != 8000) return;
    // Indexes up to 500 are left alone, the same split CheckUserDefinedObject uses for
    // user-defined graphs.
    if (GetIDIndex(DelGraphIDOf(m_nCurrentObjectId)) < 501) return;
    CKDVGraph* store = GetGraphStore();
    if (store == nullptr) return;
    // A lock the database refused is no lock: the user must hear of it.
    const int result = store->RevertRecordLock(GraphRecordId(m_nCurrentObjectId));
    // Positive and negative results get different messages; zero is taken as done and shows
    // nothing.
    if (result > 0)
        ReportMessage(QStringLiteral("This graph is locked by another user, or is not stored in the database."));
    else if (result < 0)
        ReportMessage(QStringLiteral("The lock of this graph could not be changed."));
}

void CProjectDoc::OnUpdateLockGraph(CCmdUI* ui) {
    // The item needs all four: non-interactive mode, a graph id, an index above 500 and the
    // displayGraphLockItem setting.
    const bool enable = !Services().program.IsInteractive() && IsGraph(m_nCurrentObjectId) &&
                        GetIDIndex(DelGraphIDOf(m_nCurrentObjectId)) > 500 && Services().settings.Current().displayGraphLockItem;
    ui->Enable(enable);
    if (!enable) return;
    CKDVGraph* store = GetGraphStore();
    if (store == nullptr) return;
    int lock = 0;
    const int result = store->GetRecordLockStatus(GraphRecordId(m_nCurrentObjectId), lock);
    // A failed status read shows unchecked rather than guessing the lock.
    ui->SetCheck(result >= 0 && lock != 0 ? 1 : 0);
}

void CProjectDoc::OnLockGraphCreation() {
    CKDVGraph* store = GetGraphStore();
    if (store == nullptr) return;
    const int result = store->RevertCreateGraphLock();
    if (result > 0)
        ReportMessage(QStringLiteral("Another user holds the lock for creating graphs."));
    else if (result < 0)
        ReportMessage(QStringLiteral("The lock for creating graphs could not be changed."));
}

void CProjectDoc::OnUpdateLockGraphCreation(CCmdUI* ui) {
    const bool enable = !Services().program.IsInteractive() && Services().settings.Current().displayGraphLockItem;
    ui->Enable(enable);
    if (!enable) {
        ui->SetText(QString());
        return;
    }
    CKDVGraph* store = GetGraphStore();
    if (store == nullptr) return;
    int lock = 0;
    const int result = store->GetCreateGraphLockStatus(lock);
    ui->SetCheck(result >= 0 && lock != 0 ? 1 : 0);
}

void CProjectDoc::OnRefreshUserGraphs() {
    // Only a negative Load result is reported; a missing project or store returns 0 and stays
    // silent.
    if (ReloadGraphs() < 0) ReportMessage(QStringLiteral("The user defined graphs could not be read from the database."));
}

void CProjectDoc::OnUpdateRefreshUserGraphs(CCmdUI* ui) { ui->Enable(!Services().program.IsInteractive()); }

// ---------------------------------------------------------------- print field names

const QStringList& CProjectDoc::GetPrintFieldNames() {
    // The flag is set before building, so a failed category query is never retried and later mode
    // changes are not seen.
    if (m_bPrintFieldNamesBuilt) return m_printFieldNames;
    m_bPrintFieldNamesBuilt = true;
    m_printFieldNames = {QStringLiteral("As of Date"), QStringLiteral("Comment"),    QStringLiteral("Company Name"),
                         QStringLiteral("Description"), QStringLiteral("Page"),     QStringLiteral("Print Date"),
                         QStringLiteral("Print Time")};
    if (Services().program.IsInteractive()) {
        m_printFieldNames << QStringLiteral("File Date") << QStringLiteral("File Path") << QStringLiteral("File Time")
                          << QStringLiteral("File Name");
    } else {
        m_printFieldNames << QStringLiteral("Evaluation Date") << QStringLiteral("Query")
                          << QStringLiteral("--------------");
        AddCategoryFieldNames(m_printFieldNames);
    }
    return m_printFieldNames;
}

void CProjectDoc::AddCategoryFieldNames(QStringList& names) {
    static const char* const kQuery =
        "select CLASS_NAME from CATEGORIES_TBL where IS_SYSTEM <> 1 order by upper(CLASS_NAME)";
    std::vector<std::string> classes;
    if (qs::project::ProjectTools& tools = Services().tools; tools.OffersQueries()) {
        // A nonzero query result leaves the list without any category names.
        if (tools.QueryStrings(*this, kQuery, classes) != 0) return;
    } else {
        // The bound database's own categories.
        std::vector<QString> rows;
        if (!m_pDataAccess || m_pDataAccess->QueryStrings(QString::fromLatin1(kQuery), {}, rows) != 0) return;
        for (const QString& row : rows) classes.push_back(row.toStdString());
    }
    for (std::size_t i = 0; i < classes.size(); ++i) {
        // Categories are separated by --, two entries each: Line and Region give Line Type, Line
        // Type Description, --, Region Type, Region Type Description.
        if (i > 0) names << QStringLiteral("--");
        const QString name = QString::fromStdString(classes[i]);
        names << name + QStringLiteral(" Type") << name + QStringLiteral(" Type Description");
    }
}
