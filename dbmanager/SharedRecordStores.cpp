/*
 * Stores the records that analysts of a database project share: per-template graph records with
 * their record and creation locks, named graph styles, and print lists, all through a
 * DatabaseManager connection. Each store keeps the reason for its last refusal or failure in
 * m_error through its Fail helper, which also returns the code, so most paths end in a single
 * return. Writes run in a transaction, and the commit gets a callback that rereads the row, so the
 * caller can tell whether a commit whose answer was lost still took effect. GraphStore writes
 * locks through Locks(), which may be a second connection, while graph records go through the
 * project's own connection. Browsing graph styles has a required call order:
 * SetQueryToGetGraphStyleRecords, then Get and MoveNext until end of data, then Close.
 */
#include "SharedRecordStores.h"

#include <QSqlQuery>

#include "CGraph.h"
#include "CProject.h"
#include "DatabaseManager.h"
#include "KernelIds.h"
#include "RecordStores.h"

namespace qs::db {

namespace {

// Copies the bytes into a new QByteArray of the same length; the size is converted to qsizetype,
// the array's length type.
QByteArray ToQ(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Copies byte by byte; each char is converted to std::uint8_t, so a byte read as a negative char
// (for example -1) becomes 255.
std::vector<std::uint8_t> FromQ(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The form a graph id takes in GRAPH_TBL.QS_ID: the same id with its layer set to 1. Project
// lookups use layer 0 instead (see UpdateGraph(long)), so the same graph is matched in both places
// whatever layer the caller passes.
int RecordId(long id) {
    QSID q = static_cast<QSID>(id);
    SetIDLayer(q, 1);
    return static_cast<int>(q);
}

}  // namespace

// ---------------------------------------------------------------- graphs

GraphStore::~GraphStore() = default;

// Records the reason and hands back the code (default -1). The bool callers pass 0 and compare the
// result with 0, which gives false with the reason kept.
int GraphStore::Fail(const QString& why, int result) {
    m_error = why;
    return result;
}

long GraphStore::TemplateId() const { return m_template.GetID(); }

DatabaseManager* GraphStore::Locks() {
    // An SQLite file has one writer at a time: a second connection would wait
    // for the project's own transaction. There the lock is the project's
    // connection's, and a lock taken inside a transaction ends with it.
    if (m_manager.GetEngine() == Engine::SQLite) return &m_manager;
    // The second connection is opened once and kept. When opening fails, m_locks stays empty and
    // the reason is kept, so each later call tries to open it again and its caller returns -1.
    if (!m_locks) {
        QString why;
        m_locks = m_manager.OpenSecond(&why);
        if (!m_locks) m_error = why;
    }
    return m_locks.get();
}

// Three results: 0 when a row was found (holder is its first column, 0 when NULL), 1 when the
// query returned no row, and -1 with the reason when the query failed. holder is reset first, so
// it is 0 on every result except a found lock.
int GraphStore::LockHolder(DatabaseManager& db, const QString& sql, const QVariantList& args, int& holder) {
    holder = 0;
    QSqlQuery q;
    if (!db.Exec(q, sql, args)) return Fail(db.LastError());
    if (!q.next()) return 1;
    holder = q.value(0).isNull() ? 0 : q.value(0).toInt();
    return 0;
}

// Reads every graph record of the template in QS_ID order, decodes each one and saves it into the
// project's navigator under the index part of its id. The first damaged or unfitting record stops
// the load with -1; a template without records loads 0.
int GraphStore::Load() {
    m_error.clear();
    if (TemplateId() <= 0) return 0;  // a template not stored yet has no graph records
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT QS_ID, CONTENT FROM GRAPH_TBL WHERE TEMPLATE_ID = ? ORDER BY QS_ID",
                        {static_cast<int>(TemplateId())}))
        return Fail(m_manager.LastError());
    int loaded = 0;
    while (q.next()) {
        const QSID id = q.value(0).toInt();
        CGraph graph;
        // A decode result of 0 or less counts as damage, whatever FromRecord's own error was.
        if (graph.FromRecord(FromQ(q.value(1).toByteArray())) <= 0)
            return Fail(QString("The graph record %1 in the database is damaged.").arg(id));
        // Any non-zero answer from the project is reported as a misfit under the graph's long
        // name.
        if (m_project.SaveGraphToNavigator(&graph, GetIDIndex(id), graph.GetIDLongName(), graph.GetIDShortName(),
                                           qsk::kCatGraph) != 0)
            return Fail(QString("The graph \"%1\" from the database does not fit this project.")
                            .arg(Q(graph.GetIDLongName())));
        ++loaded;
    }
    return loaded;
}

// The common path of InsertGraph and UpdateGraph. Within one transaction it checks the lock, then
// writes or inserts the row, then commits with a check that rereads it. insert selects which of
// the two the caller expects to find: an existing row refuses an insert, and a missing row is
// inserted even for an update.
bool GraphStore::WriteRecord(CGraph& graph, bool insert) {
    m_error.clear();
    // Without a stored template there is no TEMPLATE_ID to file the record under.
    if (TemplateId() <= 0) return Fail("Save the template to the database before its graphs.", 0) != 0;
    const int me = m_manager.Login().userId;
    const int qsId = RecordId(graph.GetIDNum());
    const QByteArray content = ToQ(graph.ToRecord());
    // The transaction is opened before the lock is read, so the check and the write that follows
    // it commit or roll back together.
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError(), 0) != 0;
    // An empty reason takes the manager's last error. The rollback runs after the reason is
    // copied, so the rollback's own error cannot replace it.
    const auto rollback = [&](const QString& why) {
        m_error = why.isEmpty() ? m_manager.LastError() : why;
        m_manager.RollbackTransaction();
        return false;
    };
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT LOCKED_BY FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ?",
                        {static_cast<int>(TemplateId()), qsId}))
        return rollback({});
    const bool exists = q.next();
    std::int32_t id = 0;
    if (exists) {
        // For an insert, a row already under this number means the local numbering is out of date.
        if (insert) return rollback("Another user has stored a graph under this number; refresh the graphs first.");
        // An update goes ahead when the row has no lock or when the lock belongs to this login.
        if (!q.value(0).isNull() && q.value(0).toInt() != me)
            return rollback("The graph is locked by another user.");
        if (!m_manager.Exec(q, "UPDATE GRAPH_TBL SET CONTENT = ?, ROW_VERSION = ROW_VERSION + 1 "
                               "WHERE TEMPLATE_ID = ? AND QS_ID = ?",
                            {content, static_cast<int>(TemplateId()), qsId}))
            return rollback({});
    } else {
        int holder = 0;
        // The creation lock is read only for an insert. An update of a record that is not there
        // skips it, leaving holder 0, and inserts the row.
        if (insert && LockHolder(m_manager, "SELECT LOCKED_BY FROM GRAPH_CREATE_LOCK_TBL WHERE TEMPLATE_ID = ?",
                                 {static_cast<int>(TemplateId())}, holder) < 0)
            return rollback({});
        if (holder != 0 && holder != me) return rollback("Another user is creating graphs.");
        // GRAPH_ID is drawn fresh, and a new row starts at ROW_VERSION 1.
        if (!m_manager.NextId("GRAPH_TBL", id) ||
            !m_manager.Exec(q, "INSERT INTO GRAPH_TBL (GRAPH_ID, TEMPLATE_ID, QS_ID, CONTENT, ROW_VERSION) "
                               "VALUES (?, ?, ?, ?, 1)",
                            {id, static_cast<int>(TemplateId()), qsId, content}))
            return rollback({});
    }
    // Its results, traced: for an update, a missing row or different content gives -1, and
    // matching content gives 1. For an insert, a missing row gives 0, a row with the written
    // content under the drawn GRAPH_ID gives 1, and any other row gives 0.
    const auto stored = [&]() -> long {
        // The graph's record as this save left it: a new one under the id
        // drawn in the transaction, or the content written over the old.
        QSqlQuery r;
        if (!m_manager.Exec(r, "SELECT GRAPH_ID, CONTENT FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ?",
                            {static_cast<int>(TemplateId()), qsId}))
            return -1;
        if (!r.next()) return exists ? -1 : 0;
        if (r.value(1).toByteArray() == content && (exists || r.value(0).toInt() == id)) return 1;
        return exists ? -1 : 0;
    };
    if (m_manager.CommitTransaction(stored) < 0) return Fail(m_manager.LastError(), 0) != 0;
    return true;
}

