#pragma once
// Development factor libraries kept in the database: DFL_TBL names the
// library, FACTOR_SET_TBL holds each set (as a one-set ".dfl" body).
#include <QByteArray>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "CKDVVantor.h"

class CFSLib;

namespace qs::db {

class DatabaseManager;

class FactorLibraryStore : public CKDVDevFactLibrary {
public:
    explicit FactorLibraryStore(DatabaseManager& manager) : m_manager(manager) {}

    // The list of libraries, record by record.
    int SetQueryToGetDevFactLibraryRecords() override;
    int GetEachDevFactLibraryRecords(long& id, std::string& name, std::string& description) override;
    int MoveNextToGetFactorSetRecords() override;
    int GetEodToGetFactorSetRecords(int& eod) override;
    int CloseToGetFactorSetRecords() override;

    bool FindLibrary(const std::string& name, long& id) override;
    bool LibraryName(long id, std::string& name) override;
    bool LoadLibraryBytes(long id, std::vector<std::uint8_t>& bytes) override;

    // Stores the library whole (replacing a stored one of the same name) in
    // one transaction; its id afterwards. False, nothing changed, on failure.
    bool SaveLibrary(const CFSLib& library, long& id);
    bool DeleteLibrary(long id);
    bool DeleteFactorSet(long libraryId, const std::string& setName) override;
    std::string GetLastError() override { return m_error.toStdString(); }

private:
    // A statement failed: the manager's reason kept; false.
    bool Failed();
    // 1 found, 0 not there, -1 the look-up failed.
    int Locate(const std::string& name, long& id);
    DatabaseManager& m_manager;
    QString m_error;
    QSqlQuery m_cursor;
    bool m_eod = true;
};

// A factor set as a transaction wrote it: its id, name and content.
struct WrittenFactorSet {
    std::int32_t id = 0;
    QString name;
    QByteArray content;
};

// Writes each factor set of library under libraryId into FACTOR_SET_TBL (a
// one-set body bearing the library's name), in the caller's transaction;
// written gets each as it was written (for FactorSetsStored). false when a
// set cannot be made into a body (badSet names it) or a statement failed
// (badSet empty: the manager's LastError says why).
bool WriteFactorSets(DatabaseManager& manager, CFSLib& library, long libraryId, std::vector<WrittenFactorSet>& written,
                     std::string& badSet);

// Whether a library's factor sets stored in a transaction whose commit the
// connection took are there, as they were written, and its record holds
// name (empty: not compared) and description: 1 all of it, 0 none of the sets,
// -1 when it cannot tell (DatabaseManager::CommitTransaction).
long FactorSetsStored(DatabaseManager& manager, long libraryId, const QString& name, const QString& description,
                      const std::vector<WrittenFactorSet>& sets);

}  // namespace qs::db
