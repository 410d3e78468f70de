/*
 * Holds the one shared store that writes development factor libraries to a database in a single
 * transaction. InitProjectWithDBManager keeps the manager as a weak reference. InsertDFLinDB or
 * UpdateDFLinDB then opens the transaction, rejects a name already used by another library, writes
 * the library row and remembers its name and description. StoreFactorSetsToDB replaces the
 * library's factor sets and commits, passing those remembered values to the commit callback. Every
 * failure rolls back through Abandon, so the insert or update must come before the store.
 */
#include "files/FactorLibraryDatabase.h"

#include <QSqlQuery>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CProject.h"
#include "DatabaseManager.h"
#include "FactorLibraryStore.h"
#include "KernelIds.h"

namespace qs::app {

using qs::db::DatabaseManager;

// A function-local static, so one instance exists for the process; every caller shares its manager
// and pending state.
FactorLibraryDatabase& FactorLibraryDatabaseStore() {
    static FactorLibraryDatabase store;
    return store;
}

// The weak reference yields null once the manager is destroyed, and the methods then fail instead
// of using it.
DatabaseManager* FactorLibraryDatabase::Manager() const { return m_manager.lock().get(); }

// Always returns false, so failure paths can end with return Abandon(). It rolls back only when a
// transaction is pending and the manager still exists.
bool FactorLibraryDatabase::Abandon() {
    if (m_pending)
        if (DatabaseManager* db = Manager()) db->RollbackTransaction();
    m_pending = false;
    return false;
}

// The manager is recorded only for a DatabaseManager whose library initialisation returns a result
// of 0 or more.
long FactorLibraryDatabase::InitProjectWithDBManager(CFSLib& library, IKDVDatabaseManager* manager) {
    auto* db = dynamic_cast<DatabaseManager*>(manager);
    if (db == nullptr) return -1;
    const long result = library.InitProjectWithDBManager(manager);
    if (result >= 0) m_manager = db->shared_from_this();
    return result;
}

bool FactorLibraryDatabase::GetDFLfromDB(CFSLib& library, const std::string& name) {
    if (!library.GetDFLfromDB(name)) return false;
    // The description comes with the record.
    if (DatabaseManager* db = Manager()) {
        QSqlQuery q;
        if (db->Exec(q, "SELECT DESCRIPTION FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(library.GetID())}) &&
            q.next())
            library.SetDescription(q.value(0).toString().toStdString());
    }
    return true;
}

bool FactorLibraryDatabase::LoadFactorSetsFromDB(CFSLib& library, long id) { return library.LoadFactorSetsFromDB(id); }

bool FactorLibraryDatabase::InsertDFLinDB(CFSLib& library, long* id, long /*userId*/, const std::string& name) {
    // This discards a transaction left pending by an earlier insert or update that no store
    // followed.
    Abandon();
    DatabaseManager* db = Manager();
    if (db == nullptr || id == nullptr || name.empty()) return false;
    if (db->BeginTransaction() < 0) return false;
    m_pending = true;
    QSqlQuery q;
    // The name check ignores case, so an existing "Losses" blocks a new "LOSSES".
    if (!db->Exec(q, "SELECT DFL_ID FROM DFL_TBL WHERE UPPER(DFL_NAME) = UPPER(?)", {QString::fromStdString(name)}))
        return Abandon();
    if (q.next()) return Abandon();  // the name is another library's
    std::int32_t newId = 0;
    if (!db->NextId("DFL_TBL", newId) ||
        !db->Exec(q, "INSERT INTO DFL_TBL (DFL_ID, DFL_NAME, DESCRIPTION, ROW_VERSION) VALUES (?, ?, ?, 1)",
                  {newId, QString::fromStdString(name), QString::fromStdString(library.GetDescription())}))
        return Abandon();
    *id = newId;
    m_pendingName = QString::fromStdString(name);
    m_pendingDescription = QString::fromStdString(library.GetDescription());
    return true;
}

bool FactorLibraryDatabase::UpdateDFLinDB(CFSLib& library, long id, const std::string& name) {
    Abandon();
    DatabaseManager* db = Manager();
    if (db == nullptr || id <= 0 || name.empty()) return false;
    if (db->BeginTransaction() < 0) return false;
    m_pending = true;
    QSqlQuery q;
    // The library's own id is excluded, so renaming it to its own name in another case passes the
    // check.
    if (!db->Exec(q, "SELECT DFL_ID FROM DFL_TBL WHERE UPPER(DFL_NAME) = UPPER(?) AND DFL_ID <> ?",
                  {QString::fromStdString(name), static_cast<int>(id)}))
        return Abandon();
    if (q.next()) return Abandon();
    if (!db->Exec(q, "UPDATE DFL_TBL SET DFL_NAME = ?, DESCRIPTION = ?, ROW_VERSION = ROW_VERSION + 1 WHERE DFL_ID = ?",
                  {QString::fromStdString(name), QString::fromStdString(library.GetDescription()), static_cast<int>(id)}) ||
        q.numRowsAffected() != 1)
        return Abandon();  // another user deleted the library meanwhile
    m_pendingName = QString::fromStdString(name);
    m_pendingDescription = QString::fromStdString(library.GetDescription());
    return true;
}

bool FactorLibraryDatabase::StoreFactorSetsToDB(CFSLib& library, long id) {
    DatabaseManager* db = Manager();
    // Without a pending transaction from a successful insert or update, nothing is written.
    if (db == nullptr || !m_pending) return Abandon();
    QSqlQuery q;
    if (!db->Exec(q, "DELETE FROM FACTOR_SET_TBL WHERE DFL_ID = ?", {static_cast<int>(id)})) return Abandon();
    std::vector<qs::db::WrittenFactorSet> written;
    std::string badSet;
    if (!qs::db::WriteFactorSets(*db, library, id, written, badSet)) return Abandon();
    // Pending is cleared before the commit, so a later Abandon does not roll back again after a
    // failed commit.
    m_pending = false;
    return db->CommitTransaction([&] {
        return qs::db::FactorSetsStored(*db, id, m_pendingName, m_pendingDescription, written);
    }) >= 0;
}

// A missing level counts as 1. A negative level returns true with answer 0, and level 0 grants. A
// positive level grants when any of the right's bits is set in the category's permission word,
// read with object id 0. False means the query itself failed.
bool FactorLibraryDatabase::CheckUserRight(int category, int right, int& answer) {
    answer = 0;
    DatabaseManager* db = Manager();
    if (db == nullptr || !db->IsLoggedIn()) return false;
    const auto& levels = db->Login().accessLevels;
    const auto it = levels.find(category);
    const int level = it == levels.end() ? 1 : it->second;
    if (level < 0) return true;
    if (level == 0) {
        answer = 1;
        return true;
    }
    std::uint16_t word = 0;
    if (db->PermissionWord(category, 0, db->Login().userId, word) < 0) return false;
    answer = (word & right) != 0 ? 1 : 0;
    return true;
}

bool FactorLibraryDatabase::CleanupUdSdfsInEachFactorSet(CFSLib& library, CProject* project, bool& changed) {
    changed = false;
    if (project == nullptr) return false;
    QSStringArray names;
    library.GetFactorSetNames(names);
    for (const std::string& setName : names) {
        CFactorSet* set = nullptr;
        library.GetFactorSet(setName, set);
        if (set == nullptr) continue;
        // Each layer's factor list is checked. Ids are compared with the layer cleared, but
        // removal uses the original id and its row name when one exists. changed becomes true when
        // any removal returns 0.
        for (std::uint16_t layer = 0; layer <= 5; ++layer) {
            QSIDArray ids;
            QSStringArray rowNames;
            if (set->GetDFList(layer, ids, rowNames) != 0) continue;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                QSID bare = ids[i];
                SetIDLayer(bare, 0);
                // A user-defined factor the project no longer holds.
                const int kind = GetIDDOType(bare);
                if ((kind != 2 && kind != 4 && kind != 6) || project->IDExists(bare)) continue;
                if (set->RemoveDF(ids[i], i < rowNames.size() ? rowNames[i] : std::string()) == 0) changed = true;
            }
        }
    }
    return true;
}

long FactorLibraryDatabase::UserDefinedFactorObjects(IKDVDatabaseManager* manager,
                                                     std::vector<std::vector<std::uint8_t>>& definitions) {
    definitions.clear();
    auto* db = dynamic_cast<DatabaseManager*>(manager);
    if (db == nullptr) return qs::db::kFail;
    const long result = db->SessionTemplateObjects(definitions);
    // A not-found result is reported as 1 instead of as a failure code.
    return result == qs::db::kNotFound ? 1 : result;
}

long FactorLibraryDatabase::LoggedInUserId() {
    DatabaseManager* db = Manager();
    // Returns 0 when there is no manager or no one is logged in.
    return db != nullptr && db->IsLoggedIn() ? db->Login().userId : 0;
}

}  // namespace qs::app