// A null graph gives false without touching m_error.
bool GraphStore::InsertGraph(CGraph* master) { return master != nullptr && WriteRecord(*master, true); }

bool GraphStore::UpdateGraph(CGraph* master) { return master != nullptr && WriteRecord(*master, false); }

// The id is given layer 0 to find the graph in the project; WriteRecord converts it to layer 1 for
// the database key.
bool GraphStore::UpdateGraph(long id) {
    QSID q = static_cast<QSID>(id);
    SetIDLayer(q, 0);
    auto* graph = dynamic_cast<CGraph*>(m_project.FindObject(q, 0));
    if (graph == nullptr) return Fail("The project has no such graph.", 0) != 0;
    return WriteRecord(*graph, false);
}

// Deletes in one statement only when the record is unlocked or locked by this login. When nothing
// was deleted, it reads the row again to tell a lock held by another user from a record that is
// not there. It runs outside any transaction this store opens.
bool GraphStore::DeleteGraphRecord(long id) {
    m_error.clear();
    const int me = m_manager.Login().userId;
    QSqlQuery q;
    if (!m_manager.Exec(q,
                        "DELETE FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ? AND (LOCKED_BY IS NULL OR "
                        "LOCKED_BY = ?)",
                        {static_cast<int>(TemplateId()), RecordId(id), me}))
        return Fail(m_manager.LastError(), 0) != 0;
    if (q.numRowsAffected() > 0) return true;
    int holder = 0;
    // found 0 means the row is still there after the conditional delete, so another user's lock
    // kept it.
    const int found = LockHolder(m_manager, "SELECT LOCKED_BY FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ?",
                                 {static_cast<int>(TemplateId()), RecordId(id)}, holder);
    if (found < 0) return false;
    if (found == 0) return Fail("The graph is locked by another user.", 0) != 0;
    return true;  // no record: nothing to delete
}

