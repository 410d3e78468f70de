/*
 * Keeps development factor libraries in two tables: one DFL_TBL row per library, and one
 * FACTOR_SET_TBL row per set whose content is a one-set CFSLib body. For the record-by-record
 * interface, m_cursor and m_eod walk the library list: SetQueryToGetDevFactLibraryRecords first,
 * then GetEach and MoveNext until eod, then Close. Loading rebuilds one CFSLib from the set rows.
 * Saving replaces a same-named library's sets inside one transaction and gives the commit a
 * FactorSetsStored check of what the server now holds. Every public call that queries clears
 * m_error first, and Failed fills it from the manager.
 */
#include "FactorLibraryStore.h"

#include <algorithm>

#include "CFSLib.h"
#include "DatabaseManager.h"

namespace qs::db {

namespace {
// Copies the bytes; the size is cast to qsizetype for QByteArray.
QByteArray ToQ(const std::vector<std::uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }
}  // namespace

int FactorLibraryStore::SetQueryToGetDevFactLibraryRecords() {
    // Moving to the first row at once means an empty list starts at eod.
    if (!m_manager.Exec(m_cursor, "SELECT DFL_ID, DFL_NAME, DESCRIPTION FROM DFL_TBL ORDER BY DFL_NAME")) return -1;
    m_eod = !m_cursor.next();
    return 0;
}

// Reads the current row without advancing it; -1 once past the last row.
int FactorLibraryStore::GetEachDevFactLibraryRecords(long& id, std::string& name, std::string& description) {
    if (m_eod) return -1;
    id = m_cursor.value(0).toInt();
    name = m_cursor.value(1).toString().toStdString();
    description = m_cursor.value(2).toString().toStdString();
    return 0;
}

// With two libraries: after the query row one is current; one call reaches row two; the next sets
// m_eod; any further call returns -1.
int FactorLibraryStore::MoveNextToGetFactorSetRecords() {
    if (m_eod) return -1;
    m_eod = !m_cursor.next();
    return 0;
}

int FactorLibraryStore::GetEodToGetFactorSetRecords(int& eod) {
    eod = m_eod ? 1 : 0;
    return 0;
}

// Dropping the query releases its result; Get and MoveNext then return -1 until a new query.
int FactorLibraryStore::CloseToGetFactorSetRecords() {
    m_cursor = QSqlQuery();
    m_eod = true;
    return 0;
}

// Always false, so callers can write "return Failed();" or "... || Failed()".
bool FactorLibraryStore::Failed() {
    m_error = m_manager.LastError();
    return false;
}

// UPPER on both sides makes the match case-blind, so "auto" finds "AUTO". Only the first returned
// row is used.
int FactorLibraryStore::Locate(const std::string& name, long& id) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT DFL_ID FROM DFL_TBL WHERE UPPER(DFL_NAME) = UPPER(?)",
                        {QString::fromStdString(name)})) {
        Failed();
        return -1;
    }
    // No row: id is left as it was.
    if (!q.next()) return 0;
    id = q.value(0).toInt();
    return 1;
}

// False means either not found (m_error empty) or a failed look-up (m_error set).
bool FactorLibraryStore::FindLibrary(const std::string& name, long& id) {
    m_error.clear();
    return Locate(name, id) == 1;
}

bool FactorLibraryStore::LibraryName(long id, std::string& name) {
    m_error.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT DFL_NAME FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(id)})) return Failed();
    if (!q.next()) return false;
    name = q.value(0).toString().toStdString();
    return true;
}

