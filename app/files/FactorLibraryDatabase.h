#pragma once
// Factor libraries as records of the enterprise database: the library's
// record, its factor sets, the rights of the user's group, and the
// user-defined factors kept in step with the project.
#include <memory>

#include "FactorLibraryServices.h"

namespace qs::db {
class DatabaseManager;
}
namespace qs::views {
class ExhibitServices;
class IExhibitLibraryStore;
}

namespace qs::app {

class FactorLibraryDatabase : public qs::factors::IFactorLibraryStore {
public:
    long InitProjectWithDBManager(CFSLib& library, IKDVDatabaseManager* manager) override;
    bool GetDFLfromDB(CFSLib& library, const std::string& name) override;
    bool LoadFactorSetsFromDB(CFSLib& library, long id) override;
    // Insert and update check the name and open the library's transaction;
    // StoreFactorSetsToDB writes the sets and commits it, so that a library
    // is stored whole or not at all.
    bool InsertDFLinDB(CFSLib& library, long* id, long userId, const std::string& name) override;
    bool UpdateDFLinDB(CFSLib& library, long id, const std::string& name) override;
    bool StoreFactorSetsToDB(CFSLib& library, long id) override;
    bool CheckUserRight(int category, int right, int& answer) override;
    bool CleanupUdSdfsInEachFactorSet(CFSLib& library, CProject* project, bool& changed) override;
    long LoggedInUserId() override;
    // The objects of the template the manager's session last loaded or stored.
    long UserDefinedFactorObjects(IKDVDatabaseManager* manager,
                                  std::vector<std::vector<std::uint8_t>>& definitions) override;

private:
    qs::db::DatabaseManager* Manager() const;
    bool Abandon();
    std::weak_ptr<qs::db::DatabaseManager> m_manager;
    bool m_pending = false;  // a transaction opened by insert or update
    // The library's record as that transaction wrote it (a lost commit is
    // found out by it and its sets).
    QString m_pendingName, m_pendingDescription;
};

// The one store the factor-library documents use.
FactorLibraryDatabase& FactorLibraryDatabaseStore();
// The exhibit dialogs' store of database libraries: those of the database of
// the project the services name active.
std::unique_ptr<qs::views::IExhibitLibraryStore> MakeExhibitLibraryDatabase(const qs::views::ExhibitServices& services);

}  // namespace qs::app