// Thin wrappers over the project connection's transaction: 0 on success, -1 with the reason kept.
int GraphStore::StartTransaction() { return m_manager.BeginTransaction() < 0 ? Fail(m_manager.LastError()) : 0; }

int GraphStore::Commit() { return m_manager.CommitTransaction() < 0 ? Fail(m_manager.LastError()) : 0; }

int GraphStore::Abort() { return m_manager.RollbackTransaction() < 0 ? Fail(m_manager.LastError()) : 0; }

// Inserts the template's lock row only when none exists, through the lock connection, then reads
// who holds it. Both the new-lock case and the already-ours case end with holder equal to this
// login, so both return 0.
int GraphStore::CreateLock() {
    m_error.clear();
    DatabaseManager* db = Locks();
    if (db == nullptr) return -1;
    const int me = m_manager.Login().userId;
    QSqlQuery q;
    // Two users at once: the key lets one insert win; the other reads the holder.
    const bool inserted =
        db->Exec(q,
                 "INSERT INTO GRAPH_CREATE_LOCK_TBL (TEMPLATE_ID, LOCKED_BY) SELECT CAST(? AS INTEGER), CAST(? AS "
                 "INTEGER) WHERE NOT EXISTS (SELECT 1 FROM GRAPH_CREATE_LOCK_TBL WHERE TEMPLATE_ID = CAST(? AS INTEGER))",
                 {static_cast<int>(TemplateId()), me, static_cast<int>(TemplateId())});
    // The insert's error is copied now, because the read that follows replaces the connection's
    // last error.
    const QString refused = inserted ? QString() : db->LastError();
    int holder = 0;
    const int found = LockHolder(*db, "SELECT LOCKED_BY FROM GRAPH_CREATE_LOCK_TBL WHERE TEMPLATE_ID = ?",
                                 {static_cast<int>(TemplateId())}, holder);
    // An insert that failed with nobody holding the lock tells why.
    if (found == 1 && !refused.isEmpty()) return Fail(refused);
    // found 1 here means the insert reported success yet no row can be read back.
    if (found != 0) return found < 0 ? found : Fail("The lock for creating graphs could not be taken.");
    // An insert that was refused because another user's row exists ends here with 1, and its error
    // is not used.
    return holder == me ? 0 : Fail("Another user is creating graphs.", 1);
}

// Deletes only this login's row, so it returns 0 when the lock is free or held by another user,
// and it leaves m_error as it was on success.
int GraphStore::CreateUnLock() {
    DatabaseManager* db = Locks();
    if (db == nullptr) return -1;
    QSqlQuery q;
    if (!db->Exec(q, "DELETE FROM GRAPH_CREATE_LOCK_TBL WHERE TEMPLATE_ID = ? AND LOCKED_BY = ?",
                  {static_cast<int>(TemplateId()), m_manager.Login().userId}))
        return Fail(db->LastError());
    return 0;
}

// Toggles the creation lock. Status 1 (ours) releases it, status 2 refuses with 1, and status 0
// takes it; CreateLock can still return 1 if another user takes it between the two reads.
int GraphStore::RevertCreateGraphLock() {
    int lock = 0;
    if (const int r = GetCreateGraphLockStatus(lock); r < 0) return r;
    if (lock == 1) return CreateUnLock();
    if (lock == 2) return Fail("Another user holds the lock for creating graphs.", 1);
    return CreateLock();
}

// A lock row whose LOCKED_BY is NULL counts as free, the same as no row at all.
int GraphStore::GetCreateGraphLockStatus(int& lock) {
    lock = 0;
    DatabaseManager* db = Locks();
    if (db == nullptr) return -1;
    int holder = 0;
    const int found = LockHolder(*db, "SELECT LOCKED_BY FROM GRAPH_CREATE_LOCK_TBL WHERE TEMPLATE_ID = ?",
                                 {static_cast<int>(TemplateId())}, holder);
    if (found < 0) return found;
    if (found == 0 && holder != 0) lock = holder == m_manager.Login().userId ? 1 : 2;
    return 0;
}