// Builds the library from its record, then adds the sets in FACTOR_SET_ID order. bytes is assigned
// only when every set read back.
bool FactorLibraryStore::LoadLibraryBytes(long id, std::vector<std::uint8_t>& bytes) {
    m_error.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT DFL_NAME, DESCRIPTION FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(id)}))
        return Failed();
    if (!q.next()) return false;
    CFSLib library;
    library.SetName(q.value(0).toString().toStdString());
    library.SetDescription(q.value(1).toString().toStdString());
    if (!m_manager.Exec(q, "SELECT CONTENT FROM FACTOR_SET_TBL WHERE DFL_ID = ? ORDER BY FACTOR_SET_ID",
                        {static_cast<int>(id)}))
        return Failed();
    // A library whose last set was deleted is read without sets: its
    // record is still the library, to be opened and given sets again.
    while (q.next()) {
        const QByteArray b = q.value(0).toByteArray();
        CFSLib one;
        // Each content must parse and hold exactly one set; otherwise the whole load fails.
        if (one.FromBytes(std::vector<std::uint8_t>(b.begin(), b.end())) != 0 || one.GetCount() != 1) {
            m_error = QStringLiteral("A factor set of the library in the database is damaged.");
            return false;
        }
        QSStringArray names;
        one.GetFactorSetNames(names);
        CFactorSet* set = nullptr;
        // The count of one checked above guarantees names has its entry at 0.
        one.GetFactorSet(names.at(0), set);
        if (!set || library.AddFactorSet(*set) != 0) {
            m_error = QStringLiteral("A factor set of the library in the database is damaged.");
            return false;
        }
    }
    bytes = library.ToBytes();
    return true;
}

bool FactorLibraryStore::SaveLibrary(const CFSLib& library, long& id) {
    m_error.clear();
    if (m_manager.BeginTransaction() < 0) return Failed();
    // Rolls back and returns false, keeping any reason already set (a bad set's name, or Locate's
    // error).
    auto fail = [this] {
        // The first statement's reason, not what the aborted transaction said after it.
        if (m_error.isEmpty()) m_error = m_manager.LastError();
        m_manager.RollbackTransaction();
        return false;
    };
    QSqlQuery q;
    long existing = -1;
    // Looked up inside the transaction, so a failed look-up also rolls back.
    const int found = Locate(library.GetName(), existing);
    if (found < 0) return fail();
    // Saving over an existing library deletes all its sets and bumps ROW_VERSION; its name row is
    // not rewritten.
    if (found == 1) {
        if (!m_manager.Exec(q, "DELETE FROM FACTOR_SET_TBL WHERE DFL_ID = ?", {static_cast<int>(existing)}) ||
            !m_manager.Exec(q, "UPDATE DFL_TBL SET DESCRIPTION = ?, ROW_VERSION = ROW_VERSION + 1 WHERE DFL_ID = ?",
                            {QString::fromStdString(library.GetDescription()), static_cast<int>(existing)}))
            return fail();
        id = existing;
    } else {
        std::int32_t newId = 0;
        if (!m_manager.NextId("DFL_TBL", newId) ||
            !m_manager.Exec(q, "INSERT INTO DFL_TBL (DFL_ID, DFL_NAME, DESCRIPTION, ROW_VERSION) VALUES (?, ?, ?, 1)",
                            {newId, QString::fromStdString(library.GetName()),
                             QString::fromStdString(library.GetDescription())}))
            return fail();
        id = newId;
    }
    // Copied because WriteFactorSets takes a non-const library.
    CFSLib source(library);
    std::vector<WrittenFactorSet> written;
    std::string badSet;
    // An empty badSet means a statement failed; fail then takes the manager's reason.
    if (!WriteFactorSets(m_manager, source, id, written, badSet)) {
        if (!badSet.empty())
            m_error = QStringLiteral("The factor set [%1] could not be stored.").arg(QString::fromStdString(badSet));
        return fail();
    }
    // A library saved over keeps the name it had (its letter case too): only a
    // new one's name was written.
    const QString name = found == 1 ? QString() : QString::fromStdString(library.GetName());
    const QString description = QString::fromStdString(library.GetDescription());
    // CommitTransaction is handed FactorSetsStored over this save's sets, name and description. A
    // result below zero becomes false through Failed.
    return m_manager.CommitTransaction([&] { return FactorSetsStored(m_manager, id, name, description, written); }) >= 0 ||
           Failed();
}

