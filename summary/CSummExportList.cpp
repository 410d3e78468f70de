/*
 * Keeps a summary export list's name, description, creator, id and table selection in step with
 * its stored record. Each database operation clears the last error, finds the list store through
 * the list's own project or the shared active-project source, and answers 0 when there is no
 * store. A store failure goes through Failed, which keeps the store's reason and answers 0.
 * Version, blob value, table ids and names travel to and from the store as one content value,
 * built by ContentOf and taken back by TakeContent. Create and Update set the project's change
 * mark once they succeed, and Delete first asks CheckSummExpListInUse.
 */
#include "CSummExportList.h"

#include "CArchive.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "FaultboxApi.h"
#include "KernelGlobals.h"

IMPLEMENT_SERIAL(CSummExpListInfo, CObject, 1)

namespace {

constexpr const char* kVersion = "03.000";

void Trace(const char* text, int line) { TraceMessage(&hdbg, text, "SummExportList", line, __DATE__, __TIME__); }

// Copies ids and names in the order the list holds them, so the two arrays keep their pairing by
// index.
CKDVSummExportListContent ContentOf(const CSummExportList& list) {
    CKDVSummExportListContent content;
    content.version = list.m_strVersion.toStdString();
    content.blobValue = list.m_nBlobValue;
    for (QSID id : list.m_arrTableIds) content.ids.push_back(id);
    for (const QString& name : list.m_arrTableNames) content.names.push_back(name.toStdString());
    return content;
}

// Replaces the ids and names rather than merging them, so a list loaded twice holds only the
// second read's tables.
void TakeContent(CSummExportList& list, const CKDVSummExportListContent& content) {
    list.m_strVersion = QString::fromStdString(content.version);
    list.m_nBlobValue = content.blobValue;
    list.m_arrTableIds.assign(content.ids.begin(), content.ids.end());
    list.m_arrTableNames.clear();
    for (const auto& name : content.names) list.m_arrTableNames << QString::fromStdString(name);
}

}  // namespace

// A new list carries the content version kVersion; Reset does not touch m_strVersion.
CSummExportList::CSummExportList() : m_strVersion(QString::fromLatin1(kVersion)) {}

// A function-local static, so one source is shared by every list; it stays empty until the
// application assigns it.
std::function<CProject*()>& CSummExportList::ActiveProjectSource() {
    static std::function<CProject*()> source;
    return source;
}

// A project named by SetProject wins. Otherwise the source is asked, and an unset source gives
// null instead of a call on an empty std::function.
CProject* CSummExportList::Project() const {
    if (m_pProject != nullptr) return m_pProject;
    return ActiveProjectSource() ? ActiveProjectSource()() : nullptr;
}

// Null when the project, its facade or the store is missing; every operation turns that null into
// a quiet 0.
CKDVSummExportList* CSummExportList::ListStore() const {
    CProject* project = Project();
    CKDVVantor* vantor = project ? project->GetCKDVVantor() : nullptr;
    return vantor ? vantor->GetSummExportList() : nullptr;
}

void CSummExportList::MarkListsChanged() const {
    // A list the database took: a script asks the project whether its export lists changed.
    CProject* project = Project();
    if (CKDVVantor* vantor = project ? project->GetCKDVVantor() : nullptr)
        vantor->MarkListObjectsChanged(CKDVVantor::kSummaryExportLists);
}

void CSummExportList::Reset() {
    m_strName.clear();
    m_strDescription.clear();
    m_lCreatorID = 0;
    m_lSEL_ID = 0;
    m_nBlobValue = 0;
    m_arrTableIds.clear();
    m_arrTableNames.clear();
}

long CSummExportList::GetSEL_ID() const { return m_lSEL_ID; }

QString CSummExportList::GetSELName() const { return m_strName; }

void CSummExportList::GetTables(std::vector<QSID>& ids, QStringList& names) const {
    ids = m_arrTableIds;
    names = m_arrTableNames;
}

// Returns 0 so callers can answer with it directly. The store's reason may be empty, and
// LoadFailureText reads that as a list that is not there.
int CSummExportList::Failed(CKDVSummExportList& store) {
    m_strError = QString::fromStdString(store.GetLastError());
    return 0;
}

QString CSummExportList::LoadFailureText() const {
    if (m_strError.isEmpty()) return QStringLiteral("The summary export list [%1] is not in the database.").arg(m_strName);
    return QStringLiteral("The summary export list [%1] could not be read: %2").arg(m_strName, m_strError);
}