// Toggles this login's lock on one graph record through the lock connection. Each UPDATE repeats
// the expected lock state in its WHERE clause, so a change made by another user after the read
// touches no row instead of being overwritten.
int GraphStore::RevertRecordLock(long id) {
    m_error.clear();
    DatabaseManager* db = Locks();
    if (db == nullptr) return -1;
    const int me = m_manager.Login().userId;
    const QVariantList key{static_cast<int>(TemplateId()), RecordId(id)};
    int holder = 0;
    const int found =
        LockHolder(*db, "SELECT LOCKED_BY FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ?", key, holder);
    if (found < 0) return found;
    // A record that was never stored has no row to hold a lock.
    if (found == 1) return Fail("The graph is not stored in the database.", 1);
    if (holder != 0 && holder != me) return Fail("The graph is locked by another user.", 1);
    QSqlQuery q;
    const bool ok =
        holder == me
            ? db->Exec(q, "UPDATE GRAPH_TBL SET LOCKED_BY = NULL WHERE TEMPLATE_ID = ? AND QS_ID = ? AND LOCKED_BY = ?",
                       {key[0], key[1], me})
            : db->Exec(q, "UPDATE GRAPH_TBL SET LOCKED_BY = ? WHERE TEMPLATE_ID = ? AND QS_ID = ? AND LOCKED_BY IS NULL",
                       {me, key[0], key[1]});
    if (!ok) return Fail(db->LastError());
    // Another user took it between the look and the change.
    if (q.numRowsAffected() != 1) return Fail("The graph is locked by another user.", 1);
    return 0;
}

// A record that is not stored reports lock 0 with result 0, the same as an unlocked one.
int GraphStore::GetRecordLockStatus(long id, int& lock) {
    lock = 0;
    DatabaseManager* db = Locks();
    if (db == nullptr) return -1;
    int holder = 0;
    const int found = LockHolder(*db, "SELECT LOCKED_BY FROM GRAPH_TBL WHERE TEMPLATE_ID = ? AND QS_ID = ?",
                                 {static_cast<int>(TemplateId()), RecordId(id)}, holder);
    if (found < 0) return found;
    if (holder != 0) lock = holder == m_manager.Login().userId ? 1 : 2;
    return 0;
}

// ---------------------------------------------------------------- graph styles

int GraphStyleStore::Fail(const QString& why, int result) {
    // Same convention as GraphStore::Fail.
    m_error = why;
    return result;
}

// Runs the name-ordered listing and moves to its first row, so an empty table starts with m_eod
// true.
int GraphStyleStore::SetQueryToGetGraphStyleRecords() {
    if (!m_manager.Exec(m_cursor, "SELECT GRAPH_STYLE_ID, STYLE_NAME FROM GRAPH_STYLE_TBL ORDER BY UPPER(STYLE_NAME)"))
        return Fail(m_manager.LastError());
    m_eod = !m_cursor.next();
    return 0;
}

// Reads the cursor's current row without moving it; at end of data it returns -1 without setting a
// reason.
int GraphStyleStore::GetGraphStyleRecords(long& id, std::string& name) {
    if (m_eod) return -1;
    id = m_cursor.value(0).toInt();
    name = m_cursor.value(1).toString().toStdString();
    return 0;
}

// Once end of data is reached, further calls return -1 and leave the cursor where it is.
int GraphStyleStore::MoveNextToGetGraphStyleRecords() {
    if (m_eod) return -1;
    m_eod = !m_cursor.next();
    return 0;
}

int GraphStyleStore::GetEodToGetGraphStyleRecords(int& eod) {
    eod = m_eod ? 1 : 0;
    return 0;
}

int GraphStyleStore::CloseToGetGraphStyleRecords() {
    // Assigning an empty query drops the result set; m_eod is set so later Get and MoveNext calls
    // return -1 until the query is run again.
    m_cursor = QSqlQuery();
    m_eod = true;
    return 0;
}

