#pragma once
// The records a database project shares with other analysts besides its
// template and data: its user-defined graphs with their locks, the named
// graph styles, and the print lists.
//
// Locks belong to the user who took them and are seen by every other
// connection at once: on a server they are written through a connection of
// their own, outside any transaction the project's connection has open, so
// a lock is never held back (or rolled back) with a project change. An
// SQLite file admits one writer at a time, so there the project's own
// connection writes them. Results follow
// the kernel's conventions: 0 done, 1 refused or not found (the reason in
// LastError), negative a failure of the database.
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "CKDVVantor.h"

class CProject;

namespace qs::db {

class DatabaseManager;
class TemplateStore;

// Component kind of print lists in the rights tables.
inline constexpr int kKindPrintLists = 11;

class GraphStore : public CKDVGraph {
public:
    GraphStore(DatabaseManager& manager, CProject& project, TemplateStore& templ)
        : m_manager(manager), m_project(project), m_template(templ) {}
    ~GraphStore() override;

    // Puts the template's graph records into the project as navigator
    // graphs; the number loaded, negative on failure (the project then
    // keeps those read before).
    int Load() override;
    bool InsertGraph(CGraph* master) override;
    bool UpdateGraph(CGraph* master) override;
    // The navigator graph of that id (any layer) as the project holds it now.
    bool UpdateGraph(long id) override;
    bool DeleteGraphRecord(long id) override;
    int StartTransaction() override;
    int Commit() override;
    int Abort() override;
    // Takes the creation lock of the template: 0 taken (or already ours),
    // 1 another user holds it.
    int CreateLock() override;
    int CreateUnLock() override;
    // Takes the creation lock when free, gives it up when ours; 1 when
    // another user holds it.
    int RevertCreateGraphLock() override;
    // lock: 0 free, 1 ours, 2 another user's.
    int GetCreateGraphLockStatus(int& lock) override;
    int RevertRecordLock(long id) override;
    int GetRecordLockStatus(long id, int& lock) override;

    QString LastError() const { return m_error; }
    std::string GetLastError() override { return m_error.toStdString(); }

private:
    long TemplateId() const;
    int Fail(const QString& why, int result = -1);
    // The connection locks go through (opened on first use).
    DatabaseManager* Locks();
    int LockHolder(DatabaseManager& db, const QString& sql, const QVariantList& args, int& holder);
    bool WriteRecord(CGraph& graph, bool insert);

    DatabaseManager& m_manager;
    CProject& m_project;
    TemplateStore& m_template;
    std::shared_ptr<DatabaseManager> m_locks;
    QString m_error;
};

class GraphStyleStore : public CKDVGraphStyle {
public:
    explicit GraphStyleStore(DatabaseManager& manager) : m_manager(manager) {}
    int SetQueryToGetGraphStyleRecords() override;
    int GetGraphStyleRecords(long& id, std::string& name) override;
    int MoveNextToGetGraphStyleRecords() override;
    int GetEodToGetGraphStyleRecords(int& eod) override;
    int CloseToGetGraphStyleRecords() override;
    // By id, or (id 0) by name, letter case ignored.
    int GetGraphStyleRecord(long& id, std::string& name, std::vector<std::uint8_t>& data) override;
    int CheckIfGraphStyleExists(const std::string& name, long& id) override;
    int InsertGraphStyle(const std::string& name, long group, const std::vector<std::uint8_t>& data,
                         long& newId) override;
    int UpdateGraphStyle(long id, const std::string& name, const std::vector<std::uint8_t>& data) override;
    int DeleteGraphStyle(long id) override;
    int GetGraphStyleNameByID(long id, std::string& name) override;
    QString LastError() const { return m_error; }

private:
    int Fail(const QString& why, int result = -1);
    DatabaseManager& m_manager;
    QSqlQuery m_cursor;
    bool m_eod = true;
    QString m_error;
};

class PrintListStore : public CKDVPrintList {
public:
    explicit PrintListStore(DatabaseManager& manager) : m_manager(manager) {}
    int InsertPrintListRecord(long& newId, long ownerGroup, const std::string& name, const std::string& description,
                              const std::vector<std::uint8_t>& data) override;
    long GetPrintListID(const std::string& name) override;
    int UpdatePrintListRecord(long id, const std::string& name, const std::string& description,
                              const std::vector<std::uint8_t>& data) override;
    int DeletePrintListRecord(long id) override;
    int GetPrintListByName(const std::string& name, long& id, long& ownerGroup, std::string& description,
                           std::vector<std::uint8_t>& data) override;
    int GetPrintListRecord(long id, long& ownerGroup, std::string& name, std::string& description,
                           std::vector<std::uint8_t>& data) override;
    int GetPrintListNames(std::vector<std::string>& names, std::vector<std::string>& descriptions) override;
    int GetPrintListRows(std::vector<ListRow>& rows) override;
    int GetScriptsUsingPrintList(const std::string& name, std::vector<std::string>& scripts) override;
    int NextPrintJobNumber(long& number) override;
    long GetOwnerGroup() override;
    bool CanModify() override;
    std::string GetLastError() override { return m_error.toStdString(); }

private:
    // 0 when the login may change print lists, 1 when it may not,
    // negative when its rights cannot be read (the reason kept).
    int MayModify();
    // The same, a refusal with its reason kept.
    int MayChange();
    int Fail(const QString& why, int result = -1);
    DatabaseManager& m_manager;
    QString m_error;
};

// Whether script text prints the list: "PRINTLIST:" followed by the name,
// letter case ignored, where the name ends the token (end of text, or a
// character that cannot continue a list name: white space, ';', ',', '"', ')').
bool ScriptPrintsList(const QString& script, const QString& listName);

// SYSTEM_INFO_TBL's 'DATABASE VERSION' (empty when it cannot be read).
QString DatabaseVersionText(DatabaseManager& manager);

}  // namespace qs::db