// An insert that reports success but hands back id 0 still counts as a failure: m_lSEL_ID keeps
// its old value and no change mark is set.
int CSummExportList::CreateSummExportList() {
    m_strError.clear();
    CKDVSummExportList* store = ListStore();
    if (store == nullptr) return 0;
    Trace("ARCHIVESTATUS CSummExportList::CreateSummExportList(IKDVDatabaseManager *pDBMan)", __LINE__);
    long id = 0;
    if (!store->InsertSummExportListRecord(id, m_lCreatorID, m_strName.toStdString(), m_strDescription.toStdString(),
                                           ContentOf(*this)) ||
        id == 0)
        return Failed(*store);
    m_lSEL_ID = id;
    MarkListsChanged();
    return 1;
}

int CSummExportList::UpdateSummExportList() {
    m_strError.clear();
    CKDVSummExportList* store = ListStore();
    if (store == nullptr) return 0;
    Trace("ARCHIVESTATUS CSummExportList::UpdateSummExportList(BSTR Name, BSTR Description, long *ID)", __LINE__);
    if (!store->UpdateSummExportListRecord(m_lSEL_ID, m_strName.toStdString(), m_strDescription.toStdString(),
                                           ContentOf(*this)))
        return Failed(*store);
    MarkListsChanged();
    return 1;
}

// An m_lSEL_ID of -1 asks for a look-up by name, which keeps the name and takes the id; any other
// id reads that record and takes its name. Members change only after a successful read.
int CSummExportList::LoadSummExportList() {
    m_strError.clear();
    CKDVSummExportList* store = ListStore();
    if (store == nullptr) return 0;
    Trace("ARCHIVESTATUS CSummExportList::LoadSummExportList(IKDVDatabaseManager *pDBMan)", __LINE__);
    long id = 0, creator = 0;
    std::string name, description;
    CKDVSummExportListContent content;
    if (m_lSEL_ID == -1) {
        if (!store->GetSummExportListByName(m_strName.toStdString(), id, creator, description, content))
            return Failed(*store);
        m_lSEL_ID = id;
    } else {
        if (!store->GetSummExportListRecord(m_lSEL_ID, creator, name, description, content)) return Failed(*store);
        m_strName = QString::fromStdString(name);
    }
    m_lCreatorID = creator;
    m_strDescription = QString::fromStdString(description);
    TakeContent(*this, content);
    return 1;
}

int CSummExportList::DeleteSummExportList() {
    m_strError.clear();
    CKDVSummExportList* store = ListStore();
    if (store == nullptr) return 0;
    Trace("ARCHIVESTATUS CSummExportList::DeleteSummExportList(IKDVDatabaseManager *pDBMan)", __LINE__);
    // A list in use answers 0 with m_strError empty, because the refusal is no database fault; the
    // user was told through the sink.
    if (CheckSummExpListInUse(*this)) return 0;
    return store->DeleteSummExportListRecord(m_lSEL_ID) ? 1 : Failed(*store);
}

int CSummExportList::FindSummExportListByName() {
    m_strError.clear();
    CKDVSummExportList* store = ListStore();
    if (store == nullptr) return 0;
    Trace("ARCHIVESTATUS CSummExportList::FindSummExportListByName(IKDVDatabaseManager *pDBMan)", __LINE__);
    long id = 0;
    const bool found = store->LocateSummExportListByName(m_strName.toStdString(), id);
    // After a miss m_lSEL_ID is 0, never the id it held before.
    m_lSEL_ID = found ? id : 0;
    return found ? 1 : Failed(*store);
}

// Follows the same pattern as ActiveProjectSource: one shared sink, unset until the application
// assigns it.
std::function<void(const QString&)>& SummExportListMessageSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

bool CheckSummExpListInUse(CSummExportList& list) {
    CKDVSummExportList* store = list.ListStore();
    if (store == nullptr) return false;
    std::vector<std::string> scripts;
    const auto& tell = SummExportListMessageSink();
    // A negative answer means the scripts could not be read. It counts as in use, so the list is
    // kept.
    if (store->ScriptsNamingSummExportList(list.m_strName.toStdString(), scripts) < 0) {
        if (tell)
            tell(QStringLiteral("Summary Export List:  [%1] could not be checked against the stored scripts.\n\n"
                                "The Summary Export List will not be deleted!")
                     .arg(list.m_strName));
        return true;
    }
    if (scripts.empty()) return false;
    QStringList names;
    for (const auto& s : scripts) names << QString::fromStdString(s);
    if (tell)
        tell(QStringLiteral("Summary Export List:  [%1] is  \ncurrently in use by the following scripts:\n\n%2\n\nThe "
                            "Summary Export List will not be deleted!")
                 .arg(list.m_strName, names.join(QLatin1Char('\n'))));
    return true;
}

// Storing writes the name as a std::string and then the number, and loading reads them in the same
// order, so the two branches must change together.
void CSummExpListInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strName.toStdString();
        ar << m_nNumber;
    } else {
        std::string name;
        ar >> name;
        ar >> m_nNumber;
        m_strName = QString::fromStdString(name);
    }
}