// id and name are both in/out: after a match both hold the stored values. For example, id 0 with
// name "blue" finds a style stored as "Blue" and returns its id with the name spelled "Blue".
int GraphStyleStore::GetGraphStyleRecord(long& id, std::string& name, std::vector<std::uint8_t>& data) {
    QSqlQuery q;
    const bool ok = id > 0 ? m_manager.Exec(q, "SELECT GRAPH_STYLE_ID, STYLE_NAME, CONTENT FROM GRAPH_STYLE_TBL "
                                               "WHERE GRAPH_STYLE_ID = ?",
                                            {static_cast<int>(id)})
                           : m_manager.Exec(q, "SELECT GRAPH_STYLE_ID, STYLE_NAME, CONTENT FROM GRAPH_STYLE_TBL "
                                               "WHERE UPPER(STYLE_NAME) = UPPER(?)",
                                            {Q(name)});
    if (!ok) return Fail(m_manager.LastError());
    if (!q.next()) return Fail("There is no such graph style in the database.", 1);
    id = q.value(0).toInt();
    name = q.value(1).toString().toStdString();
    data = FromQ(q.value(2).toByteArray());
    return 0;
}

// 0 with the id when the name is taken (case ignored), 1 when it is free, with no reason set
// because 1 is not a refusal here.
int GraphStyleStore::CheckIfGraphStyleExists(const std::string& name, long& id) {
    id = 0;
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT GRAPH_STYLE_ID FROM GRAPH_STYLE_TBL WHERE UPPER(STYLE_NAME) = UPPER(?)", {Q(name)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return 1;
    id = q.value(0).toInt();
    return 0;
}

int GraphStyleStore::InsertGraphStyle(const std::string& name, long group, const std::vector<std::uint8_t>& data,
                                      long& newId) {
    m_error.clear();
    long existing = 0;
    const int found = CheckIfGraphStyleExists(name, existing);
    if (found < 0) return found;
    // found 0 means the name is taken; the check runs before the transaction opens.
    if (found == 0) return Fail(QString("A graph style named \"%1\" exists already.").arg(Q(name)), 1);
    // The id is the style's own before the style is written, so that a lost
    // commit is found out by it alone.
    OwnId id;
    // Either failure leaves the manager's error as the reason; nothing has been written at that
    // point.
    if (!m_manager.DrawOwnId("GRAPH_STYLE_TBL", id) || m_manager.BeginTransaction() < 0)
        return Fail(m_manager.LastError());
    QSqlQuery q;
    if (!m_manager.Exec(q, "INSERT INTO GRAPH_STYLE_TBL (GRAPH_STYLE_ID, STYLE_NAME, OWNER_GROUP_ID, CONTENT, "
                           "ROW_VERSION) VALUES (?, ?, ?, ?, 1)",
                        {id.value, Q(name), static_cast<int>(group), ToQ(data)})) {
        // The error is copied before the rollback, which could replace it.
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    // The check looks for the row under the id drawn before the transaction.
    if (m_manager.CommitTransaction([&] { return m_manager.OwnRowStored("GRAPH_STYLE_TBL", "GRAPH_STYLE_ID", id); }) < 0)
        return Fail(m_manager.LastError());
    // newId is set only after a confirmed commit, so on any failure the caller's value is left
    // unchanged.
    newId = id.value;
    return 0;
}

int GraphStyleStore::UpdateGraphStyle(long id, const std::string& name, const std::vector<std::uint8_t>& data) {
    m_error.clear();
    long other = 0;
    const int found = CheckIfGraphStyleExists(name, other);
    if (found < 0) return found;
    // A name already held by another style is refused, while keeping the style's own name passes,
    // because other then equals id.
    if (found == 0 && other != id) return Fail(QString("A graph style named \"%1\" exists already.").arg(Q(name)), 1);
    // In a transaction of its own, so that a lost answer to its COMMIT is
    // found out by the version the change gave the style.
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    const auto rollback = [&](const QString& why, int result) {
        m_manager.RollbackTransaction();
        return Fail(why, result);
    };
    QSqlQuery q;
    if (!m_manager.Exec(q, "UPDATE GRAPH_STYLE_TBL SET STYLE_NAME = ?, CONTENT = ?, ROW_VERSION = ROW_VERSION + 1 "
                           "WHERE GRAPH_STYLE_ID = ?",
                        {Q(name), ToQ(data), static_cast<int>(id)}))
        return rollback(m_manager.LastError(), -1);
    // No row matched the id, so the style is gone by now.
    if (q.numRowsAffected() != 1) return rollback("The graph style was deleted by another user.", 1);
    OwnVersion version;
    // The version is read inside the transaction, after this change has raised it.
    if (!m_manager.NoteOwnVersion("GRAPH_STYLE_TBL", "GRAPH_STYLE_ID", static_cast<int>(id), version))
        return rollback(m_manager.LastError(), -1);
    // Confirms that the row at the noted version holds exactly the name and content this call
    // wrote.
    const auto stored = [&] {
        const auto written = [&](const QSqlQuery& r) {
            return r.value(1).toString() == Q(name) && r.value(2).toByteArray() == ToQ(data);
        };
        return m_manager.OwnVersionStored("GRAPH_STYLE_TBL", "GRAPH_STYLE_ID", version, "STYLE_NAME, CONTENT", written);
    };
    return m_manager.CommitTransaction(stored) < 0 ? Fail(m_manager.LastError()) : 0;
}

// Deletes outside a transaction and reports 1 when no row had that id; m_error is not cleared on
// success.
int GraphStyleStore::DeleteGraphStyle(long id) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "DELETE FROM GRAPH_STYLE_TBL WHERE GRAPH_STYLE_ID = ?", {static_cast<int>(id)}))
        return Fail(m_manager.LastError());
    return q.numRowsAffected() == 1 ? 0 : Fail("There is no such graph style in the database.", 1);
}