// Stops at the first set that cannot be made into a body or stored. written holds only the rows
// inserted before that.
bool WriteFactorSets(DatabaseManager& manager, CFSLib& library, long libraryId, std::vector<WrittenFactorSet>& written,
                     std::string& badSet) {
    badSet.clear();
    QSStringArray names;
    library.GetFactorSetNames(names);
    QSqlQuery q;
    for (const std::string& name : names) {
        CFactorSet* set = nullptr;
        library.GetFactorSet(name, set);
        CFSLib one;
        // Every one-set body carries the library's name, so content comparison in FactorSetsStored
        // also matches the library.
        one.SetName(library.GetName());
        if (set == nullptr || one.AddFactorSet(*set) != 0) {
            badSet = name;
            return false;
        }
        WrittenFactorSet stored{0, QString::fromStdString(name), ToQ(one.ToBytes())};
        // NextId fills stored.id, which is then bound as the row's id.
        if (!manager.NextId("FACTOR_SET_TBL", stored.id) ||
            !manager.Exec(q, "INSERT INTO FACTOR_SET_TBL (FACTOR_SET_ID, DFL_ID, FACTOR_SET_NAME, CONTENT, "
                             "ROW_VERSION) VALUES (?, ?, ?, ?, 1)",
                          {stored.id, static_cast<int>(libraryId), stored.name, stored.content}))
            return false;
        written.push_back(std::move(stored));
    }
    return true;
}

// Example with three sets written. The server holds those three, no other, and a matching record:
// 1. It holds none of them: 0, whatever else is there. It holds two of them, or all three plus one
// more: -1.
long FactorSetsStored(DatabaseManager& manager, long libraryId, const QString& name, const QString& description,
                      const std::vector<WrittenFactorSet>& sets) {
    // Without sets nothing of the library's own tells it apart.
    if (sets.empty()) return -1;
    // The ids (and a new library's own) were drawn in the transaction: once
    // the server took it back, the next library stored gets them again, so
    // only sets as this transaction wrote them (name and content, which
    // carries the library's name) are its own, and only when the library
    // holds no other set and its record says what this save wrote: a
    // colleague's save of the same library can have drawn the same ids for
    // sets of the same names and content under another description, or
    // with a set more.
    QSqlQuery q;
    if (!manager.Exec(q, "SELECT DFL_NAME, DESCRIPTION FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(libraryId)}))
        return -1;
    // The record counts only if the row exists; its name is compared only when name is non-empty;
    // its description must match.
    const bool record = q.next() && (name.isEmpty() || q.value(0).toString() == name) &&
                        q.value(1).toString() == description;
    if (!manager.Exec(q, "SELECT FACTOR_SET_ID, FACTOR_SET_NAME, CONTENT FROM FACTOR_SET_TBL WHERE DFL_ID = ?",
                      {static_cast<int>(libraryId)}))
        return -1;
    // own counts rows equal to a written set in id, name and content; other counts every remaining
    // row.
    std::size_t own = 0, other = 0;
    while (q.next()) {
        const auto it = std::find_if(sets.begin(), sets.end(), [&](const WrittenFactorSet& set) {
            return set.id == q.value(0).toInt() && set.name == q.value(1).toString() &&
                   set.content == q.value(2).toByteArray();
        });
        if (it != sets.end()) ++own;
        else ++other;
    }
    if (own == sets.size() && other == 0 && record) return 1;
    return own == 0 ? 0 : -1;
}

// Deletes the sets before the record, both in one transaction; either failure rolls back both.
bool FactorLibraryStore::DeleteLibrary(long id) {
    m_error.clear();
    QSqlQuery q;
    if (m_manager.BeginTransaction() < 0) return Failed();
    if (!m_manager.Exec(q, "DELETE FROM FACTOR_SET_TBL WHERE DFL_ID = ?", {static_cast<int>(id)}) ||
        !m_manager.Exec(q, "DELETE FROM DFL_TBL WHERE DFL_ID = ?", {static_cast<int>(id)})) {
        Failed();
        m_manager.RollbackTransaction();
        return false;
    }
    return m_manager.CommitTransaction() >= 0 || Failed();
}

// One statement outside any transaction; the set name is matched case-blind.
bool FactorLibraryStore::DeleteFactorSet(long libraryId, const std::string& setName) {
    m_error.clear();
    QSqlQuery q;
    return m_manager.Exec(q, "DELETE FROM FACTOR_SET_TBL WHERE DFL_ID = ? AND UPPER(FACTOR_SET_NAME) = UPPER(?)",
                          {static_cast<int>(libraryId), QString::fromStdString(setName)}) ||
           Failed();
}

}  // namespace qs::db
