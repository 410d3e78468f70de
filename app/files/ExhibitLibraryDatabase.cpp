// The database libraries behind "Add Development Factor Sets" in a database
// project: listed and read through the active project's database, chosen in
// the named-item list, and offered only where the user's group may use them.
#include "files/FactorLibraryDatabase.h"

#include "CFSLib.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "DatabaseManager.h"
#include "ExhibitServices.h"
#include "dialogs/ProjectDialogs.h"

namespace qs::app {

namespace {

using qs::db::DatabaseManager;
using Record = qs::views::IExhibitLibraryStore::LibraryRecord;

// The category key for factor libraries, used both to look up the login's access level and to read
// the per-library permission word.
constexpr int kKindFactorLibraries = 4;

// Serves the exhibit library store from the active project's database. Each call resolves that
// database again through ActiveDatabase, so a change of active project changes the target. With no
// project, or a manager that is not a DatabaseManager, the calls fail.
class ExhibitLibraryDatabase : public qs::views::IExhibitLibraryStore {
public:
    explicit ExhibitLibraryDatabase(const qs::views::ExhibitServices& services) : m_services(services) {}

    bool ListLibraries(std::vector<Record>& records) override {
        records.clear();
        DatabaseManager* db = ActiveDatabase();
        CKDVDevFactLibrary* libraries = db ? db->GetDevFactLibrary() : nullptr;
        if (libraries == nullptr || libraries->SetQueryToGetDevFactLibraryRecords() < 0) return false;
        // The end flag is read before each record. The loop stops at the end, or at the first
        // failing cursor call; either way the records read so far are kept, true is returned and
        // the cursor is closed.
        for (int eod = 0; libraries->GetEodToGetFactorSetRecords(eod) >= 0 && !eod;) {
            Record r;
            if (libraries->GetEachDevFactLibraryRecords(r.id, r.name, r.description) < 0) break;
            records.push_back(r);
            if (libraries->MoveNextToGetFactorSetRecords() < 0) break;
        }
        libraries->CloseToGetFactorSetRecords();
        return true;
    }
    // The library and the shared FactorLibraryDatabase store are both bound to this database
    // before the read, so the store keeps the manager for later writes and adds the description.
    bool GetDFLfromDB(CFSLib& library, const std::string& name) override {
        DatabaseManager* db = ActiveDatabase();
        if (db == nullptr || library.InitProjectWithDBManager(db) < 0) return false;
        FactorLibraryDatabaseStore().InitProjectWithDBManager(library, db);
        return FactorLibraryDatabaseStore().GetDFLfromDB(library, name);
    }
    bool LoadFactorSetsFromDB(CFSLib& library, long id) override { return library.LoadFactorSetsFromDB(id); }
    // A missing access level counts as 1. Level 0 allows without further checks, a negative level
    // refuses, and a positive level needs the update bit in this library's permission word. For
    // example, at level 2 a word without kPermissionUpdate gives false.
    bool CheckPermission(long libraryId) override {
        DatabaseManager* db = ActiveDatabase();
        if (db == nullptr || !db->IsLoggedIn()) return false;
        const auto& levels = db->Login().accessLevels;
        const auto it = levels.find(kKindFactorLibraries);
        const int level = it == levels.end() ? 1 : it->second;
        if (level <= 0) return level == 0;
        std::uint16_t word = 0;
        return db->PermissionWord(kKindFactorLibraries, libraryId, db->Login().userId, word) >= 0 &&
               (word & qs::db::kPermissionUpdate) != 0;
    }
    bool ChooseLibrary(const std::vector<Record>& records, std::string& chosen) override {
        CNamedItemListDlg dialog(CNamedItemListDlg::kOpen);
        std::vector<CNameDescItem> items;
        for (const Record& r : records)
            items.push_back({QString::fromStdString(r.name), QString::fromStdString(r.description)});
        dialog.SetItems(items);
        // Cancel returns false. OK with no chosen item returns true with an empty name, so callers
        // must check the name too.
        if (dialog.DoModal() != IDOK) return false;
        CNameDescItem item;
        BOOL isNew = FALSE;
        chosen = dialog.GetChosenItem(item, isNew) ? item.name.toStdString() : std::string();
        return true;
    }

private:
    DatabaseManager* ActiveDatabase() const {
        CProject* project = m_services.ActiveProject();
        return project != nullptr ? dynamic_cast<DatabaseManager*>(project->GetDBManager()) : nullptr;
    }

    const qs::views::ExhibitServices& m_services;
};

}  // namespace

std::unique_ptr<qs::views::IExhibitLibraryStore> MakeExhibitLibraryDatabase(const qs::views::ExhibitServices& services) {
    return std::make_unique<ExhibitLibraryDatabase>(services);
}

}  // namespace qs::app