// Looks up by id only; the stored name is copied out only when a row is found.
int GraphStyleStore::GetGraphStyleNameByID(long id, std::string& name) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT STYLE_NAME FROM GRAPH_STYLE_TBL WHERE GRAPH_STYLE_ID = ?", {static_cast<int>(id)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return Fail("There is no such graph style in the database.", 1);
    name = q.value(0).toString().toStdString();
    return 0;
}

// ---------------------------------------------------------------- print lists

int PrintListStore::Fail(const QString& why, int result) {
    m_error = why;
    return result;
}

// The owner group is the logged-in user's group.
long PrintListStore::GetOwnerGroup() { return m_manager.Login().groupId; }

// Only a clear 0 allows changes, so a failure to read the rights also gives false.
bool PrintListStore::CanModify() { return MayModify() == 0; }

// A kind with no entry in the login's access levels counts as level 1. A negative level refuses,
// level 0 allows, and a positive level defers to the permission word. For example, level 1 with a
// word lacking kPermissionUpdate gives 1.
int PrintListStore::MayModify() {
    m_error.clear();
    const LoginRecord& login = m_manager.Login();
    const auto it = login.accessLevels.find(kKindPrintLists);
    const int level = it == login.accessLevels.end() ? 1 : it->second;
    if (level < 0) return 1;
    if (level == 0) return 0;
    std::uint16_t word = 0;
    // Rights that cannot be read (the database busy) are no refusal.
    if (m_manager.PermissionWord(kKindPrintLists, 0, login.userId, word) < 0) return Fail(m_manager.LastError());
    return (word & kPermissionUpdate) != 0 ? 0 : 1;
}

// Turns the plain refusal into one with a reason; 0 and failures pass through unchanged.
int PrintListStore::MayChange() {
    const int may = MayModify();
    return may == 1 ? Fail("You have not been granted permission to change print lists.", 1) : may;
}

// newId is zeroed first, so every failure path leaves it 0. Rights and name uniqueness are checked
// before an id is drawn.
int PrintListStore::InsertPrintListRecord(long& newId, long ownerGroup, const std::string& name,
                                          const std::string& description, const std::vector<std::uint8_t>& data) {
    m_error.clear();
    newId = 0;
    if (const int may = MayChange(); may != 0) return may;
    // GetPrintListID: positive means the name is taken, 0 means it is free, negative means the
    // lookup failed with its reason already kept.
    const long existing = GetPrintListID(name);
    if (existing < 0) return -1;
    if (existing > 0) return Fail(QString("A print list named \"%1\" exists already.").arg(Q(name)), 1);
    // The id is the list's own before the list is written, so that a lost
    // commit is found out by it alone.
    OwnId id;
    if (!m_manager.DrawOwnId("PRINT_LIST_TBL", id) || m_manager.BeginTransaction() < 0)
        return Fail(m_manager.LastError());
    QSqlQuery q;
    // CREATOR_ID is the logged-in user, whatever owner group the caller passes.
    if (!m_manager.Exec(q, "INSERT INTO PRINT_LIST_TBL (PRINT_LIST_ID, LIST_NAME, DESCRIPTION, OWNER_GROUP_ID, CREATOR_ID, "
                           "CONTENT, ROW_VERSION) VALUES (?, ?, ?, ?, ?, ?, 1)",
                        {id.value, Q(name), Q(description), static_cast<int>(ownerGroup), m_manager.Login().userId,
                         ToQ(data)})) {
        const QString why = m_manager.LastError();
        m_manager.RollbackTransaction();
        return Fail(why);
    }
    if (m_manager.CommitTransaction([&] { return m_manager.OwnRowStored("PRINT_LIST_TBL", "PRINT_LIST_ID", id); }) < 0)
        return Fail(m_manager.LastError());
    newId = id.value;
    return 0;
}

// Returns the id, 0 when no list has that name (case ignored), or -1 through Fail on a query
// failure.
long PrintListStore::GetPrintListID(const std::string& name) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT PRINT_LIST_ID FROM PRINT_LIST_TBL WHERE UPPER(LIST_NAME) = UPPER(?)", {Q(name)}))
        return Fail(m_manager.LastError());
    return q.next() ? q.value(0).toInt() : 0;
}

int PrintListStore::UpdatePrintListRecord(long id, const std::string& name, const std::string& description,
                                          const std::vector<std::uint8_t>& data) {
    m_error.clear();
    if (const int may = MayChange(); may != 0) return may;
    const long other = GetPrintListID(name);
    if (other < 0) return -1;
    // Same rule as for graph styles: only another list's use of the name refuses.
    if (other > 0 && other != id) return Fail(QString("A print list named \"%1\" exists already.").arg(Q(name)), 1);
    // In a transaction of its own, so that a lost answer to its COMMIT is
    // found out by the version the change gave the list.
    if (m_manager.BeginTransaction() < 0) return Fail(m_manager.LastError());
    const auto rollback = [&](const QString& why, int result) {
        m_manager.RollbackTransaction();
        return Fail(why, result);
    };
    QSqlQuery q;
    if (!m_manager.Exec(q, "UPDATE PRINT_LIST_TBL SET LIST_NAME = ?, DESCRIPTION = ?, CONTENT = ?, "
                           "ROW_VERSION = ROW_VERSION + 1 WHERE PRINT_LIST_ID = ?",
                        {Q(name), Q(description), ToQ(data), static_cast<int>(id)}))
        return rollback(m_manager.LastError(), -1);
    // No row had that id, so the list is gone by now.
    if (q.numRowsAffected() != 1) return rollback("The print list was deleted by another user.", 1);
    OwnVersion version;
    if (!m_manager.NoteOwnVersion("PRINT_LIST_TBL", "PRINT_LIST_ID", static_cast<int>(id), version))
        return rollback(m_manager.LastError(), -1);
    // Confirms that the row at the noted version holds exactly the name, description and content
    // this call wrote.
    const auto stored = [&] {
        const auto written = [&](const QSqlQuery& r) {
            return r.value(1).toString() == Q(name) && r.value(2).toString() == Q(description) &&
                   r.value(3).toByteArray() == ToQ(data);
        };
        return m_manager.OwnVersionStored("PRINT_LIST_TBL", "PRINT_LIST_ID", version, "LIST_NAME, DESCRIPTION, CONTENT",
                                          written);
    };
    return m_manager.CommitTransaction(stored) < 0 ? Fail(m_manager.LastError()) : 0;
}

// Rights are checked before the delete, which runs outside a transaction.
int PrintListStore::DeletePrintListRecord(long id) {
    m_error.clear();
    if (const int may = MayChange(); may != 0) return may;
    QSqlQuery q;
    if (!m_manager.Exec(q, "DELETE FROM PRINT_LIST_TBL WHERE PRINT_LIST_ID = ?", {static_cast<int>(id)}))
        return Fail(m_manager.LastError());
    return q.numRowsAffected() == 1 ? 0 : Fail("There is no such print list in the database.", 1);
}

// Case is ignored in the name match. The outputs are assigned only when a row is found.
int PrintListStore::GetPrintListByName(const std::string& name, long& id, long& ownerGroup, std::string& description,
                                       std::vector<std::uint8_t>& data) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT PRINT_LIST_ID, OWNER_GROUP_ID, DESCRIPTION, CONTENT FROM PRINT_LIST_TBL "
                           "WHERE UPPER(LIST_NAME) = UPPER(?)",
                        {Q(name)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return Fail(QString("There is no print list \"%1\" in the database.").arg(Q(name)), 1);
    id = q.value(0).toInt();
    ownerGroup = q.value(1).toInt();
    description = q.value(2).toString().toStdString();
    data = FromQ(q.value(3).toByteArray());
    return 0;
}

// Looks up by id; the outputs are assigned only when a row is found.
int PrintListStore::GetPrintListRecord(long id, long& ownerGroup, std::string& name, std::string& description,
                                       std::vector<std::uint8_t>& data) {
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT OWNER_GROUP_ID, LIST_NAME, DESCRIPTION, CONTENT FROM PRINT_LIST_TBL "
                           "WHERE PRINT_LIST_ID = ?",
                        {static_cast<int>(id)}))
        return Fail(m_manager.LastError());
    if (!q.next()) return Fail("There is no such print list in the database.", 1);
    ownerGroup = q.value(0).toInt();
    name = q.value(1).toString().toStdString();
    description = q.value(2).toString().toStdString();
    data = FromQ(q.value(3).toByteArray());
    return 0;
}

// Both vectors are cleared first and filled in step, so entry i of each describes the same list;
// after a query failure both are empty.
int PrintListStore::GetPrintListNames(std::vector<std::string>& names, std::vector<std::string>& descriptions) {
    names.clear();
    descriptions.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT LIST_NAME, DESCRIPTION FROM PRINT_LIST_TBL ORDER BY UPPER(LIST_NAME)"))
        return Fail(m_manager.LastError());
    while (q.next()) {
        names.push_back(q.value(0).toString().toStdString());
        descriptions.push_back(q.value(1).toString().toStdString());
    }
    return 0;
}

// The LEFT JOINs keep lists whose creator or group row is missing; their fields then read as empty
// text.
int PrintListStore::GetPrintListRows(std::vector<ListRow>& rows) {
    rows.clear();
    QSqlQuery q;
    if (!m_manager.Exec(q, "SELECT p.PRINT_LIST_ID, p.LIST_NAME, u.FULL_NAME, u.LOGIN_NAME, g.GROUP_NAME, p.DESCRIPTION "
                           "FROM PRINT_LIST_TBL p LEFT JOIN USER_TBL u ON u.USER_ID = p.CREATOR_ID "
                           "LEFT JOIN GROUP_TBL g ON g.GROUP_ID = p.OWNER_GROUP_ID ORDER BY UPPER(p.LIST_NAME)"))
        return Fail(m_manager.LastError());
    while (q.next()) {
        ListRow row;
        row.id = q.value(0).toInt();
        row.name = q.value(1).toString().toStdString();
        // The creator by full name, else by login.
        const QString full = q.value(2).toString().trimmed();
        // trimmed() makes a full name of only white space fall back to the login name.
        row.creator = (full.isEmpty() ? q.value(3).toString() : full).toStdString();
        row.group = q.value(4).toString().toStdString();
        row.description = q.value(5).toString().toStdString();
        rows.push_back(std::move(row));
    }
    return 0;
}

// A LIKE pre-filter keeps only scripts that contain the token in any case; ScriptPrintsList then
// decides for each script whether it names this list.
int PrintListStore::GetScriptsUsingPrintList(const std::string& name, std::vector<std::string>& scripts) {
    scripts.clear();
    QSqlQuery q;
    // The pattern holds no text of the user's: the name is matched below, whole.
    if (!m_manager.Exec(q, "SELECT SCRIPT_NAME, SCRIPT FROM SCRIPT_TBL WHERE UPPER(SCRIPT) LIKE ? ORDER BY SCRIPT_NAME",
                        {QStringLiteral("%PRINTLIST:%")}))
        return Fail(m_manager.LastError());
    while (q.next())
        if (ScriptPrintsList(q.value(1).toString(), Q(name))) scripts.push_back(q.value(0).toString().toStdString());
    return 0;
}

// Draws the next number from the PRINT_JOB sequence; the number is set only on success.
int PrintListStore::NextPrintJobNumber(long& number) {
    std::int32_t id = 0;
    if (!m_manager.NextId("PRINT_JOB", id)) return Fail(m_manager.LastError());
    number = id;
    return 0;
}

// Tests each occurrence of the token in turn, case ignored, and stops at the first one that is
// followed by the whole name and then an allowed ending.
bool ScriptPrintsList(const QString& script, const QString& listName) {
    static const QString kToken = QStringLiteral("PRINTLIST:");
    // An empty name would match every token, since a zero-length comparison is always equal.
    if (listName.isEmpty()) return false;
    for (qsizetype at = script.indexOf(kToken, 0, Qt::CaseInsensitive); at >= 0;
         at = script.indexOf(kToken, at + 1, Qt::CaseInsensitive)) {
        const qsizetype start = at + kToken.size();
        // Too little text is left after this token to hold the name; skipping it keeps mid()
        // within the string.
        if (script.size() - start < listName.size()) continue;
        if (QStringView(script).mid(start, listName.size()).compare(listName, Qt::CaseInsensitive) != 0) continue;
        const qsizetype end = start + listName.size();
        if (end == script.size()) return true;
        const QChar next = script.at(end);
        // The name ends at a newline, carriage return, tab, semicolon, comma, either quote, or
        // ')'. For example, "printlist:Sales;" matches "SALES", while "PRINTLIST:Sales2" does not.
        if (next == '\n' || next == '\r' || next == '\t' || next == ';' || next == ',' || next == '"' ||
            next == '\'' || next == ')')
            return true;
    }
    return false;
}

// Failure and a missing row both give an empty string; as a free function it keeps no reason.
QString DatabaseVersionText(DatabaseManager& manager) {
    QSqlQuery q;
    if (!manager.Exec(q, "SELECT VALUE FROM SYSTEM_INFO_TBL WHERE UPPER(NAME) = 'DATABASE VERSION'") || !q.next())
        return {};
    return q.value(0).toString();
}

}  // namespace qs::db
